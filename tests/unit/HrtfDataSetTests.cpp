// The embedded HRTF data sets, opened the way the binaural renderer opens them: from the
// HRTFData bytes with libmysofa at 48 kHz.

#include "spatial/BinauralProfiles.h"

#include <HRTFData.h>
#include <mysofa.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float sampleRate = 48000.0f;
constexpr double speedOfSound = 343.0; // m/s

// One parameterised case: the resource name passed to HRTFData and the head radius used by the
// Woodworth check.
struct ModelledSet
{
    const char* resource;
    const char* fileName;
    double headRadius; // effective radius, metres
};

// Profiles 1-4, with the effective head radii documented in docs/hrtf-profiles.md.
const ModelledSet modelledSets[] = {
    { "sadie_d2_ku100_sofa", "sadie_d2_ku100.sofa", 0.0900 },
    { "cipic_subject_003_sofa", "cipic_subject_003.sofa", 0.0875 },
    { "hutubs_pp2_sofa", "hutubs_pp2.sofa", 0.0850 },
    { "vestrel_ku100_sofa", "vestrel_ku100.sofa", 0.1000 },
};

// Lets gtest label a failing case by its file name.
void PrintTo (const ModelledSet& set, std::ostream* os)
{
    *os << set.fileName;
}

struct EarPair
{
    std::vector<float> left, right;
    // libmysofa's per-ear delays, which are added to the waveform onsets when ears are compared.
    float delayLeft = 0.0f, delayRight = 0.0f; // samples
};

class OpenedSet
{
public:
    // If the resource is missing or fails to open, handle stays null and isOpen reports false.
    explicit OpenedSet (const char* resource)
    {
        int size = 0;
        const char* data = HRTFData::getNamedResource (resource, size);
        if (data == nullptr)
            return;
        int err = 0;
        // Opens at 48 kHz and fills filterLength with the response length at that rate.
        handle.reset (mysofa_open_data (data, size, sampleRate, &filterLength, &err));
        if (err != MYSOFA_OK)
            handle.reset();
    }

    bool isOpen() const { return handle != nullptr && filterLength > 0; }
    int length() const { return filterLength; }

    // Azimuth positive to the left, elevation up, degrees.
    EarPair responses (double azimuthDeg, double elevationDeg) const
    {
        EarPair pair;
        pair.left.resize ((size_t) filterLength);
        pair.right.resize ((size_t) filterLength);
        // Azimuth 90 at elevation 0 becomes the point (0, 1, 0): x ahead, y to the left, z up.
        const double az = azimuthDeg * pi / 180.0, el = elevationDeg * pi / 180.0;
        mysofa_getfilter_float (handle.get(), (float) (std::cos (el) * std::cos (az)),
                                (float) (std::cos (el) * std::sin (az)), (float) std::sin (el), pair.left.data(),
                                pair.right.data(), &pair.delayLeft, &pair.delayRight);
        return pair;
    }

private:
    struct Closer
    {
        void operator() (MYSOFA_EASY* easy) const { mysofa_close (easy); }
    };
    std::unique_ptr<MYSOFA_EASY, Closer> handle;
    int filterLength = 0;
};

// Time (samples, sub-sample by linear interpolation) where the response first reaches a
// tenth of its peak magnitude.
double onset (const std::vector<float>& h)
{
    float peak = 0.0f;
    for (float v : h)
        peak = std::max (peak, std::abs (v));
    const double threshold = 0.1 * peak;
    // Starts at 1 so there is always a previous sample to interpolate from. For [0, 0.05, 0.3, 1],
    // the threshold is 0.1 and the crossing is 1 + 0.05 / 0.25 = 1.2. A response shorter than two
    // samples gives 0.
    for (size_t i = 1; i < h.size(); ++i)
        if (std::abs (h[i]) >= threshold)
        {
            const double before = std::abs (h[i - 1]), at = std::abs (h[i]);
            return (double) (i - 1) + (threshold - before) / (at - before);
        }
    return 0.0;
}

// A single DFT bin at any frequency, not just a bin of an FFT grid. The 1e-9 floor keeps log10
// finite, at -180 dB.
double levelDb (const std::vector<float>& h, double frequency)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar (1.0, -2.0 * pi * frequency * (double) n / sampleRate);
    return 20.0 * std::log10 (std::max (std::abs (sum), 1.0e-9));
}

// Includes `to` when the steps land on it: 1000 to 16000 Hz in 250 Hz steps gives 61 levels.
std::vector<double> spectrumDb (const std::vector<float>& h, double from, double to, double step)
{
    std::vector<double> levels;
    for (double f = from; f <= to; f += step)
        levels.push_back (levelDb (h, f));
    return levels;
}

double rmsDifferenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    // Both spectra use the same grid, so equal indices are equal frequencies.
    const auto sa = spectrumDb (a, 1000.0, 16000.0, 250.0), sb = spectrumDb (b, 1000.0, 16000.0, 250.0);
    double sum = 0.0;
    for (size_t i = 0; i < sa.size(); ++i)
        sum += (sa[i] - sb[i]) * (sa[i] - sb[i]);
    return std::sqrt (sum / (double) sa.size());
}

// Positive means the left ear is louder. The low band 100 to 500 Hz in 50 Hz steps averages 9
// points.
double meanIldDb (const EarPair& pair, double from, double to, double step)
{
    double sum = 0.0;
    int count = 0;
    for (double f = from; f <= to; f += step, ++count)
        sum += levelDb (pair.left, f) - levelDb (pair.right, f);
    return sum / count;
}

// Lowest frequency between 5 and 15 kHz where the spectrum dips at least 10 dB below its
// highest level within 1 kHz on either side; 0 when there is none.
double firstNotchHz (const std::vector<float>& h)
{
    constexpr double from = 5000.0, step = 50.0;
    constexpr int reach = 20; // bins, 1 kHz
    const auto levels = spectrumDb (h, from, 15000.0, step);
    // With 201 levels from 5 to 15 kHz, i runs from 20 to 180, so candidate notches lie between 6
    // and 14 kHz.
    for (size_t i = reach; i + reach < levels.size(); ++i)
    {
        // Only a local minimum is considered; ties with a neighbour still count.
        if (levels[i] > levels[i - 1] || levels[i] > levels[i + 1])
            continue;
        const double below = *std::max_element (levels.begin() + (long) (i - reach), levels.begin() + (long) i);
        const double above = *std::max_element (levels.begin() + (long) i + 1, levels.begin() + (long) (i + reach + 1));
        // Both sides must rise at least 10 dB. For example, a hit at i = 40 reports 5000 + 50 × 40
        // = 7000 Hz.
        if (std::min (below, above) - levels[i] >= 10.0)
            return from + step * (double) i;
    }
    return 0.0;
}

class ModelledHrtfSet : public ::testing::TestWithParam<ModelledSet>
{
};
} // namespace

TEST (HrtfData, EveryProfileResourceIsEmbeddedUnderItsFileName)
{
    const std::pair<const char*, const char*> resources[] = {
        { "sadie_d2_ku100_sofa", "sadie_d2_ku100.sofa" },
        { "cipic_subject_003_sofa", "cipic_subject_003.sofa" },
        { "hutubs_pp2_sofa", "hutubs_pp2.sofa" },
        { "vestrel_ku100_sofa", "vestrel_ku100.sofa" },
        { "mit_kemar_large_pinna_sofa", "mit_kemar_large_pinna.sofa" },
    };
    for (const auto& [name, fileName] : resources)
    {
        int size = 0;
        // Over 100000 bytes, so an empty or stub resource fails.
        EXPECT_NE (HRTFData::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 100000) << name;
        EXPECT_STREQ (HRTFData::getNamedResourceOriginalFilename (name), fileName);
    }
}

// The profile table says which sets the build models and which are measured; the modelled
// ones name the generator that wrote them.
TEST (HrtfData, ProfileTableNamesEachSetAndWhereItComesFrom)
{
    for (const auto& profile : binauralProfiles)
    {
        SCOPED_TRACE (profile.name);
        int size = 0;
        const char* data = HRTFData::getNamedResource (profile.resourceName, size);
        ASSERT_NE (data, nullptr);

        int err = 0;
        // Loads the raw set without resampling. mysofa_free releases it on every exit, including a
        // failed ASSERT.
        std::unique_ptr<MYSOFA_HRTF, void (*) (MYSOFA_HRTF*)> hrtf (mysofa_load_data (data, (size_t) size, &err),
                                                                    mysofa_free);
        ASSERT_EQ (err, MYSOFA_OK);
        ASSERT_NE (hrtf, nullptr);
        // A writable array, since mysofa_getAttribute takes a non-const name.
        char applicationKey[] = "ApplicationName";
        const char* application = mysofa_getAttribute (hrtf->attributes, applicationKey);
        const bool fromGenerator = application != nullptr && std::string (application) == "Corvane hrtf-generator";
        // A set counts as modelled exactly when its application name is the generator's.
        EXPECT_EQ (fromGenerator, profile.origin == HrtfSetOrigin::modelled);
    }
}

TEST (HrtfData, MeasuredKemarSetOpens)
{
    const OpenedSet set ("mit_kemar_large_pinna_sofa");
    ASSERT_TRUE (set.isOpen());
    const auto front = set.responses (0.0, 0.0);
    EXPECT_GT (*std::max_element (front.left.begin(), front.left.end()), 0.0f);
}

TEST_P (ModelledHrtfSet, OpensAtTheHostRateWithAtLeast256Taps)
{
    const OpenedSet set (GetParam().resource);
    ASSERT_TRUE (set.isOpen());
    EXPECT_GE (set.length(), 256);
}

TEST_P (ModelledHrtfSet, InterauralDelayAt90DegreesFollowsWoodworth)
{
    const OpenedSet set (GetParam().resource);
    ASSERT_TRUE (set.isOpen());
    const auto left = set.responses (90.0, 0.0);
    // The source is on the left, so the right ear hears it later. For a head radius of 0.09 m,
    // Woodworth gives 0.09 / 343 × 2.571 × 48000 ≈ 32.4 samples, and the check allows ±1.6.
    const double itdSamples = (onset (left.right) + left.delayRight) - (onset (left.left) + left.delayLeft);
    const double woodworth = GetParam().headRadius / speedOfSound * (0.5 * pi + 1.0) * sampleRate;
    EXPECT_NEAR (itdSamples, woodworth, 0.05 * woodworth);

    const auto right = set.responses (-90.0, 0.0);
    const double mirrored = (onset (right.left) + right.delayLeft) - (onset (right.right) + right.delayRight);
    // Mirroring the source to -90 must give the same delay within half a sample.
    EXPECT_NEAR (mirrored, itdSamples, 0.5);
}

TEST_P (ModelledHrtfSet, LevelDifferenceAt90DegreesGrowsWithFrequency)
{
    const OpenedSet set (GetParam().resource);
    ASSERT_TRUE (set.isOpen());
    const auto pair = set.responses (90.0, 0.0);
    // Below 500 Hz the head casts almost no shadow, so the ears must be within 2 dB. From 4 to 12
    // kHz the near ear must be over 10 dB louder.
    const double low = meanIldDb (pair, 100.0, 500.0, 50.0);
    const double high = meanIldDb (pair, 4000.0, 12000.0, 250.0);
    EXPECT_LT (std::abs (low), 2.0);
    EXPECT_GT (high, 10.0);
}

TEST_P (ModelledHrtfSet, FrontAndBackDiffer)
{
    const OpenedSet set (GetParam().resource);
    ASSERT_TRUE (set.isOpen());
    // 30 and 150 degrees share the same lateral angle, so only the spectra can tell front from
    // back.
    const auto front = set.responses (30.0, 0.0), back = set.responses (150.0, 0.0);
    // The near ear carries the pinna cue; the far ear sits in the head shadow either way.
    EXPECT_GT (rmsDifferenceDb (front.left, back.left), 2.5);
    EXPECT_GT (rmsDifferenceDb (front.right, back.right), 1.0);
}

TEST_P (ModelledHrtfSet, FirstPinnaNotchRisesWithElevation)
{
    const OpenedSet set (GetParam().resource);
    ASSERT_TRUE (set.isOpen());
    // Each step of 30 degrees in elevation must raise the notch by more than 500 Hz, and the
    // lowest notch must exist.
    const double below = firstNotchHz (set.responses (30.0, -30.0).left);
    const double level = firstNotchHz (set.responses (30.0, 0.0).left);
    const double above = firstNotchHz (set.responses (30.0, 30.0).left);
    EXPECT_GT (below, 0.0);
    EXPECT_GT (level, below + 500.0);
    EXPECT_GT (above, level + 500.0);
}

std::string modelledSetName (const ::testing::TestParamInfo<ModelledSet>& testInfo)
{
    const std::string fileName = testInfo.param.fileName;
    // Drops the extension, since gtest parameter names take no '.': "hutubs_pp2.sofa" becomes
    // "hutubs_pp2".
    return fileName.substr (0, fileName.find ('.'));
}

INSTANTIATE_TEST_SUITE_P (HrtfData, ModelledHrtfSet, ::testing::ValuesIn (modelledSets), modelledSetName);

TEST (HrtfData, ModelledSetsDifferFromEachOther)
{
    const double directions[][2] = { { 0.0, 0.0 }, { 45.0, 30.0 }, { 135.0, -20.0 }, { 90.0, 0.0 } };
    // Each of the 6 pairs among the 4 modelled sets.
    for (size_t i = 0; i < std::size (modelledSets); ++i)
        for (size_t j = i + 1; j < std::size (modelledSets); ++j)
        {
            const OpenedSet a (modelledSets[i].resource), b (modelledSets[j].resource);
            ASSERT_TRUE (a.isOpen() && b.isOpen());
            double sum = 0.0;
            for (const auto& d : directions)
            {
                const auto ra = a.responses (d[0], d[1]), rb = b.responses (d[0], d[1]);
                sum += rmsDifferenceDb (ra.left, rb.left) + rmsDifferenceDb (ra.right, rb.right);
            }
            // The mean over 4 directions and 2 ears must exceed 1 dB.
            EXPECT_GT (sum / (2.0 * std::size (directions)), 1.0)
                << modelledSets[i].fileName << " vs " << modelledSets[j].fileName;
        }
}
