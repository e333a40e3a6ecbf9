/*
 * Checks a user's SOFA image in stages and returns the first problem found as one line of text, or
 * an empty string. The HDF5 superblock check runs before libmysofa loads anything. Then come the
 * convention name, the library's own check, and the shape, response, position and delay checks.
 * Later stages rely on earlier ones: the response, position and delay loops index DataIR,
 * SourcePosition, DataDelay and DataSamplingRate only after problemWithShape has proven their
 * element counts.
 */
#include "spatial/SofaSetCheck.h"

#include "spatial/SofaFileCheck.h"

#include <mysofa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
// Deleter for the unique_ptr in problemWith, so that every early return after a successful load
// frees the set through mysofa_free.
struct FreeHrtf
{
    void operator() (MYSOFA_HRTF* hrtf) const noexcept { mysofa_free (hrtf); }
};

juce::String attribute (MYSOFA_ATTRIBUTE* attributes, const char* name)
{
    // A missing attribute yields an empty string, so comparing it with a convention or type name
    // simply fails.
    const char* value = mysofa_getAttribute (attributes, const_cast<char*> (name));
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

juce::String describeCheckFailure (int error)
{
    // Maps the codes mysofa_check returns to user messages; any other code is shown with its
    // number.
    switch (error)
    {
        case MYSOFA_INVALID_ATTRIBUTES: return "not a SimpleFreeFieldHRIR set (its conventions or data type differ)";
        case MYSOFA_INVALID_DIMENSIONS:
        case MYSOFA_INVALID_DIMENSION_LIST: return "its dimensions do not fit the SimpleFreeFieldHRIR convention";
        case MYSOFA_ONLY_THE_SAME_SAMPLING_RATE_SUPPORTED: return "its measurements have different sample rates";
        default: return "its layout is not supported (libmysofa check " + juce::String (error) + ")";
    }
}

// A number for a message: integers as they are, others with six significant digits.
juce::String number (double value)
{
    // Whole values below 1e15 convert to int64 exactly, so 48000.0 prints as "48000". Other values
    // have their trailing zeros, then a bare decimal point, trimmed.
    if (std::isfinite (value) && value == std::floor (value) && std::abs (value) < 1.0e15)
        return juce::String ((juce::int64) value);
    return juce::String (value, 6, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// The measurements found to have one fault: how many, and the first.
struct Tally
{
    std::uint64_t count = 0, first = 0;

    void note (bool faulty, std::uint64_t measurement) noexcept
    {
        // The post-increment compares the old count, so `first` is set only by the first faulty
        // measurement. Non-faulty calls short-circuit and leave both fields unchanged.
        if (faulty && count++ == 0)
            first = measurement;
    }

    // "measurement 5" or "3 measurements, the first 5", counting from 1 as users do.
    juce::String describe() const
    {
        // Only called when count is at least 1.
        if (count == 1)
            return "measurement " + number ((double) first + 1.0);
        return number ((double) count) + " measurements, the first " + number ((double) first + 1.0);
    }
};

bool fits (const MYSOFA_ARRAY& array, std::uint64_t elements) noexcept
{
    // Needs both data and an exact element count; the expected count arrives as a 64-bit product,
    // so it cannot wrap.
    return array.values != nullptr && (std::uint64_t) array.elements == elements;
}

juce::String problemWithShape (const MYSOFA_HRTF& hrtf, double renderingRate)
{
    // The order matters: each later test reads only what earlier ones proved present. For example,
    // the rate is read only after a non-empty DataSamplingRate is confirmed.
    if (hrtf.R != 2)
        return "it has " + juce::String (hrtf.R) + " receivers, not two ears";
    if (hrtf.M == 0 || hrtf.M > SofaSetCheck::maximumMeasurements)
        return "it has " + juce::String (hrtf.M) + " measurements (1 to " + number (SofaSetCheck::maximumMeasurements) +
            " are accepted)";
    if (hrtf.N == 0 || hrtf.N > SofaSetCheck::maximumResponseLength)
        return "its responses are " + juce::String (hrtf.N) + " samples long (1 to " +
            number (SofaSetCheck::maximumResponseLength) + " are accepted)";
    if (hrtf.DataSamplingRate.elements < 1 || hrtf.DataSamplingRate.values == nullptr)
        return "it states no sample rate";
    const float rate = hrtf.DataSamplingRate.values[0];
    if (! std::isfinite (rate) || rate < SofaSetCheck::minimumSampleRate || rate > SofaSetCheck::maximumSampleRate)
        return "its sample rate is " + number (rate) + " Hz (" + number (SofaSetCheck::minimumSampleRate) + " to " +
            number (SofaSetCheck::maximumSampleRate) + " Hz are accepted)";

    const std::uint64_t m = hrtf.M, n = hrtf.N;
    if (! fits (hrtf.DataIR, m * 2 * n))
        return "its responses hold " + juce::String (hrtf.DataIR.elements) + " values, not " +
            number ((double) (m * 2 * n));
    if (hrtf.C != 3 || ! fits (hrtf.SourcePosition, m * 3))
        return "its source positions do not give three coordinates for each measurement";
    // Delays come either as one left/right pair shared by every measurement (2 values) or as one
    // pair per measurement (m × 2).
    if (! fits (hrtf.DataDelay, 2) && ! fits (hrtf.DataDelay, m * 2))
        return "its delays give neither one pair for all measurements nor one for each";

    // The limit is 2^25 = 33,554,432 values. With 8192 taps, 2000 measurements give 32,768,000 and
    // pass, while 2100 give 34,406,400 and are refused.
    if (m * 2 * n > SofaSetCheck::maximumResponseValues)
        return "its " + number ((double) m) + " measurements of " + number ((double) n) +
            " samples are more than the renderer holds (" + number ((double) SofaSetCheck::maximumResponseValues) +
            " values)";

    const auto rendered = SofaSetCheck::renderedLength (n, rate, renderingRate);
    if (rendered == 0)
        return "it cannot be rendered at " + number (renderingRate) + " Hz";
    if (rendered > SofaSetCheck::maximumRenderedLength)
        return "its responses would be " + number ((double) rendered) + " samples long at " + number (renderingRate) +
            " Hz (at most " + number ((double) SofaSetCheck::maximumRenderedLength) + ")";
    // The same bound applied again to the copy resampled to the rendering rate, whose taps per ear
    // can exceed n.
    if (m * 2 * rendered > SofaSetCheck::maximumResponseValues)
        return "its " + number ((double) m) + " measurements at " + number (renderingRate) +
            " Hz are more than the renderer holds (" + number ((double) SofaSetCheck::maximumResponseValues) +
            " values)";
    return {};
}

juce::String problemWithResponses (const MYSOFA_HRTF& hrtf)
{
    const std::uint64_t m = hrtf.M, n = hrtf.N;
    // finite spans both ears of a measurement. The huge and silent tallies note only finite
    // measurements, so a measurement with a NaN is reported once.
    Tally nonFinite, huge, silent;
    for (std::uint64_t i = 0; i < m; ++i)
    {
        bool finite = true;
        float loudest = 0.0f, quietest = std::numeric_limits<float>::infinity();
        for (std::uint64_t ear = 0; ear < 2; ++ear)
        {
            // DataIR holds each measurement's left then right response, n taps each, so ear e of
            // measurement i starts at (i × 2 + e) × n.
            const float* taps = hrtf.DataIR.values + (i * 2 + ear) * n;
            float peak = 0.0f;
            for (std::uint64_t t = 0; t < n; ++t)
            {
                finite = finite && std::isfinite (taps[t]);
                peak = std::max (peak, std::abs (taps[t]));
            }
            loudest = std::max (loudest, peak);
            // quietest keeps the smaller of the two ear peaks, so one silent ear is enough to flag
            // the measurement.
            quietest = std::min (quietest, peak);
        }
        nonFinite.note (! finite, i);
        huge.note (finite && loudest > SofaSetCheck::maximumMagnitude, i);
        silent.note (finite && quietest < SofaSetCheck::silentPeak, i);
    }

    if (nonFinite.count > 0)
        return "its responses hold values that are not finite numbers (" + nonFinite.describe() + ")";
    if (huge.count > 0)
        return "its responses reach magnitudes above " + number (SofaSetCheck::maximumMagnitude) + " (" +
            huge.describe() + ")";
    if (silent.count > 0)
        return "it has silent ears, whose responses are all zero (" + silent.describe() + ")";
    return {};
}

juce::String problemWithPositions (const MYSOFA_HRTF& hrtf)
{
    // Any Type other than "cartesian" is read as spherical, with the distance in the third
    // coordinate.
    const bool cartesian = attribute (hrtf.SourcePosition.attributes, "Type") == "cartesian";
    const std::uint64_t m = hrtf.M;
    const float* positions = hrtf.SourcePosition.values;

    Tally nonFinite, misplaced;
    for (std::uint64_t i = 0; i < m; ++i)
    {
        const float* p = positions + i * 3;
        const bool finite = std::isfinite (p[0]) && std::isfinite (p[1]) && std::isfinite (p[2]);
        // Spherical positions give azimuth and elevation in degrees, then the distance.
        const double distance =
            cartesian ? std::sqrt ((double) p[0] * p[0] + (double) p[1] * p[1] + (double) p[2] * p[2]) : p[2];
        nonFinite.note (! finite, i);
        // The negated range test marks every finite position whose distance falls outside
        // [minimumDistance, maximumDistance].
        misplaced.note (
            finite && ! (distance >= SofaSetCheck::minimumDistance && distance <= SofaSetCheck::maximumDistance), i);
    }
    if (nonFinite.count > 0)
        return "its source positions hold values that are not finite numbers (" + nonFinite.describe() + ")";
    if (misplaced.count > 0)
        return "its source positions lie closer than " + number (SofaSetCheck::minimumDistance) + " or further than " +
            number (SofaSetCheck::maximumDistance) + " from the listener (" + misplaced.describe() + ")";

    // Two measurements stored at one position leave the choice between them to chance.
    std::vector<std::uint32_t> order ((size_t) m);
    std::iota (order.begin(), order.end(), 0u);
    const auto at = [positions] (std::uint32_t i) {
        const float* p = positions + (size_t) i * 3;
        return std::array<float, 3> { p[0], p[1], p[2] };
    };
    // Indices are sorted by their coordinates, compared lexicographically as std::array, with ties
    // broken by index. Equal positions therefore end up adjacent, the lower index first. The
    // indices fit uint32 because M is at most 100000.
    std::sort (order.begin(), order.end(),
               [&] (std::uint32_t a, std::uint32_t b) { return at (a) < at (b) || (at (a) == at (b) && a < b); });
    // Comparing neighbours finds a duplicate in one pass after the sort. Equality is exact float
    // comparison.
    for (size_t k = 1; k < order.size(); ++k)
        if (at (order[k - 1]) == at (order[k]))
            return "measurements " + number (order[k - 1] + 1.0) + " and " + number (order[k] + 1.0) +
                " are stored at the same position";
    return {};
}

juce::String problemWithDelays (const MYSOFA_HRTF& hrtf)
{
    // values[0] exists because problemWithShape has already checked it. For 256 taps at 48000 Hz,
    // the longest allowed delay is 256 + 0.02 × 48000 = 1216 samples.
    const double longest = SofaSetCheck::longestStoredDelay (hrtf.N, hrtf.DataSamplingRate.values[0]);
    const auto& delays = hrtf.DataDelay;
    Tally bad;
    float firstValue = 0.0f;
    // This lambda shadows the namespace-level fits() inside this function.
    const auto fits = [longest] (float d) { return d >= 0.0f && d <= longest; }; // false for NaN
    for (std::uint64_t i = 0; i < delays.elements / 2; ++i)
    {
        const float left = delays.values[i * 2], right = delays.values[i * 2 + 1];
        const bool fault = ! fits (left) || ! fits (right);
        // Keeps the offending value of the first bad pair, the left one when both are out of
        // range, for the message.
        if (fault && bad.count == 0)
            firstValue = fits (left) ? right : left;
        bad.note (fault, i);
    }
    if (bad.count == 0)
        return {};
    // A single shared pair (2 elements) gets no measurement tally, as it serves every measurement.
    return "its stored delays must lie between 0 and " + number (std::floor (longest)) + " samples, not " +
        number (firstValue) + (delays.elements > 2 ? " (" + bad.describe() + ")" : juce::String());
}
} // namespace

std::uint64_t SofaSetCheck::renderedLength (std::uint64_t responseLength, double setRate, double renderingRate) noexcept
{
    // A NaN, infinite or non-positive rate returns 0, which problemWithShape reports as not
    // renderable.
    if (! (std::isfinite (setRate) && std::isfinite (renderingRate) && setRate > 0.0 && renderingRate > 0.0))
        return 0;
    // 256 taps at 44100 Hz resampled to 48000 Hz gives 256 × 48000 / 44100 ≈ 278.64. The ceiling
    // is 279, plus one makes 280.
    const double taps = std::ceil ((double) responseLength * (renderingRate / setRate)) + 1.0;
    // Clamping keeps the conversion to uint64 defined for huge ratios.
    constexpr double largest = 1.0e18; // any length beyond every limit, still exact as an integer
    return (std::uint64_t) std::min (taps, largest);
}

juce::String SofaSetCheck::problemWith (const void* data, std::size_t sizeInBytes, double renderingRate)
{
    if (data == nullptr || ! SofaFileCheck::holdsWholeFile (data, sizeInBytes))
        return "not a whole SOFA file (cut short, or not HDF5 at all)";

    int error = 0;
    const std::unique_ptr<MYSOFA_HRTF, FreeHrtf> hrtf (
        mysofa_load_data (static_cast<const char*> (data), sizeInBytes, &error));
    // Both are tested: a non-null result with an error code is refused too.
    if (hrtf == nullptr || error != MYSOFA_OK)
        return "not a readable SOFA file (libmysofa error " + juce::String (error) + ")";

    // Checked by name as well, as the library accepts some other conventions.
    if (attribute (hrtf->attributes, "SOFAConventions") != "SimpleFreeFieldHRIR")
        return "not a SimpleFreeFieldHRIR set (its convention is \"" + attribute (hrtf->attributes, "SOFAConventions") +
            "\")";

    if (const int check = mysofa_check (hrtf.get()); check != MYSOFA_OK)
        return describeCheckFailure (check);

    if (auto problem = problemWithShape (*hrtf, renderingRate); problem.isNotEmpty())
        return problem;
    if (auto problem = problemWithResponses (*hrtf); problem.isNotEmpty())
        return problem;
    if (auto problem = problemWithPositions (*hrtf); problem.isNotEmpty())
        return problem;
    // Delays are checked last; their result, empty or not, is the verdict.
    return problemWithDelays (*hrtf);
}
