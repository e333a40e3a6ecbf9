#include "vocabulary/RenderAlgorithm.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

// Every stored index names one algorithm and comes back from it; the panners come first.
TEST (RenderAlgorithm, EveryStoredIndexRoundTripsWithItsFamilyAndName)
{
    const char* names[] = { "Ambisonics", "Constant Power", "DBAP",        "KNN",     "MDAP",      "VBAP",
                            "VBIP",       "Equal Power",    "Stereo VBAP", "XY Pair", "MS Encode", "Blumlein" };
    static_assert (std::size (names) == (size_t) RenderAlgorithm::numStoredIndices);

    for (int index = 0; index < RenderAlgorithm::numStoredIndices; ++index)
    {
        const auto algorithm = RenderAlgorithm::fromStoredIndex (index);
        EXPECT_EQ (algorithm.storedIndex(), index);
        EXPECT_EQ (algorithm.isStereoEncoding(), index >= numPanners) << index;
        EXPECT_STREQ (algorithm.name(), names[index]);
        if (algorithm.isStereoEncoding())
            EXPECT_EQ (algorithm, (StereoEncoding) (index - numPanners));
        else
            EXPECT_EQ (algorithm, (Panner) index);
    }
    EXPECT_EQ (RenderAlgorithm(), Panner::constantPower);
    EXPECT_NE (RenderAlgorithm (Panner::dbap), RenderAlgorithm (StereoEncoding::stereoVbap)); // same member, 2
}

// States, presets and peers carry any integer: it clamps to the nearest index, and on an output
// of the other family an algorithm stands for the member its stored index always clamped to.
TEST (RenderAlgorithm, OutOfRangeIndicesAndTheOtherFamilyClampAsStoredIndicesDid)
{
    struct Case
    {
        int stored;
        int expectedIndex;
        Panner onSpeakers;
        StereoEncoding onStereo;
    };
    const Case cases[] = {
        { -1, 0, Panner::ambisonics, StereoEncoding::equalPower },
        { std::numeric_limits<int>::min(), 0, Panner::ambisonics, StereoEncoding::equalPower },
        { 3, 3, Panner::knn, StereoEncoding::equalPower },
        { 6, 6, Panner::vbip, StereoEncoding::equalPower },
        { 7, 7, Panner::vbip, StereoEncoding::equalPower },
        { 10, 10, Panner::vbip, StereoEncoding::msEncode },
        { 12, 11, Panner::vbip, StereoEncoding::blumlein },
        { std::numeric_limits<int>::max(), 11, Panner::vbip, StereoEncoding::blumlein },
    };
    for (const auto& c : cases)
    {
        const auto algorithm = RenderAlgorithm::fromStoredIndex (c.stored);
        EXPECT_EQ (algorithm.storedIndex(), c.expectedIndex) << c.stored;
        EXPECT_EQ (algorithm.panner(), c.onSpeakers) << c.stored;
        EXPECT_EQ (algorithm.stereoEncoding(), c.onStereo) << c.stored;
    }
}
