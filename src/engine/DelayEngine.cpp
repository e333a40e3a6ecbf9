/*
 * Runs the delay lines that every object taps. Each block it derives each object's per-sample
 * delay from the base delay, the object's multiple (its index plus one) and its Doppler drift. It
 * then writes the input plus a filtered, soft-clipped feedback tap into the lines and reads each
 * object's tap with Catmull-Rom interpolation. Each tap is then pitch-shifted, filtered, metered
 * and faded. When every read stays clear of the frames the block writes, writes go in one pass and
 * reads in vectorised loops; otherwise processBlockBySample interleaves write, reads and feedback
 * per sample. updateDoppler, given each block's length, sets the pitch targets whose drifts later
 * blocks accumulate.
 */
#include "engine/DelayEngine.h"

#include "dsp/FiniteSignal.h"
#include "engine/DopplerExp2.h"
#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// A steady tap's reads: consecutive neighbours at one fraction u, scaled.
CORVANE_AVX2_CLONES void interpolateRun (const float* run, int count, float u, float scale, float* out) noexcept
{
    // run must hold count + 3 samples: read j takes run[j] to run[j + 3], all at the same fraction
    // u.
    for (int j = 0; j < count; ++j)
        out[j] = scale * DelayEngine::catmullRom (run[j], run[j + 1], run[j + 2], run[j + 3], u);
}
} // namespace

// Returns milliseconds: the free delay time unless tempo sync is on.
float DelayEngine::baseDelayMs (const DelaySettings& s, std::optional<double> hostBpm) noexcept
{
    if (! s.tempoSync)
        return s.delayTimeMs;

    // Synced but with no host tempo, the fixed fallback time is used.
    if (! hostBpm.has_value())
        return fallbackTempoSyncMs;

    // A host tempo that is not a positive finite number reads as 120.
    const double bpm = (std::isfinite (*hostBpm) && *hostBpm > 0.0) ? *hostBpm : 120.0;
    // The division counts sixteenths, and a sixteenth lasts 15000 / bpm ms. Example: division 4 at
    // 120 bpm gives 4 x 15000 / 120 = 500 ms; sync mode 1 makes it 750 ms and mode 2 about 333.3
    // ms.
    const double sixteenths = std::trunc ((double) s.noteDivision);
    double ms = sixteenths * 15000.0 / bpm;
    if (s.syncMode == 1)
        ms *= 1.5;
    else if (s.syncMode == 2)
        ms *= 2.0 / 3.0;
    // A tiny tempo (a denormal is enough) would give an infinite delay, and a ramp from there a NaN
    // read position; the lines hold no more than their capacity anyway.
    return (float) std::min (ms, DelayLines::capacitySeconds * 1000.0);
}

// Returns the pitch shift for a radial velocity, scaled by amount. A growing distance (positive
// velocity) raises x above the speed of sound and gives a negative shift. Example: x at twice the
// speed of sound gives 12 x log2(0.5) = -12 before the clamp.
float DelayEngine::dopplerSemitonesFor (float velocity, float amount) noexcept
{
    const float x = velocity * amount + speedOfSound;
    // At or below 1, log2 would see a ratio near or past infinity or a non-positive value, so the
    // lowest shift is returned directly.
    if (x <= 1.0f)
        return -maxDopplerSemitones;
    return juce::jlimit (-maxDopplerSemitones, maxDopplerSemitones, 12.0f * std::log2 (speedOfSound / x));
}

void DelayEngine::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // Allocates the lines for this sample rate; everything below sized from the lines or the block
    // follows it.
    lines.allocate (processSpec.sampleRate);
    // A reported block size of 0 still leaves one-sample rows, so the scratch indexing stays
    // valid.
    maxBlockSize = (int) std::max (processSpec.maximumBlockSize, (juce::uint32) 1);
    // One row of maxBlockSize delays per object.
    delayScratch.assign ((size_t) numObjects * (size_t) maxBlockSize, 0.0f);
    // Five rows for writeBlock: feedback delays, old delays, reads, old reads and feedback states.
    feedbackScratch.assign (5 * (size_t) maxBlockSize, 0.0f);
    // Keeps the interpolation's neighbours inside the lines: reads clamp their delay to this.
    maxDelay = (float) (lines.size() - 2);
    feedbackState = 0.0f;
    taps.fill (ObjectTapState {});
    previousTapCount = 1.0f;
    tapCrossfade = 1.0f;
    filterBank.prepare (processSpec);
    // The shifters are created once; later prepares only prepare them again.
    if (pitchShifters.empty())
        pitchShifters = std::vector<PhaseVocoderPitchShifter> ((size_t) numObjects);
    for (auto& shifter : pitchShifters)
        shifter.prepare (processSpec);
}

void DelayEngine::release()
{
    lines.release();
    delayScratch = {};
    feedbackScratch = {};
    // With maxBlockSize 0, processBlock clamps every block to 0 samples and returns straight away.
    maxBlockSize = 0;
}

//==============================================================================
void DelayEngine::processBlock (const BlockControls& block, const ObjectControls* objects, float* const* outputs,
                                bool* active) noexcept
{
    // A block longer than prepare was told is cut to maxBlockSize, the rows' length.
    const int numSamples = std::min (block.numSamples, maxBlockSize);
    if (numSamples < 1)
        return;

    const float firstBase = block.baseDelay[0];
    // The base delay's lowest and highest value over the block, seeded with its first sample.
    const auto base = BlockExtremes::range (block.baseDelay, numSamples, { firstBase, firstBase });
    // Starts as an inverted range, so the first included range replaces it.
    BlockExtremes::Range all { maxDelay, 1.0f };
    std::array<bool, numObjects> steady {};
    std::array<int, numObjects> moving {};
    int numMoving = 0;
    const auto include = [&all] (BlockExtremes::Range r) {
        all = { std::min (all.lowest, r.lowest), std::max (all.highest, r.highest) };
    };
    // Steady objects get their delays here; moving ones only get their per-sample steps, turned
    // into delays together afterwards.
    for (int i = 0; i < numObjects; ++i)
    {
        float* delays = delayScratch.data() + (size_t) i * (size_t) maxBlockSize;
        // Without Doppler motion an object's delays follow the base delay.
        if (hasDopplerMotion (taps[(size_t) i]))
        {
            computeDriftSteps (i, numSamples, delays);
            moving[(size_t) numMoving++] = i;
            continue;
        }
        include (computeSteadyDelays (i, block.baseDelay, base, numSamples, delays));
        // Only a base delay that is constant over the whole block lets the object read one run of
        // consecutive samples.
        steady[(size_t) i] = base.lowest == base.highest;
    }
    // Replaces each moving object's steps with its delays, carrying its drift forward.
    accumulateDrifts (moving.data(), numMoving, block.baseDelay, numSamples);
    for (int j = 0; j < numMoving; ++j)
    {
        const float* delays = delayScratch.data() + (size_t) moving[(size_t) j] * (size_t) maxBlockSize;
        include (BlockExtremes::range (delays, numSamples, { delays[0], delays[0] }));
    }

    // A read at whole delay w touches the frames from w + 3 to w - 1 samples back; the block
    // writes up to numSamples frames ahead of the earliest read, into the oldest frames.
    const bool readsPrecedeLaterWrites = all.lowest >= 2.0f && all.highest <= (float) (lines.size() - numSamples - 4);
    if (! readsPrecedeLaterWrites)
    {
        // Some read would touch a frame this block writes, so write, read and feedback go sample
        // by sample instead.
        processBlockBySample (block, objects, outputs, active);
        return;
    }

    // Prefetching starts before the writes, using the delays just computed.
    prefetchReads (block, objects, numSamples);
    // All writes go first; the reads below then see the whole block in the lines.
    writeBlock (block, base);
    for (int i = 0; i < numObjects; ++i)
        readObjectBlock (i, delayScratch.data() + (size_t) i * (size_t) maxBlockSize, numSamples, objects[i],
                         steady[(size_t) i], outputs[i]);
    // Filtering runs on all objects' taps before metering and fading.
    filterBank.processObjectsBlock (outputs, numSamples);
    for (int i = 0; i < numObjects; ++i)
        active[i] = meterAndFade (i, outputs[i], numSamples);
}

BlockExtremes::Range DelayEngine::computeSteadyDelays (int object, const float* baseDelay,
                                                       BlockExtremes::Range baseRange, int numSamples,
                                                       float* delays) const noexcept
{
    const float drift = taps[(size_t) object].dopplerDrift;
    const float multiple = (float) (object + 1);
    const auto delayOf = [drift, multiple] (float base) { return tapDelayOf (drift, multiple, base); };
    for (int n = 0; n < numSamples; ++n)
        delays[n] = delayOf (baseDelay[n]);
    // Every rounding step is monotonic, so the extremes map to the extremes.
    return { delayOf (baseRange.lowest), delayOf (baseRange.highest) };
}

void DelayEngine::computeDriftSteps (int object, int numSamples, float* steps) const noexcept
{
    // What advanceDrift adds per sample; the steps do not depend on each other.
    const auto& s = taps[(size_t) object];
    // Steps run from the previous semitone value towards the current one, in 1 / numSamples
    // increments over the block.
    dopplerexp2::driftSteps (s.prevDopplerSemitones, s.dopplerSemitones - s.prevDopplerSemitones,
                             1.0f / (float) numSamples, numSamples, steps);
}

void DelayEngine::accumulateDrifts (const int* objects, int count, const float* baseDelay, int numSamples) noexcept
{
    // Each drift is a running sum that keeps advanceDrift's order of additions, so it waits on
    // its previous sample; four objects' sums side by side keep the adder busy meanwhile. Each
    // object's steps are replaced by its delays.
    constexpr int lanes = 4;
    int first = 0;
    // Full groups of four objects first; a remainder (for example 2 of 6) goes one by one below.
    for (; first + lanes <= count; first += lanes)
    {
        std::array<float*, lanes> row {};
        std::array<float, lanes> drift {}, multiple {};
        for (int lane = 0; lane < lanes; ++lane)
        {
            const int object = objects[first + lane];
            row[(size_t) lane] = delayScratch.data() + (size_t) object * (size_t) maxBlockSize;
            drift[(size_t) lane] = taps[(size_t) object].dopplerDrift;
            multiple[(size_t) lane] = (float) (object + 1);
        }
        for (int n = 0; n < numSamples; ++n)
            for (int lane = 0; lane < lanes; ++lane)
            {
                // The step is read before the same slot is overwritten with the delay.
                drift[(size_t) lane] += row[(size_t) lane][n];
                row[(size_t) lane][n] = tapDelayOf (drift[(size_t) lane], multiple[(size_t) lane], baseDelay[n]);
            }
        // Each group's final drifts are kept for the next block.
        for (int lane = 0; lane < lanes; ++lane)
            taps[(size_t) objects[first + lane]].dopplerDrift = drift[(size_t) lane];
    }
    for (; first < count; ++first)
    {
        const int object = objects[first];
        float* row = delayScratch.data() + (size_t) object * (size_t) maxBlockSize;
        const float multiple = (float) (object + 1);
        float drift = taps[(size_t) object].dopplerDrift;
        for (int n = 0; n < numSamples; ++n)
        {
            drift += row[n];
            row[n] = tapDelayOf (drift, multiple, baseDelay[n]);
        }
        taps[(size_t) object].dopplerDrift = drift;
    }
}

void DelayEngine::prefetchReads (const BlockControls& block, const ObjectControls* objects,
                                 int numSamples) const noexcept
{
    // Each tap reads a stretch of samples written seconds ago, one memory page per object and
    // block: too short for the hardware to start streaming it, so the reads would wait on
    // memory. Asked for before the writes, the samples arrive while the feedback path runs.
    const int firstWriteIndex = lines.getWriteIndex() + 1;
    const auto fetch = [&] (DelayLines::Plane plane, float firstDelay, float lastDelay) {
        // Reads go back to the clamped delay plus 3 frames, the interpolation's oldest neighbour.
        const int from = firstWriteIndex - (int) std::clamp (firstDelay, 1.0f, maxDelay) - 3;
        const int to = firstWriteIndex + numSamples - (int) std::clamp (lastDelay, 1.0f, maxDelay) + 2;
        // The span is clamped to 0 when it comes out negative, and to 2 x numSamples + 8 frames
        // when it is larger.
        lines.prefetch (plane, from, std::clamp (to - from, 0, 2 * numSamples + 8));
    };
    for (int i = 0; i < numObjects; ++i)
    {
        const float* delays = delayScratch.data() + (size_t) i * (size_t) maxBlockSize;
        // Each object's reads span from its first sample's delay to its last's, in the plane its
        // input channel selects.
        fetch (planeFor (objects[i].inputChannel), delays[0], delays[numSamples - 1]);
    }
    const int last = numSamples - 1;
    // The feedback tap reads the sum plane at tap count x base delay, the same delays writeBlock
    // uses.
    fetch (DelayLines::Plane::sum, block.tapCount[0] * block.baseDelay[0],
           block.tapCount[last] * block.baseDelay[last]);
}

void DelayEngine::writeBlock (const BlockControls& block, BlockExtremes::Range baseRange) noexcept
{
    const int numSamples = block.numSamples;
    float* delays = feedbackScratch.data();
    float* oldDelays = delays + maxBlockSize;
    float* reads = oldDelays + maxBlockSize;
    float* oldReads = reads + maxBlockSize;
    float* states = oldReads + maxBlockSize;

    // The feedback tap's delay per sample is the tap count times the base delay.
    for (int n = 0; n < numSamples; ++n)
        delays[n] = block.tapCount[n] * block.baseDelay[n];
    const float first = delays[0];
    auto range = BlockExtremes::range (delays, numSamples, { first, first });
    // A constant feedback delay lets the tap read one run of consecutive samples.
    const bool steady = range.lowest == range.highest;
    const bool crossfading = tapCrossfade < 1.0f;
    // While a tap-count change is crossfading, the reads at the previous count must also fit the
    // check below.
    if (crossfading)
        range = { std::min (range.lowest, previousTapCount * baseRange.lowest),
                  std::max (range.highest, previousTapCount * baseRange.highest) };

    // The feedback tap of sample n reads up to n + 3 frames back; reads that stay clear of
    // every frame this block writes can all go first, in the tap reads' vectorised loops.
    if (range.lowest < (float) (numSamples + 3) || range.highest > (float) (lines.size() - numSamples - 4))
    {
        // Here each sample writes and then reads its feedback tap, so a read can see the sample
        // just written.
        for (int n = 0; n < numSamples; ++n)
        {
            write (block.inputL[n], block.inputR[n], block.inputGain[n], block.feedback[n]);
            processFeedbackSample (block.tapCount[n], block.baseDelay[n], block.feedback[n]);
        }
        return;
    }

    const int firstWriteIndex = lines.getWriteIndex() + 1;
    // All feedback reads come before the writes, which the range check allows.
    readTapBlock<leftAndRight> (delays, numSamples, firstWriteIndex, steady, reads);
    if (crossfading)
    {
        // The same reads at the previous tap count, blended towards the new reads.
        for (int n = 0; n < numSamples; ++n)
            oldDelays[n] = previousTapCount * block.baseDelay[n];
        readTapBlock<leftAndRight> (oldDelays, numSamples, firstWriteIndex, baseRange.lowest == baseRange.highest,
                                    oldReads);
        // The crossfade advances one step per sample and stops at 1; samples after that keep the
        // new reads.
        for (int n = 0; n < numSamples && tapCrossfade < 1.0f; ++n)
        {
            reads[n] = oldReads[n] + tapCrossfade * (reads[n] - oldReads[n]);
            tapCrossfade = std::min (tapCrossfade + tapCrossfadeStep, 1.0f);
        }
    }

    // The recursion alone runs sample by sample: the feedback state each write starts from.
    float state = feedbackState;
    for (int n = 0; n < numSamples; ++n)
    {
        // states[n] holds the state before sample n's update, the value its write uses.
        states[n] = state;
        float y = filterBank.processFeedback (reads[n]);
        // Boosts the filtered tap by feedback squared x 0.2, so at feedback 1 the tap grows by 20
        // %.
        y += y * block.feedback[n] * block.feedback[n] * 0.2f;
        // One-pole smoothing: the state moves 30 % of the way to the soft-clipped tap each sample.
        state += 0.3f * (softClip (y) - state);
    }
    feedbackState = state;

    // The reads are consumed by the loop above, so their rows are reused as the left and right
    // write buffers.
    float* left = reads;
    float* right = oldReads;
    clippedWrites (block, states, left, right);
    // The lines take the whole block in one call, which advances the write index by numSamples.
    lines.writeBlock (left, right, numSamples);
}

void DelayEngine::clippedWrites (const BlockControls& block, const float* states, float* left, float* right) noexcept
{
    // What write() stores, four samples at a time where the target has vectors.
    int n = 0;
#if defined(__SSE2__)
    // Both inputs are mixed with the feedback, scaled by 0.98 and soft-clipped, as the scalar tail
    // below does.
    const __m128 scale = _mm_set1_ps (0.98f);
    const auto stored = [scale] (__m128 f, __m128 gain, __m128 x) {
        return softClip (_mm_mul_ps (scale, _mm_add_ps (f, _mm_mul_ps (gain, x))));
    };
    // Unaligned loads, so the block's arrays need no alignment.
    for (; n + 4 <= block.numSamples; n += 4)
    {
        const __m128 f = _mm_mul_ps (_mm_loadu_ps (states + n), _mm_loadu_ps (block.feedback + n));
        const __m128 gain = _mm_loadu_ps (block.inputGain + n);
        _mm_storeu_ps (left + n, stored (f, gain, _mm_loadu_ps (block.inputL + n)));
        _mm_storeu_ps (right + n, stored (f, gain, _mm_loadu_ps (block.inputR + n)));
    }
#endif
    // The last numSamples % 4 samples, or all of them without SSE2.
    for (; n < block.numSamples; ++n)
    {
        const float f = states[n] * block.feedback[n];
        left[n] = softClip (0.98f * (f + block.inputGain[n] * block.inputL[n]));
        right[n] = softClip (0.98f * (f + block.inputGain[n] * block.inputR[n]));
    }
}

template <int channel>
void DelayEngine::readTapBlock (const float* delays, int numSamples, int firstWriteIndex, bool steady,
                                float* out) noexcept
{
    // count never exceeds readChunk, so each call indexes the per-read arrays only up to
    // readChunk.
    for (int start = 0; start < numSamples; start += readChunk)
        readTaps<channel> (delays, start, std::min (readChunk, numSamples - start), firstWriteIndex, steady,
                           out + start);
}

template <int channel>
void DelayEngine::readTaps (const float* delays, int start, int count, int firstWriteIndex, bool steady,
                            float* out) noexcept
{
    // Both channels' tap reads the sum plane and is halved.
    constexpr float scale = channel == leftAndRight ? 0.5f : 1.0f;
    const int m = lines.mask();
    const float* samples = lines.plane (planeFor (channel));

    // A steady delay (a still object at a settled time) reads consecutive samples at one
    // fraction: one run of count + 3 samples holds every neighbour, straight from the plane
    // unless it wraps.
    const float first = delays[start];
    if (steady)
    {
        // The first read's position fixes all the others: each later sample's write index is one
        // higher, so k rises by one and u stays the same.
        const auto [k, u] = positionFor (first, firstWriteIndex + start);
        const int from = (k - 1) & m;
        const int length = count + 3;
        const float* r = samples + from;
        // A run past the plane's end is copied, wrapping, into tapRun, so that interpolateRun sees
        // it contiguous.
        if (from + length > lines.size())
        {
            for (int t = 0; t < length; ++t)
                tapRun[(size_t) t] = samples[(from + t) & m];
            r = tapRun.data();
        }
        interpolateRun (r, count, u, scale, out);
        return;
    }

    // Gliding delays first try reads from one contiguous stretch; when that stretch would wrap,
    // the gather loop below is used.
    if (readGlidingTaps (samples, delays, start, count, firstWriteIndex, scale, out))
        return;

    // Positions and the four neighbours of each read, gathered from the plane.
    for (int j = 0; j < count; ++j)
    {
        const int n = start + j;
        const auto [k, u] = positionFor (delays[n], firstWriteIndex + n);
        tapU[(size_t) j] = u;
        // Each index is wrapped with the plane's mask, so no read leaves the plane.
        tapM1[(size_t) j] = samples[(k - 1) & m];
        tap0[(size_t) j] = samples[k & m];
        tap1[(size_t) j] = samples[(k + 1) & m];
        tap2[(size_t) j] = samples[(k + 2) & m];
    }

    // The interpolation, in a loop the compiler vectorises.
    for (int j = 0; j < count; ++j)
        out[j] = scale *
            catmullRom (tapM1[(size_t) j], tap0[(size_t) j], tap1[(size_t) j], tap2[(size_t) j], tapU[(size_t) j]);
}

bool DelayEngine::readGlidingTaps (const float* samples, const float* delays, int start, int count, int firstWriteIndex,
                                   float scale, float* out) noexcept
{
    using namespace genericvectors;

    // positionFor, four reads at a time: the first neighbour's index and the weight. A NaN
    // delay reads as 1 sample.
    const Floats one { 1.0f, 1.0f, 1.0f, 1.0f };
    const Floats top { maxDelay, maxDelay, maxDelay, maxDelay };
    // Reads in groups of four go through vectors; the remaining count % 4 use positionFor.
    const int vectorCount = count & ~3;
    int j = 0;
    for (Ints writeIndex = Ints { 0, 1, 2, 3 } + (firstWriteIndex + start); j < vectorCount; j += 4, writeIndex += 4)
    {
        Floats d = load<Floats> (delays + start + j);
        // A NaN fails both comparisons and is replaced by the bound each time.
        d = select (d >= one, d, one);
        d = select (d <= top, d, top);
        const Ints whole = __builtin_convertvector(d, Ints);
        const Floats fraction = d - __builtin_convertvector(whole, Floats);
        const Ints hasFraction = fraction > 0.0f; // all ones where true, that is -1
        // Example at write index 100: delay 5.25 gives whole 5, fraction 0.25 and first neighbour
        // 100 - 5 - 2 - 1 = 92 with weight 0.75; delay 5.0 gives 93 and weight 0.
        store (tapFirst.data() + j, writeIndex - whole - 2 + hasFraction);
        // The cast reinterprets bits: the mask keeps 1 - fraction where there is a fraction and
        // leaves 0.0f elsewhere.
        store (tapU.data() + j, (Floats) ((Ints) (1.0f - fraction) & hasFraction));
    }
    for (; j < count; ++j)
    {
        const auto [k, u] = positionFor (delays[start + j], firstWriteIndex + start + j);
        // Same first-neighbour index as the vector lanes: one before positionFor's k.
        tapFirst[(size_t) j] = k - 1;
        tapU[(size_t) j] = u;
    }

    int lowest = tapFirst[0], highest = tapFirst[0];
    for (j = 1; j < count; ++j)
    {
        lowest = std::min (lowest, tapFirst[(size_t) j]);
        highest = std::max (highest, tapFirst[(size_t) j]);
    }
    // All reads lie within [lowest, highest + 3], the range one stretch of the plane must hold.
    const int from = lowest & lines.mask();
    // A stretch that would run past the plane's end returns false, and the caller gathers with
    // wrapped indices.
    if ((std::int64_t) from + (std::int64_t) highest - (std::int64_t) lowest + 4 > (std::int64_t) lines.size())
        return false;

    // Unaligned loads of four neighbours, turned into four vectors of one neighbour each.
    const float* run = samples + from;
    // Maps an unwrapped first-neighbour index to its place in the stretch that starts at from.
    const auto at = [run, lowest] (int first) { return run + (first - lowest); };
    for (j = 0; j < vectorCount; j += 4)
    {
        Floats xm1 = load<Floats> (at (tapFirst[(size_t) j]));
        Floats x0 = load<Floats> (at (tapFirst[(size_t) j + 1]));
        Floats x1 = load<Floats> (at (tapFirst[(size_t) j + 2]));
        Floats x2 = load<Floats> (at (tapFirst[(size_t) j + 3]));
        // Before the transpose each vector holds one read's four neighbours; after it each holds
        // one neighbour of four reads.
        transpose (xm1, x0, x1, x2);
        store (out + j, scale * catmullRom (xm1, x0, x1, x2, load<Floats> (tapU.data() + j)));
    }
    for (; j < count; ++j)
    {
        const float* r = at (tapFirst[(size_t) j]);
        out[j] = scale * catmullRom (r[0], r[1], r[2], r[3], tapU[(size_t) j]);
    }
    return true;
}

void DelayEngine::readObjectBlock (int object, const float* delays, int numSamples, const ObjectControls& controls,
                                   bool steady, float* out) noexcept
{
    // The write index as it stood after the block's first write.
    const int firstWriteIndex = lines.getWriteIndex() - numSamples + 1;
    if (controls.inputChannel == leftOnly)
        readTapBlock<leftOnly> (delays, numSamples, firstWriteIndex, steady, out);
    else if (controls.inputChannel == rightOnly)
        readTapBlock<rightOnly> (delays, numSamples, firstWriteIndex, steady, out);
    else
        readTapBlock<leftAndRight> (delays, numSamples, firstWriteIndex, steady, out);

    // Pitch shifting works in place on the tap before the filter bank sees it.
    pitchShifters[(size_t) object].processBlock (out, numSamples, controls.pitchSemitones);
}

bool DelayEngine::meterAndFade (int object, float* out, int numSamples) noexcept
{
    auto& s = taps[(size_t) object];
    // The peak is taken before the fade, so it tracks the tap's level.
    s.peak = BlockExtremes::peakMagnitude (out, numSamples, s.peak);

    // A settled fade (the common case) sits at its target, 0 or 1: an enabled object's samples
    // stay as they are, and a disabled object's are silence (which no mixer reads).
    if (s.fade == s.fadeTarget)
    {
        if (s.fade == 0.0f)
            std::fill_n (out, numSamples, 0.0f);
        return s.fade > 0.0f;
    }

    // A fade in progress advances one step per sample; the object counts as active if any sample's
    // gain is above 0.
    bool audible = false;
    for (int n = 0; n < numSamples; ++n)
    {
        const float fade = stepFade (object);
        out[n] *= fade;
        audible = audible || fade > 0.0f;
    }
    return audible;
}

void DelayEngine::processBlockBySample (const BlockControls& block, const ObjectControls* objects,
                                        float* const* outputs, bool* active) noexcept
{
    // Each object's flag is set once any of its samples has a gain above 0.
    std::fill_n (active, numObjects, false);
    for (int n = 0; n < block.numSamples; ++n)
    {
        // The write goes first, so each object's read at this sample can see it.
        write (block.inputL[n], block.inputR[n], block.inputGain[n], block.feedback[n]);
        for (int i = 0; i < numObjects; ++i)
        {
            const float fade = stepFade (i);
            // The delays were computed in processBlock before it chose this path.
            const float delay = delayScratch[(size_t) i * (size_t) maxBlockSize + (size_t) n];
            const float y = objectSampleAt (i, delay, objects[i].inputChannel, objects[i].pitchSemitones);
            outputs[i][n] = fade * y;
            active[i] = active[i] || fade > 0.0f;
        }
        // The feedback tap is read after the write, then stored for the next sample's write.
        processFeedbackSample (block.tapCount[n], block.baseDelay[n], block.feedback[n]);
    }
}

void DelayEngine::clearForSoftReset (const std::array<Position, numObjects>& referencePositions) noexcept
{
    lines.clear();
    feedbackState = 0.0f;
    filterBank.resetState();
    resetPitchShifters();

    // Previous positions start at the reference positions, so the next updateDoppler sees no jump
    // and no motion.
    for (size_t i = 0; i < taps.size(); ++i)
    {
        auto& s = taps[i];
        s.prevAzimuth = referencePositions[i].azimuth;
        s.prevElevation = referencePositions[i].elevation;
        s.prevDistance = referencePositions[i].distance;
        s.moved = false;
        s.velocity = 0.0f;
        s.targetSemitones = s.semitoneStage1 = s.dopplerSemitones = s.prevDopplerSemitones = 0.0f;
        s.dopplerDrift = 0.0f;
    }
}

void DelayEngine::clearDopplerDrift() noexcept
{
    for (auto& s : taps)
        s.dopplerDrift = 0.0f;
}

void DelayEngine::resetPitchShifters() noexcept
{
    for (auto& shifter : pitchShifters)
        shifter.reset();
}

// Only the most recent numSamples written frames are repaired in the lines.
void DelayEngine::clearNonFinite (int numSamples) noexcept
{
    lines.repairRecent (numSamples);
    if (! FiniteSignal::isFinite (feedbackState))
        feedbackState = 0.0f;
    filterBank.clearNonFinite();
    for (auto& shifter : pitchShifters)
        shifter.clearNonFinite (numSamples);
}

void DelayEngine::snapFadesToTargets() noexcept
{
    for (auto& s : taps)
        s.fade = s.fadeTarget;
}

bool DelayEngine::isAudible (int object) const noexcept
{
    const auto& s = taps[(size_t) object];
    // A fade still on its way down to 0 counts as audible.
    return s.fadeTarget > 0.0f || s.fade > 0.0f;
}

void DelayEngine::updateDoppler (int object, float azimuth, float elevation, float distance, float amount,
                                 double blockSeconds) noexcept
{
    auto& s = taps[(size_t) object];
    constexpr float minAmount = 0.001f;
    constexpr float moveThreshold = 1.0e-5f;

    // Below the threshold the drift is dropped at once, so the tap returns to its undrifted delay.
    if (amount < minAmount)
        s.dopplerDrift = 0.0f;

    // The kept and the taken part, each rounded on its own: 0.65 and 0.35 at the reference block.
    velocityGlide.update (velocityGlideMs, blockSeconds);
    const float velocityKept = velocityGlide.kept();
    const float velocityStep = velocityGlide.step();

    // Movement on any axis above 1e-5 counts as motion.
    s.moved = std::abs (azimuth - s.prevAzimuth) > moveThreshold ||
        std::abs (elevation - s.prevElevation) > moveThreshold || std::abs (distance - s.prevDistance) > moveThreshold;

    // No amount or no elapsed time clears the target and the velocity.
    if (amount <= minAmount || blockSeconds <= 0.0)
    {
        s.targetSemitones = 0.0f;
        s.velocity = 0.0f;
    }
    else if (s.moved)
    {
        // Distance to a listening point 2.5 m off the centre, so that circling the centre
        // still has a radial component. Distances are read as 10 x the normalised value in metres.
        const auto range = [] (float az, float el, float d) {
            const float r = 10.0f * d;
            const float x = r * std::cos (el) * std::cos (az);
            const float y = r * std::cos (el) * std::sin (az) - 2.5f;
            const float z = r * std::sin (el);
            return std::sqrt (x * x + y * y + z * z);
        };
        // Radial speed in metres per second: the change of distance over the block's length.
        const float v =
            (range (azimuth, elevation, distance) - range (s.prevAzimuth, s.prevElevation, s.prevDistance)) /
            (float) blockSeconds;
        // The new speed is clamped to ±50 and blended into the smoothed velocity.
        s.velocity = velocityKept * s.velocity + velocityStep * juce::jlimit (-50.0f, 50.0f, v);
        s.targetSemitones = dopplerSemitonesFor (s.velocity, amount);
    }
    else
    {
        // Without motion the velocity decays each block; under 1e-6 it snaps to 0 with the target.
        s.velocity *= velocityKept;
        if (std::abs (s.velocity) < 1.0e-6f)
        {
            s.velocity = 0.0f;
            s.targetSemitones = 0.0f;
        }
        else
            s.targetSemitones = dopplerSemitonesFor (s.velocity, amount);
    }

    s.prevAzimuth = azimuth;
    s.prevElevation = elevation;
    s.prevDistance = distance;

    // The block's starting value is kept, so computeDriftSteps can ramp from it.
    s.prevDopplerSemitones = s.dopplerSemitones;
    semitoneGlide.update (semitoneGlideMs, blockSeconds);
    const float semitoneStep = semitoneGlide.step();
    // Two one-pole stages in series: the first follows the target and the second follows the
    // first, which softens the glide's start.
    s.semitoneStage1 += semitoneStep * (s.targetSemitones - s.semitoneStage1);
    s.dopplerSemitones += semitoneStep * (s.semitoneStage1 - s.dopplerSemitones);
}

void DelayEngine::parkDoppler (int object) noexcept
{
    auto& s = taps[(size_t) object];
    s.targetSemitones = 0.0f;
    // Unlike clearDopplerDrift, this also sets the pitch target to 0, but the glide stages keep
    // their values.
    s.dopplerDrift = 0.0f;
}

void DelayEngine::resetPeaks() noexcept
{
    for (auto& s : taps)
        s.peak = 0.0f;
}

void DelayEngine::publishPeaks (std::array<std::atomic<float>, numObjects>& peakLevels) const noexcept
{
    for (size_t i = 0; i < taps.size(); ++i)
        peakLevels[i].store (taps[i].peak, std::memory_order_relaxed);
}
