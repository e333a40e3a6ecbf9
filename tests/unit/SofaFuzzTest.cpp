#include "AllocationCounter.h"
#include "TestFolder.h"
#include "TestSofaSets.h"

#include "spatial/BinauralRenderer.h"
#include "spatial/SofaSetCheck.h"
#include "state/CustomHrtfFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// Damaged and hostile SOFA sets, loaded the way the plug-in loads a user's set: read and
// checked (CustomHrtfFile::read at the rendering rate), then loaded into a renderer and
// rendered. None may crash, hang or ask for an unbounded block of memory; each is either
// refused in one line or renders finite output.
namespace
{
constexpr double renderRate = 48000.0;
constexpr int blockSize = 512;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// No step of a load asks for more than this at once: far above what any test set needs, far
// below what an unbounded size (a delay line sized from a delay of 1e7 samples takes 800 MB)
// would ask for.
constexpr std::size_t largestBlock = 64u << 20;

// A small valid set: 36 measurements on three rings, 64 taps at 48 kHz.
testsofa::RawSet validSet()
{
    return testsofa::makeRawSet ({ 48000.0, 64, 30, { -30, 0, 30 } });
}

struct Outcome
{
    juce::String problem; // empty when the set loaded and rendered
    double energy = 0.0;  // of the render
    bool finite = true;
};

// Renders two objects turning around the listener through a renderer that has loaded the set.
Outcome render (BinauralRenderer& renderer)
{
    Outcome outcome;
    constexpr int numSources = BinauralRenderer::numSources;
    juce::Random random (5);
    std::vector<float> signal[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<float> left (blockSize), right (blockSize);
    const float* sources[numSources] {};
    bool active[numSources] {};
    for (int block = 0; block < 16; ++block)
    {
        for (int i = 0; i < 2; ++i)
        {
            for (auto& v : signal[i])
                v = random.nextFloat() * 2.0f - 1.0f;
            sources[i] = signal[i].data();
            active[i] = true;
            renderer.updateSourceHRIR (i, (float) block * 0.4f * (i == 0 ? 1.0f : -1.0f), 0.3f * (float) i);
        }
        renderer.renderSourceBuffers (sources, active, blockSize, left.data(), right.data());
        for (int j = 0; j < blockSize; ++j)
        {
            outcome.finite = outcome.finite && std::isfinite (left[(size_t) j]) && std::isfinite (right[(size_t) j]);
            outcome.energy +=
                (double) left[(size_t) j] * left[(size_t) j] + (double) right[(size_t) j] * right[(size_t) j];
        }
    }
    return outcome;
}

struct SofaFuzzTest : ::testing::Test
{
    juce::File dir = makeTestFolder ("sofa-fuzz");

    void TearDown() override { dir.deleteRecursively(); }

    juce::File write (const char* name, const testsofa::RawSet& set)
    {
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (testsofa::writeRaw (file, set));
        return file;
    }

    // Reads the file as the plug-in reads a user's set, and renders it when it is accepted.
    static Outcome load (const juce::File& file, double rate = renderRate)
    {
        AllocationCounter allocations;
        const auto loaded = CustomHrtfFile::read (file, rate);
        Outcome outcome;
        if (loaded.problem.isNotEmpty())
        {
            outcome.problem = loaded.problem;
            EXPECT_EQ (loaded.data, nullptr);
            EXPECT_TRUE (loaded.problem.startsWith ("cannot use " + file.getFullPathName() + " as an HRTF set: "))
                << loaded.problem;
            EXPECT_EQ (loaded.problem.indexOfAnyOf ("\r\n"), -1) << loaded.problem;
        }
        else
        {
            EXPECT_NE (loaded.data, nullptr);
            BinauralRenderer renderer;
            renderer.setProcessingSpecs (rate, blockSize);
            if (loaded.data != nullptr &&
                renderer.loadProfileFromData (BinauralRenderer::customProfile, loaded.data->getData(),
                                              loaded.data->getSize()))
                outcome = render (renderer);
            else
                ADD_FAILURE() << "an accepted set does not load into a renderer";
        }
        EXPECT_LE (allocations.largestRequest(), largestBlock);
        return outcome;
    }
};

// What a case must come to: loaded and heard, or refused for a reason naming the fault.
struct Case
{
    const char* name;
    std::function<void (testsofa::RawSet&)> damage;
    const char* reason; // nullptr: the set loads and renders sound; "": refused for any reason
};

void setDelays (testsofa::RawSet& set, double value)
{
    set.delays.assign (2, value);
}

// Per-measurement delays of 10 to 45 samples, with `value` for both ears of one measurement.
std::function<void (testsofa::RawSet&)> oneMeasurementDelayed (double value)
{
    return [value] (testsofa::RawSet& set) {
        set.delays.clear();
        for (std::size_t i = 0; i < set.measurements; ++i)
            set.delays.insert (set.delays.end(), { 10.0 + (double) i, 11.0 + (double) i });
        set.delays[34] = set.delays[35] = value;
    };
}

std::function<void (testsofa::RawSet&)> everyResponse (double value)
{
    return [value] (testsofa::RawSet& set) { std::fill (set.responses.begin(), set.responses.end(), value); };
}

std::function<void (testsofa::RawSet&)> oneTap (double value)
{
    return [value] (testsofa::RawSet& set) { set.responses[5 * 2 * set.taps + 20] = value; };
}

std::function<void (testsofa::RawSet&)> sampleRate (double value)
{
    return [value] (testsofa::RawSet& set) { set.sampleRate = { value }; };
}

void runCases (SofaFuzzTest& test, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto set = validSet();
        c.damage (set);
        const auto outcome = SofaFuzzTest::load (test.write ("damaged.sofa", set));
        if (c.reason == nullptr)
        {
            EXPECT_EQ (outcome.problem, "");
            EXPECT_TRUE (outcome.finite);
            EXPECT_GT (outcome.energy, 1.0);
        }
        else
        {
            EXPECT_NE (outcome.problem, "");
            EXPECT_TRUE (outcome.problem.contains (c.reason)) << outcome.problem;
        }
    }
}
} // namespace

TEST_F (SofaFuzzTest, StoredDelaysBeyondWhatAResponseCanMeanAreRefused)
{
    // Up to the response's length plus 20 ms (64 + 960 samples at 48 kHz) a delay is heard.
    runCases (*this,
              {
                  { "no delays", [] (testsofa::RawSet&) {}, nullptr },
                  { "10 to 46 samples per measurement", oneMeasurementDelayed (20.0), nullptr },
                  { "the longest allowed", [] (testsofa::RawSet& s) { setDelays (s, 1024.0); }, nullptr },
                  { "just beyond", [] (testsofa::RawSet& s) { setDelays (s, 1025.0); }, "stored delays" },
                  { "NaN", [] (testsofa::RawSet& s) { setDelays (s, notANumber); }, "stored delays" },
                  { "infinite", [] (testsofa::RawSet& s) { setDelays (s, inf); }, "stored delays" },
                  { "negative", [] (testsofa::RawSet& s) { setDelays (s, -1.0); }, "stored delays" },
                  { "1e7", [] (testsofa::RawSet& s) { setDelays (s, 1.0e7); }, "stored delays" },
                  { "1e9", [] (testsofa::RawSet& s) { setDelays (s, 1.0e9); }, "stored delays" },
                  { "5e9", [] (testsofa::RawSet& s) { setDelays (s, 5.0e9); }, "stored delays" },
                  { "1e9 in one measurement", oneMeasurementDelayed (1.0e9), "(measurement 18)" },
                  { "1.5e9 in one measurement", oneMeasurementDelayed (1.5e9), "stored delays" },
                  { "2.1e9 in one measurement", oneMeasurementDelayed (2.1e9), "stored delays" },
                  { "NaN in one measurement", oneMeasurementDelayed (notANumber), "stored delays" },
              });
}

TEST_F (SofaFuzzTest, ResponsesThatCannotBeRenderedAreRefused)
{
    runCases (*this,
              {
                  { "scaled by 1000",
                    [] (testsofa::RawSet& s) {
                        for (auto& v : s.responses)
                            v *= 1000.0;
                    },
                    nullptr },
                  { "one NaN tap", oneTap (notANumber), "not finite numbers (measurement 6)" },
                  { "one infinite tap", oneTap (-inf), "not finite numbers" },
                  { "one tap of 1e30", oneTap (1.0e30), "magnitudes above" },
                  { "all NaN", everyResponse (notANumber), "not finite numbers (36 measurements, the first 1)" },
                  { "all infinite", everyResponse (inf), "not finite numbers" },
                  { "all 1e30", everyResponse (1.0e30), "magnitudes above" },
                  { "all zero", everyResponse (0.0), "silent ears" },
                  { "all 1e-12", everyResponse (1.0e-12), "silent ears" },
                  { "one silent ear",
                    [] (testsofa::RawSet& s) {
                        std::fill_n (s.responses.begin() + (std::ptrdiff_t) (7 * 2 + 1) * (std::ptrdiff_t) s.taps,
                                     s.taps, 0.0);
                    },
                    "(measurement 8)" },
              });
}

TEST_F (SofaFuzzTest, PositionsThatNameNoDirectionAreRefused)
{
    const auto position = [] (std::size_t measurement, std::size_t coordinate, double value) {
        return [=] (testsofa::RawSet& s) { s.positions[measurement * 3 + coordinate] = value; };
    };
    runCases (
        *this,
        {
            { "as cartesian coordinates",
              [] (testsofa::RawSet& s) {
                  s.positionType = "cartesian";
                  for (std::size_t i = 0; i < s.measurements; ++i)
                  {
                      const double az = s.positions[i * 3] * juce::MathConstants<double>::pi / 180.0;
                      const double el = s.positions[i * 3 + 1] * juce::MathConstants<double>::pi / 180.0;
                      const double r = s.positions[i * 3 + 2];
                      s.positions[i * 3] = r * std::cos (el) * std::cos (az);
                      s.positions[i * 3 + 1] = r * std::cos (el) * std::sin (az);
                      s.positions[i * 3 + 2] = r * std::sin (el);
                  }
              },
              nullptr },
            { "one NaN azimuth", position (3, 0, notANumber), "not finite numbers (measurement 4)" },
            { "all NaN", [] (testsofa::RawSet& s) { std::fill (s.positions.begin(), s.positions.end(), notANumber); },
              "not finite numbers (36 measurements" },
            { "an infinite distance", position (9, 2, inf), "not finite numbers" },
            { "at the centre", position (9, 2, 0.0), "closer than" },
            { "a negative distance", position (9, 2, -1.5), "closer than" },
            { "1e30 metres away", position (9, 2, 1.0e30), "further than" },
            { "one stored twice",
              [] (testsofa::RawSet& s) { std::copy_n (s.positions.begin() + 3, 3, s.positions.begin() + 30); },
              "measurements 2 and 11 are stored at the same position" },
            { "all at one position",
              [] (testsofa::RawSet& s) {
                  for (std::size_t i = 0; i < s.measurements; ++i)
                      std::copy_n (s.positions.begin(), 3, s.positions.begin() + (std::ptrdiff_t) (i * 3));
              },
              "the same position" },
        });
}

TEST_F (SofaFuzzTest, SampleRatesAndDimensionsOutOfRangeAreRefused)
{
    runCases (*this,
              {
                  { "8 kHz", sampleRate (8000.0), nullptr },
                  { "384 kHz", sampleRate (384000.0), nullptr },
                  { "NaN", sampleRate (notANumber), "sample rate" },
                  { "zero", sampleRate (0.0), "sample rate" },
                  { "negative", sampleRate (-48000.0), "sample rate" },
                  { "7999 Hz", sampleRate (7999.0), "sample rate" },
                  { "384001 Hz", sampleRate (384001.0), "sample rate" },
                  { "1e9 Hz", sampleRate (1.0e9), "sample rate" },
                  { "one receiver", [] (testsofa::RawSet& s) { s.receivers = 1; }, "" },
                  { "three receivers", [] (testsofa::RawSet& s) { s.receivers = 3; }, "" },
                  { "two coordinates", [] (testsofa::RawSet& s) { s.coordinates = 2; }, "" },
                  { "8193 taps", [] (testsofa::RawSet& s) { s.taps = 8193; }, "8193 samples long" },
                  { "100001 measurements",
                    [] (testsofa::RawSet& s) {
                        s.measurements = 100001;
                        s.taps = 1;
                    },
                    "100001 measurements" },
              });
}

TEST_F (SofaFuzzTest, WhatASetBecomesAtTheRenderingRateIsBounded)
{
    // 8192 taps at 8 kHz are 16385 at 16 kHz but 196609 at 192 kHz, and the renderer would
    // hold every measurement at that length.
    const auto longResponses = write ("long.sofa", testsofa::makeRawSet ({ 8000.0, 8192, 90, { 0 } }));
    EXPECT_EQ (load (longResponses, 16000.0).problem, "");
    EXPECT_TRUE (load (longResponses, 192000.0).problem.contains ("would be 196609 samples long at 192000 Hz"));

    // 360 measurements of 1000 taps at 8 kHz fit at 16 kHz (1.4 million values) and not at
    // 384 kHz (34.6 million).
    const auto manyFile = write ("many.sofa", testsofa::makeRawSet ({ 8000.0, 1000, 5, { -40, 0, 40, 80, 89 } }));
    EXPECT_EQ (load (manyFile, 16000.0).problem, "");
    EXPECT_TRUE (load (manyFile, 384000.0).problem.contains ("360 measurements at 384000 Hz are more than"));

    // The renderer checks a user's set again at its own rate, as a host's new rate reloads it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (longResponses.loadFileAsData (bytes));
    BinauralRenderer renderer;
    renderer.setProcessingSpecs (192000.0, blockSize);
    EXPECT_FALSE (renderer.loadProfileFromData (BinauralRenderer::customProfile, bytes.getData(), bytes.getSize()));
    EXPECT_FALSE (renderer.hasDataSet());
}

TEST_F (SofaFuzzTest, TheRendererBoundsItsDelayLinesWhateverTheSetStores)
{
    // A set loaded without the check (as the embedded ones are) still sizes its lines within
    // bounds: the delays beyond them are clamped, not wrapped or written past.
    for (const double delay : { 1.0e7, 1.0e9, 1.5e9, 2.1e9, 5.0e9, inf })
    {
        SCOPED_TRACE (delay);
        const auto file = write ("hostile.sofa", [delay] {
            auto set = validSet();
            oneMeasurementDelayed (delay) (set);
            return set;
        }());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        AllocationCounter allocations;
        BinauralRenderer renderer;
        renderer.setProcessingSpecs (renderRate, blockSize);
        ASSERT_TRUE (renderer.loadProfileFromData (2, bytes.getData(), bytes.getSize()));
        EXPECT_LE (allocations.largestRequest(), largestBlock);
        // A power of two above the longest delay a checked set may store.
        EXPECT_LE (renderer.getMaxDelay(),
                   2.0 * SofaSetCheck::longestStoredDelay (renderer.getFilterLength(), renderRate) + 64.0);

        const auto outcome = render (renderer);
        EXPECT_TRUE (outcome.finite);
    }
}

TEST_F (SofaFuzzTest, TruncatedFilesAreRefused)
{
    for (const bool compressed : { false, true })
    {
        SCOPED_TRACE (compressed ? "compressed" : "plain");
        auto set = validSet();
        set.compressed = compressed;
        juce::MemoryBlock whole;
        ASSERT_TRUE (write ("whole.sofa", set).loadFileAsData (whole));
        EXPECT_EQ (load (dir.getChildFile ("whole.sofa")).problem, "");

        const auto damaged = dir.getChildFile ("damaged.sofa");
        for (std::size_t keep = 0; keep < whole.getSize(); keep += whole.getSize() / 40 + 1)
        {
            SCOPED_TRACE (keep);
            damaged.replaceWithData (whole.getData(), keep);
            EXPECT_NE (load (damaged).problem, "");
        }
    }
}

TEST_F (SofaFuzzTest, BitFlipsInTheHeaderAndTheStoredValuesAreRefusedOrRenderFinitely)
{
    // The flips land in the superblock and in the stored responses, positions and delays,
    // where the checks before the renderer decide. Elsewhere in the HDF5 structure a flip can
    // make libmysofa's reader walk a damaged dimension element by element (2^33 steps for one
    // bit of an attribute's size), which nothing short of an HDF5 parser of its own could
    // bound before the library reads.
    auto set = validSet();
    oneMeasurementDelayed (20.0) (set);
    juce::MemoryBlock whole;
    ASSERT_TRUE (write ("whole.sofa", set).loadFileAsData (whole));
    const auto* bytes = static_cast<const char*> (whole.getData());

    struct Region
    {
        std::size_t start, length;
    };
    std::vector<Region> regions { { 0, 48 } };
    for (const auto* values : { &set.responses, &set.positions, &set.delays })
    {
        const auto* pattern = reinterpret_cast<const char*> (values->data());
        const std::size_t length = values->size() * sizeof (double);
        const auto* found = std::search (bytes, bytes + whole.getSize(), pattern, pattern + length);
        ASSERT_NE (found, bytes + whole.getSize()) << "the values are stored as little-endian doubles";
        regions.push_back ({ (std::size_t) (found - bytes), length });
    }

    const auto damaged = dir.getChildFile ("damaged.sofa");
    juce::Random random (7); // the same files on every run
    int accepted = 0;
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE (trial);
        juce::MemoryBlock copy (whole);
        auto* target = static_cast<unsigned char*> (copy.getData());
        const int flips = 1 + random.nextInt (4);
        for (int f = 0; f < flips; ++f)
        {
            const auto& region = regions[(std::size_t) random.nextInt ((int) regions.size())];
            target[region.start + (std::size_t) random.nextInt ((int) region.length)] ^=
                (unsigned char) (1u << random.nextInt (8));
        }
        damaged.replaceWithData (copy.getData(), copy.getSize());

        const auto outcome = load (damaged);
        EXPECT_TRUE (outcome.finite);
        accepted += outcome.problem.isEmpty() ? 1 : 0;
    }
    // Flips that keep every value within its limits leave a set that still loads.
    EXPECT_GT (accepted, 0);
}
