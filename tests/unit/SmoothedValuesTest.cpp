#include "engine/SmoothedValues.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A block fill against getNextValue called per sample, on twin smoothers: a ramp that ends
// inside the block, one that spans several blocks, a settled smoother, and a new target set
// while a ramp runs; the values and the state left behind are the same.
TEST (SmoothedValues, FillMatchesTheValuesGetNextValueGives)
{
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    struct Case
    {
        const char* name;
        int rampLength, blockSize;
        float firstTarget, secondTarget; // the second is set after the first block
    };
    const Case cases[] = {
        { "ramp ends inside a block", 100, 64, 1.0f, 1.0f },
        { "ramp spans blocks", 1000, 256, -2.0f, -2.0f },
        { "settled", 100, 64, 0.0f, 0.0f },
        { "new target mid-ramp", 300, 128, 0.5f, 3.0f },
        { "single samples", 5, 1, 1.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Smoother bySample, byBlock;
        for (auto* s : { &bySample, &byBlock })
        {
            s->reset (c.rampLength);
            s->setCurrentAndTargetValue (0.0f);
            s->setTargetValue (c.firstTarget);
        }

        std::vector<float> expected ((size_t) c.blockSize), actual ((size_t) c.blockSize);
        for (int block = 0; block < 10; ++block)
        {
            if (block == 1)
                for (auto* s : { &bySample, &byBlock })
                    s->setTargetValue (c.secondTarget);
            for (auto& v : expected)
                v = bySample.getNextValue();
            SmoothedValues::fill (byBlock, actual.data(), c.blockSize);
            ASSERT_EQ (actual, expected) << block;
            ASSERT_EQ (byBlock.isSmoothing(), bySample.isSmoothing()) << block;
            ASSERT_EQ (byBlock.getCurrentValue(), bySample.getCurrentValue()) << block;
        }
    }
}
} // namespace
