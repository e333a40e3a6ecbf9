/*
 * Checks the partitioned convolver against a plain time-domain convolution. Helpers feed a signal
 * through it in calls of chosen lengths and report the largest sample difference from a reference.
 * The cases cover pass-through before a response is set, a unit impulse, arbitrary and in-place
 * call lengths, truncation to capacity, response swaps with crossfades, clearAll, processing
 * without allocation, and a delay line shared by two convolvers. Every case that expects convolved
 * output calls prepare, then setIR, then process; the shared cases also call prepareInput before
 * processing.
 */
#include "AllocationCounter.h"

#include "spatial/PartitionedConvolver.h"

#include "SignalTestUtils.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

using signaltest::randomSignal;

namespace
{
// Reference convolution y[n] = Σ h[k]·x[n−k]. The output is cut to x's length and the input is
// treated as silent before its first sample. Sums are kept in double, so the reference itself adds
// almost no rounding.
std::vector<float> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        // The k <= n bound keeps n − k from wrapping below zero in size_t; for n = 2 only h[0],
        // h[1] and h[2] contribute.
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            sum += (double) h[k] * (double) x[n - k];
        y[n] = (float) sum;
    }
    return y;
}

// Feeds x through the convolver in calls of the given lengths (cycled), returning all outputs.
std::vector<float> runInCalls (PartitionedConvolver& conv, const std::vector<float>& x, const std::vector<int>& calls)
{
    std::vector<float> y (x.size(), 0.0f);
    size_t pos = 0, c = 0;
    while (pos < x.size())
    {
        // Call lengths cycle through calls and are clipped to what remains. For example, {64, 5}
        // over 2000 samples alternates 64 and 5 until a last short call takes the remainder. calls
        // must not be empty.
        const int n = (int) std::min ((size_t) calls[c++ % calls.size()], x.size() - pos);
        conv.process (x.data() + pos, y.data() + pos, n);
        pos += (size_t) n;
    }
    return y;
}

// Compares only indices in [from, min(a.size, b.size, to)). The SIZE_MAX default runs to the end,
// and an empty range yields 0.
float maxError (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0, size_t to = SIZE_MAX)
{
    float e = 0.0f;
    for (size_t i = from; i < std::min ({ a.size(), b.size(), to }); ++i)
        e = std::max (e, std::abs (a[i] - b[i]));
    return e;
}
} // namespace

TEST (PartitionedConvolver, PassesThroughUntilPreparedWithAResponseLength)
{
    const auto x = randomSignal (300, 1);

    struct Case
    {
        const char* name;
        int blockSize, irLength;
        bool prepared;
        bool expectInput;
    };
    // Unprepared, and prepared with length 0, must copy the input exactly. Prepared with a nonzero
    // length but no setIR must output zeros.
    const Case cases[] = {
        { "unprepared", 0, 0, false, true },
        { "prepared with length 0", 128, 0, true, true },
        { "prepared, no response yet", 128, 64, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PartitionedConvolver conv;
        if (c.prepared)
            conv.prepare (c.blockSize, c.irLength, 4 * c.blockSize);

        // Filling with 99 makes any sample the convolver leaves unwritten show up as an error.
        std::vector<float> y (x.size(), 99.0f);
        conv.process (x.data(), y.data(), 100);
        conv.process (x.data() + 100, y.data() + 100, 100);
        conv.process (x.data() + 200, y.data() + 200, 100);
        // Exact equality: pass-through and silence involve no arithmetic that could round.
        EXPECT_EQ (maxError (y, c.expectInput ? x : std::vector<float> (x.size(), 0.0f)), 0.0f);
    }
}

TEST (PartitionedConvolver, UnitImpulseReproducesInput)
{
    PartitionedConvolver conv;
    conv.prepare (256, 64, 1024);
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    conv.setIR (impulse.data(), 64);

    const auto x = randomSignal (4096, 2);
    // A one-tap impulse must reproduce the input to float rounding.
    EXPECT_LT (maxError (runInCalls (conv, x, { 256 }), x), 1.0e-5f);
}

TEST (PartitionedConvolver, MatchesDirectConvolutionForAnyCallLengths)
{
    struct Case
    {
        int blockSize, irLength;
        std::vector<int> calls;
        bool inPlace;
    };
    // Call lists mix single samples, partial blocks and whole blocks so that block boundaries fall
    // inside calls. 513 taps on a 128 block is not a whole number of blocks, and 333-sample calls
    // exceed the 100 block.
    const Case cases[] = {
        { 512, 256, { 512 }, false },
        { 512, 256, { 1, 17, 512, 300, 3, 191, 64, 511 }, false },
        { 64, 100, { 64, 13, 7, 64, 1, 50 }, false },
        { 128, 513, { 128, 127, 2, 100 }, false },
        { 256, 200, { 256, 31, 200 }, true },
        { 100, 40, { 333 }, false }, // calls longer than the block size are split
    };

    // Each case draws its response and input from its own seeds, so runs are reproducible but
    // differ between cases.
    unsigned seed = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.blockSize << " ir " << c.irLength << " in place "
                                         << c.inPlace);
        PartitionedConvolver conv;
        conv.prepare (c.blockSize, c.irLength, 4 * c.blockSize);
        const auto h = randomSignal (c.irLength, seed++);
        conv.setIR (h.data(), c.irLength);

        const auto x = randomSignal (6000, seed++);
        const auto expected = directConvolution (x, h);

        std::vector<float> y;
        // Input and output are the same buffer here, with the same cycling of call lengths as
        // runInCalls.
        if (c.inPlace)
        {
            y = x;
            size_t pos = 0, k = 0;
            while (pos < y.size())
            {
                const int n = (int) std::min ((size_t) c.calls[k++ % c.calls.size()], y.size() - pos);
                conv.process (y.data() + pos, y.data() + pos, n);
                pos += (size_t) n;
            }
        }
        else
        {
            y = runInCalls (conv, x, c.calls);
        }

        EXPECT_LT (maxError (y, expected), 2.0e-4f);
    }
}

TEST (PartitionedConvolver, TruncatesResponsesBeyondItsCapacity)
{
    PartitionedConvolver conv;
    // Although only 60 taps are requested, capacity comes out at 64; the assert pins that
    // rounding.
    conv.prepare (64, 60, 256); // one partition of 64 taps
    ASSERT_EQ (conv.getResponseCapacity(), 64);

    const auto h = randomSignal (200, 3);
    // 200 taps are offered but only the first 64 are expected to take effect, so the reference
    // uses the truncated copy.
    conv.setIR (h.data(), 200);

    const auto x = randomSignal (2000, 4);
    const std::vector<float> truncated (h.begin(), h.begin() + 64);
    // Alternating 64 and 5 also checks the truncated response across partial blocks.
    EXPECT_LT (maxError (runInCalls (conv, x, { 64, 5 }), directConvolution (x, truncated)), 1.0e-4f);
}

// The fixture holds one convolver prepared for 128-sample blocks and 96-tap responses, with a
// 512-sample fade. It also holds four random responses, each with its direct convolution of one
// 2048-sample input, so any block's output can be checked against any response.
class PartitionedConvolverSwap : public testing::Test
{
protected:
    static constexpr int block = 128;
    static constexpr int length = 96;
    // The fade spans four blocks, so after a warm-up block a swap ends four blocks later;
    // KeepsOnlyTheNewestResponseBehindACrossfade counts on this.
    static constexpr int fadeLength = 4 * block;

    void SetUp() override
    {
        conv.prepare (block, length, fadeLength);
        x = randomSignal (block * 16, 20);
        for (unsigned i = 0; i < 4; ++i)
        {
            h[i] = randomSignal (length, 30 + i);
            y[i] = directConvolution (x, h[i]);
        }
    }

    // Runs block b of x and returns its output.
    std::vector<float> runBlock (int b)
    {
        std::vector<float> out ((size_t) block);
        // The convolver keeps its history between calls, so blocks must be run in order for the
        // reference slices to apply.
        conv.process (x.data() + b * block, out.data(), block);
        return out;
    }

    float errorAgainst (const std::vector<float>& out, int response, int b) const
    {
        // The reference is samples [b·128, (b+1)·128) of the full-input convolution, for example
        // 768..895 for b = 6.
        const std::vector<float> ref (y[response].begin() + b * block, y[response].begin() + (b + 1) * block);
        return maxError (out, ref);
    }

    PartitionedConvolver conv;
    std::vector<float> x, h[4], y[4];
};

TEST_F (PartitionedConvolverSwap, FirstResponseTakesEffectAtOnce)
{
    // The first response on a fresh convolver installs with no crossfade.
    conv.setIR (h[0].data(), length);
    EXPECT_FALSE (conv.isCrossfading());
    EXPECT_LT (errorAgainst (runBlock (0), 0, 0), 1.0e-4f);
}

// After a warm-up block of the old response alone, the new response's gain rises by
// 1/fadeLength per sample and the old one's falls alike, so they always sum to 1; the fade ends
// with the call that reaches its length, landing on 1 at that call's end.
TEST (PartitionedConvolverCrossfade, WarmsUpThenRampsGainsThatSumToOne)
{
    struct Case
    {
        int blockSize, fadeLength;
        std::vector<int> calls;
    };
    const Case cases[] = {
        { 128, 512, { 128 } },       // four whole blocks
        { 128, 300, { 128 } },       // ends inside the third block: that block lands on 1
        { 64, 256, { 64, 17, 47 } }, // pieces of any length
        { 256, 1, { 256 } },         // one sample: the first crossfading call ends it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.blockSize << ", fade " << c.fadeLength);
        PartitionedConvolver conv;
        conv.prepare (c.blockSize, 32, c.fadeLength);
        EXPECT_EQ (conv.getFadeLength(), c.fadeLength);

        // Old response: unit impulse; new: twice a unit impulse, so out = x·(gOld + 2·gNew),
        // which is x·(1 + gNew) exactly when the gains sum to 1.
        std::vector<float> one (32, 0.0f), two (32, 0.0f);
        one[0] = 1.0f;
        two[0] = 2.0f;
        // Long enough for the first block, the warm-up block, the fade, up to one block of overrun
        // and a settled block.
        const auto x = randomSignal (c.blockSize * 2 + c.fadeLength * 2 + 4096, 19);
        std::vector<float> out (x.size());
        size_t pos = 0;
        auto run = [&] (int n) {
            conv.process (x.data() + pos, out.data() + pos, n);
            pos += (size_t) n;
        };

        conv.setIR (one.data(), 32);
        run (c.blockSize);
        conv.setIR (two.data(), 32);
        run (c.blockSize); // warm-up: the old response alone
        // The old response is a unit impulse, so the warm-up output must equal the input.
        EXPECT_LT (maxError (out, x, 0, pos), 1.0e-5f);
        EXPECT_TRUE (conv.isCrossfading());

        int done = 0;
        float previous = 0.0f;
        for (size_t call = 0; conv.isCrossfading(); ++call)
        {
            // Guards the loop: the fade must end within fadeLength plus one block of samples.
            ASSERT_LT (done, c.fadeLength + c.blockSize) << "the crossfade outlasts its length";
            const int n = c.calls[call % c.calls.size()];
            const size_t first = pos;
            run (n);
            done += n;
            // Gain at the end of each call is done/fadeLength, capped at 1. For block 128 and fade
            // 300, successive targets are 0.427, 0.853, then 1.
            const float target = done >= c.fadeLength ? 1.0f : (float) done / (float) c.fadeLength;
            for (int j = 0; j < n; ++j)
            {
                // Within a call the gain rises linearly from the previous call's target and
                // reaches this call's target on its last sample.
                const float gNew = previous + (target - previous) * (float) (j + 1) / (float) n;
                ASSERT_NEAR (out[first + (size_t) j], x[first + (size_t) j] * (1.0f + gNew), 1.0e-5f)
                    << "sample " << done - n + j << " of the crossfade";
            }
            previous = target;
        }
        EXPECT_GE (done, c.fadeLength);
        EXPECT_EQ (previous, 1.0f);

        // Once the fade is done, a whole block must be exactly twice the input.
        const size_t settled = pos;
        run (c.blockSize);
        std::vector<float> doubled (x.begin(), x.end());
        for (auto& s : doubled)
            s *= 2.0f;
        EXPECT_LT (maxError (out, doubled, settled, pos), 1.0e-5f);
    }
}

TEST_F (PartitionedConvolverSwap, KeepsOnlyTheNewestResponseBehindACrossfade)
{
    conv.setIR (h[0].data(), length);
    runBlock (0);
    conv.setIR (h[1].data(), length); // starts a crossfade
    runBlock (1);                     // warm-up
    conv.setIR (h[2].data(), length); // pending, then overwritten
    conv.setIR (h[3].data(), length);
    // Blocks 2 to 5 are the four blocks of the 512-sample fade to h[1]. Meanwhile h[3] has
    // replaced h[2] as the pending response.
    for (int b = 2; b < 6; ++b)
        runBlock (b);

    // The crossfade to h[1] has ended and the one to h[3] begins with a warm-up block.
    EXPECT_TRUE (conv.isCrossfading());
    // Block 6 is the warm-up of the next swap, so h[1] alone is heard. It still matches the
    // whole-input convolution, because history runs unbroken.
    EXPECT_LT (errorAgainst (runBlock (6), 1, 6), 1.0e-4f);
    // Blocks 7 to 10 carry the fade to h[3], which then plays alone from block 11.
    for (int b = 7; b < 11; ++b)
        runBlock (b);
    EXPECT_FALSE (conv.isCrossfading());
    EXPECT_LT (errorAgainst (runBlock (11), 3, 11), 1.0e-4f);
}

TEST_F (PartitionedConvolverSwap, ClearAllSilencesUntilTheNextResponse)
{
    conv.setIR (h[0].data(), length);
    runBlock (0);
    conv.setIR (h[1].data(), length);
    runBlock (1);
    // clearAll during a crossfade drops it and leaves no response installed.
    conv.clearAll();
    EXPECT_FALSE (conv.isCrossfading());

    for (int b = 2; b < 4; ++b)
        EXPECT_EQ (maxError (runBlock (b), std::vector<float> (block, 0.0f)), 0.0f);

    // The next response installs at once and convolves all input from after the clear.
    conv.setIR (h[2].data(), length);
    EXPECT_FALSE (conv.isCrossfading());
    // The reference starts at block 2: the clear dropped earlier input, but blocks 2 and 3 were
    // taken in while silent. Block 4 is therefore tail samples 256..383 of this convolution.
    const std::vector<float> tail (x.begin() + 2 * block, x.end());
    const auto expected = directConvolution (tail, h[2]);
    const auto out = runBlock (4);
    EXPECT_LT (maxError (out, std::vector<float> (expected.begin() + 2 * block, expected.begin() + 3 * block)),
               1.0e-4f);
}

TEST_F (PartitionedConvolverSwap, AllocatesNothingAfterPrepare)
{
    std::vector<float> out ((size_t) block);
    // Counting starts after SetUp has prepared the convolver and filled every vector, and after
    // out is sized.
    AllocationCounter allocations;
    conv.setIR (h[0].data(), length);
    for (int b = 0; b < 12; ++b)
    {
        // Blocks 2, 3 and 4 set h[1], h[2] and h[3]. The first starts a crossfade; the other two
        // are pending while it runs.
        if (b == 2 || b == 3 || b == 4)
            conv.setIR (h[(size_t) b - 1].data(), length);
        // Alternating 128- and 37-sample calls moves block boundaries inside calls.
        conv.process (x.data() + b * block, out.data(), b % 2 == 0 ? block : 37);
    }
    conv.clearAll();
    EXPECT_EQ (allocations.count(), 0u);
}

// Convolves the samples of one call through a delay line shared by several convolvers, in
// pieces that end where its blocks end, as the binaural renderer drives the two ears of a
// source.
void processShared (FrequencyDelayLine& input, PartitionedConvolver* convolvers, std::vector<float>* outputs,
                    const float* x, size_t pos, int n)
{
    for (int offset = 0; offset < n;)
    {
        // Each piece stops at the space left in the delay line's current block. If 30 of 64
        // samples are already held and n is 100, the pieces are 34, 64 and 2.
        const int count = std::min (input.getSpace(), n - offset);
        // The write has to come first: both ears then read the same new samples from the line.
        input.write (x + pos + (size_t) offset, count);
        for (int ear = 0; ear < 2; ++ear)
            convolvers[ear].process (input, outputs[ear].data() + pos + (size_t) offset, count);
        offset += count;
    }
}

// Two convolvers reading one shared delay line give exactly what process() gives each of
// them, through response changes, a pending response and calls of any length.
TEST (PartitionedConvolver, SharedDelayLineMatchesProcess)
{
    struct Case
    {
        int blockSize, irLength;
        std::vector<int> calls;
    };
    const Case cases[] = {
        { 128, 96, { 128 } },
        { 128, 96, { 1, 37, 128, 90, 5 } },
        { 64, 200, { 64, 13, 64, 2 } },
        { 64, 200, { 100, 30 } },
    };

    unsigned seed = 50;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.blockSize << " ir " << c.irLength);
        PartitionedConvolver shared[2], alone[2];
        for (int ear = 0; ear < 2; ++ear)
        {
            // A fade of 3·block + 5 ends five samples into a block.
            shared[ear].prepare (c.blockSize, c.irLength, 3 * c.blockSize + 5);
            alone[ear].prepare (c.blockSize, c.irLength, 3 * c.blockSize + 5);
        }
        FrequencyDelayLine input;
        // One prepareInput sets up the line that both shared convolvers read; they share block
        // size and length.
        shared[0].prepareInput (input);

        std::vector<std::vector<float>> responses;
        for (int r = 0; r < 8; ++r)
            responses.push_back (randomSignal (c.irLength, seed++));

        const auto x = randomSignal (c.blockSize * 40, seed++);
        const auto firstReference = directConvolution (x, responses[0]);
        std::vector<float> outShared[2], outAlone[2];
        for (int ear = 0; ear < 2; ++ear)
            outShared[ear] = outAlone[ear] = std::vector<float> (x.size());

        AllocationCounter allocations;
        size_t pos = 0;
        for (int call = 0; pos < x.size(); ++call)
        {
            // New responses on calls 0 (installed at once), 3 (crossfade), 5 and 6 (pending,
            // the first overwritten) and 30 (after everything has settled).
            const int set = call == 0 ? 0 : call == 3 ? 1 : call == 5 ? 2 : call == 6 ? 3 : call == 30 ? 4 : -1;
            for (int ear = 0; set >= 0 && ear < 2; ++ear)
            {
                // The right ear takes set + 3, so the two ears never share a response.
                const auto& h = responses[(size_t) (set + 3 * ear) % responses.size()];
                shared[ear].setIR (h.data(), c.irLength);
                alone[ear].setIR (h.data(), c.irLength);
            }

            const int n = (int) std::min ((size_t) c.calls[(size_t) call % c.calls.size()], x.size() - pos);
            processShared (input, shared, outShared, x.data(), pos, n);
            for (int ear = 0; ear < 2; ++ear)
                alone[ear].process (x.data() + pos, outAlone[ear].data() + pos, n);
            pos += (size_t) n;
        }
        // The count covers setIR, the shared path and the plain path over every call.
        EXPECT_EQ (allocations.count(), 0u);

        for (int ear = 0; ear < 2; ++ear)
            EXPECT_EQ (maxError (outShared[ear], outAlone[ear]), 0.0f) << "ear " << ear;

        // Before the first change the left ear is the plain convolution with its first response.
        const auto firstChange = (size_t) (c.calls[0] + c.calls[1 % c.calls.size()] + c.calls[2 % c.calls.size()]);
        EXPECT_LT (maxError (outShared[0], firstReference, 0, firstChange), 1.0e-4f);
    }
}

TEST (PartitionedConvolver, SharedDelayLinePassesThroughWithoutAResponseLength)
{
    PartitionedConvolver conv;
    conv.prepare (64, 0, 256);
    FrequencyDelayLine input;
    conv.prepareInput (input);
    const auto x = randomSignal (64, 7);
    std::vector<float> y (x.size(), 99.0f);
    input.write (x.data(), 64);
    conv.process (input, y.data(), 64);
    // With length 0 the shared path copies the input exactly, as process does.
    EXPECT_EQ (maxError (y, x), 0.0f);
}
