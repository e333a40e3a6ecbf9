#pragma once

#include "dsp/BlockExtremes.h"
#include "engine/DelayLines.h"
#include "engine/DopplerExp2.h"
#include "engine/FilterBank.h"
#include "engine/ObjectTapState.h"
#include "engine/PhaseVocoderPitchShifter.h"
#include "engine/SmoothedValues.h"
#include "engine/SoftClip.h"
#include "vocabulary/ParameterIds.h"

#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

// The shared stereo delay lines with their twelve object taps and the feedback tap: the
// clipped write, the Catmull-Rom tap reads with Doppler drift, the per-object pitch shifters,
// the enable fades, the per-block Doppler model, the regenerating feedback path and the tap
// meters.
class DelayEngine
{
public:
    // Every tap passes its object's pitch shifter, which delays it by this many samples.
    static constexpr int pitchShifterDelaySamples = PhaseVocoderPitchShifter::dryLatency;
    // What an object's sample adds to its tap delay, pitch shifter included: one sample more
    // than the shifter, taken from the line, so that the wet path lags as much as the dry path
    // and every echo lands exactly on its multiple of the base delay after latency compensation.
    static constexpr int tapLatencySamples = pitchShifterDelaySamples + 1;

    static constexpr int numObjects = ParamIDs::numObjects;
    static constexpr float fadeStep = 1.0f / 64.0f;
    static constexpr float tapCrossfadeStep = 1.0f / 1024.0f;
    static constexpr float fallbackTempoSyncMs = 500.0f;
    static constexpr float speedOfSound = 343.0f; // m/s
    static constexpr float maxDopplerSemitones = 12.0f;
    // Time constants of the Doppler glides (SmoothedValues): the radial velocity keeps 65 % of
    // its value per 512 samples at 48 kHz (24.8 ms), and each of the two semitone stages covers
    // 15 % of its way (65.6 ms).
    static inline const double velocityGlideMs = SmoothedValues::timeConstantMs (0.35);
    static inline const double semitoneGlideMs = SmoothedValues::timeConstantMs (0.15);

    enum InputChannel
    {
        leftAndRight = 0,
        leftOnly = 1,
        rightOnly = 2
    };

    struct DelaySettings
    {
        bool tempoSync = false;
        float noteDivision = 4.0f; // sixteenth notes; the fraction is dropped
        int syncMode = 0;          // 0 straight, 1 dotted, 2 triplet
        float delayTimeMs = 500.0f;
    };

    // Base delay in ms. Tempo-synced delays need the host tempo; without one they use 500 ms.
    static float baseDelayMs (const DelaySettings& settings, std::optional<double> hostBpm) noexcept;

    // For floats, or for vectors of them lane by lane with the same roundings.
    template <typename Value>
    static Value catmullRom (Value xm1, Value x0, Value x1, Value x2, Value u) noexcept
    {
        return x0 +
            0.5f * u *
            ((x1 - xm1) + u * ((2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2) + u * (3.0f * (x0 - x1) + x2 - xm1)));
    }

    // Semitones for a radial velocity (m/s, positive = receding) scaled by the Doppler amount.
    static float dopplerSemitonesFor (float velocity, float amount) noexcept;

    //==============================================================================
    // Lines for the prepared sample rate, all state cleared.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void release();
    bool isPrepared() const noexcept { return ! lines.isEmpty(); }
    int lineSize() const noexcept { return lines.size(); }

    // Soft reset: silent lines, no feedback memory, filter memories cleared, no Doppler motion;
    // each object's Doppler reference moves to the given position (radians, distance 0..1).
    struct Position
    {
        float azimuth = 0.0f, elevation = 0.0f, distance = 0.5f;
    };
    void clearForSoftReset (const std::array<Position, numObjects>& referencePositions) noexcept;
    void clearDopplerDrift() noexcept;
    // Silences the pitch shifters' memories (prepare, soft reset, transport start or jump).
    void resetPitchShifters() noexcept;

    // Once per block, after the block's numSamples samples: clears every non-finite value the
    // block left in the lines, the feedback state, the filters and the pitch shifters (an
    // overflowing input or a filter that blew up), so the engine recovers by itself.
    void clearNonFinite (int numSamples) noexcept;

    //==============================================================================
    // One block at once: what the per-sample calls below do, in the same arithmetic. Each
    // pointer holds numSamples values (numSamples at most the prepared block size).
    struct BlockControls
    {
        const float* inputL = nullptr;
        const float* inputR = nullptr;
        const float* inputGain = nullptr;
        const float* feedback = nullptr;
        const float* baseDelay = nullptr; // samples
        const float* tapCount = nullptr;
        int numSamples = 0;
    };
    // Read once per block.
    struct ObjectControls
    {
        int inputChannel = leftAndRight;
        float pitchSemitones = 0.0f;
    };

    // Writes the block and runs the feedback path, then each object's tap for the whole block:
    // outputs[i] receives object i's faded tap output, and active[i] whether its fade was above
    // 0 at any sample. The reads of a sample never reach what later samples write (the lines
    // keep 24 s), so they can follow the block's writes; a read within two samples of the
    // write position, or at the far end of the lines, runs the block sample by sample instead.
    void processBlock (const BlockControls& block, const ObjectControls* objects, float* const* outputs,
                       bool* active) noexcept;

    //==============================================================================
    // Per sample, in this order: write, then per object stepFade and readObjectSample, then
    // processFeedbackSample.
    void write (float xL, float xR, float inputGain, float feedback) noexcept
    {
        const float f = feedbackState * feedback;
        lines.write (softClip (0.98f * (f + inputGain * xL)), softClip (0.98f * (f + inputGain * xR)));
    }

    float stepFade (int object) noexcept
    {
        auto& s = taps[(size_t) object];
        s.fade += std::clamp (s.fadeTarget - s.fade, -fadeStep, fadeStep);
        return s.fade;
    }

    // Object i's tap, transposed by pitchSemitones and filtered, tapLatencySamples late;
    // blockFraction is n / N.
    float readObjectSample (int object, float baseDelay, float blockFraction, int inputChannel,
                            float pitchSemitones) noexcept
    {
        advanceDrift (object, blockFraction);
        return objectSampleAt (object, tapDelay (object, baseDelay), inputChannel, pitchSemitones);
    }

    // The raw tap of object i at (i + 1) x baseDelay samples plus its Doppler drift, which
    // this advances by one sample, plus extraDelay samples.
    float readTapSample (int object, float baseDelay, float blockFraction, int inputChannel,
                         float extraDelay = 0.0f) noexcept
    {
        advanceDrift (object, blockFraction);
        return readTap (taps[(size_t) object].dopplerDrift + (float) (object + 1) * baseDelay + extraDelay,
                        inputChannel);
    }

    void processFeedbackSample (float tapCount, float baseDelay, float feedback) noexcept
    {
        float y = readSum (tapCount * baseDelay) * 0.5f;
        if (tapCrossfade < 1.0f)
        {
            const float old = readSum (previousTapCount * baseDelay) * 0.5f;
            y = old + tapCrossfade * (y - old);
            tapCrossfade = std::min (tapCrossfade + tapCrossfadeStep, 1.0f);
        }
        y = filterBank.processFeedback (y);
        y += y * feedback * feedback * 0.2f;
        feedbackState += 0.3f * (softClip (y) - feedbackState);
    }

    //==============================================================================
    // Per block.
    void setFadeTarget (int object, bool enabled) noexcept { taps[(size_t) object].fadeTarget = enabled ? 1.0f : 0.0f; }
    void snapFadesToTargets() noexcept;
    bool isAudible (int object) const noexcept;

    // Doppler update of an enabled or fading object at its effective position (radians,
    // distance 0..1) with its dopplerAmount, over a block of blockSeconds.
    void updateDoppler (int object, float azimuth, float elevation, float distance, float amount,
                        double blockSeconds) noexcept;
    // A disabled, fully faded object: no Doppler target and no drift.
    void parkDoppler (int object) noexcept;

    // The feedback tap moves from the previous tap count to the new one over 1024 samples.
    void startTapCrossfade (float previousCount) noexcept
    {
        previousTapCount = previousCount;
        tapCrossfade = 0.0f;
    }
    void completeTapCrossfade() noexcept { tapCrossfade = 1.0f; }
    float getTapCrossfade() const noexcept { return tapCrossfade; }

    void resetPeaks() noexcept;
    void publishPeaks (std::array<std::atomic<float>, numObjects>& peakLevels) const noexcept;

    ObjectTapState& tap (int object) noexcept { return taps[(size_t) object]; }
    const ObjectTapState& tap (int object) const noexcept { return taps[(size_t) object]; }
    FilterBank& filters() noexcept { return filterBank; }
    const FilterBank& filters() const noexcept { return filterBank; }
    const PhaseVocoderPitchShifter& pitchShifter (int object) const noexcept { return pitchShifters[(size_t) object]; }
    float getFeedbackState() const noexcept { return feedbackState; }

private:
    // What the tap read adds to the object's delay, so that with the shifter's delay it makes
    // tapLatencySamples.
    static constexpr float extraTapDelay = (float) (tapLatencySamples - pitchShifterDelaySamples);
    // Samples per pass of the block-wise tap read: its scratch stays in the first-level cache.
    static constexpr int readChunk = 256;

    struct ReadPosition
    {
        int k;
        float u;
    };

    // Whether object i's Doppler ratio moves its drift this block (a still object has none).
    bool hasDopplerMotion (const ObjectTapState& s) const noexcept
    {
        return s.dopplerSemitones != 0.0f || s.prevDopplerSemitones != 0.0f;
    }

    void advanceDrift (int object, float blockFraction) noexcept
    {
        auto& s = taps[(size_t) object];
        if (hasDopplerMotion (s))
        {
            const float semitones =
                s.prevDopplerSemitones + (s.dopplerSemitones - s.prevDopplerSemitones) * blockFraction;
            s.dopplerDrift += 1.0f - dopplerexp2::exp2 (semitones * (1.0f / 12.0f));
        }
    }

    // The read delay of a tap at `multiple` times the base delay with the given drift.
    static float tapDelayOf (float drift, float multiple, float baseDelay) noexcept
    {
        return drift + multiple * baseDelay + extraTapDelay;
    }

    float tapDelay (int object, float baseDelay) const noexcept
    {
        return tapDelayOf (taps[(size_t) object].dopplerDrift, (float) (object + 1), baseDelay);
    }

    // One object's sample through its tap read at the given delay, its shifter and its filters.
    float objectSampleAt (int object, float delay, int inputChannel, float pitchSemitones) noexcept
    {
        const float y = readTap (delay, inputChannel);
        const float shifted = pitchShifters[(size_t) object].processSample (y, pitchSemitones);
        const float out = filterBank.processObject (object, shifted);
        auto& s = taps[(size_t) object];
        s.peak = std::max (s.peak, std::abs (out));
        return out;
    }

    // Object i's read delays for a block without Doppler motion; returns their range. baseRange
    // is the range of baseDelay.
    BlockExtremes::Range computeSteadyDelays (int object, const float* baseDelay, BlockExtremes::Range baseRange,
                                              int numSamples, float* delays) const noexcept;
    // Object i's drift steps for a block with Doppler motion, one per sample.
    void computeDriftSteps (int object, int numSamples, float* steps) const noexcept;
    // The listed objects' steps in their delay scratch become their read delays, each drift
    // advanced by the block.
    void accumulateDrifts (const int* objects, int count, const float* baseDelay, int numSamples) noexcept;
    // Asks for the samples that the block's tap and feedback reads will touch.
    void prefetchReads (const BlockControls& block, const ObjectControls* objects, int numSamples) const noexcept;
    // The block's writes with the feedback path; baseRange is the range of the base delays.
    void writeBlock (const BlockControls& block, BlockExtremes::Range baseRange) noexcept;
    // Object i's tap for a block whose writes are done: reads and pitch shifter. steady: every
    // delay of the block is the same.
    void readObjectBlock (int object, const float* delays, int numSamples, const ObjectControls& controls, bool steady,
                          float* out) noexcept;
    // Object i's filtered block: the meter, then the enable fade; returns whether it was audible.
    bool meterAndFade (int object, float* out, int numSamples) noexcept;
    // The clipped frames write() would store, given the feedback state before each sample.
    void clippedWrites (const BlockControls& block, const float* states, float* left, float* right) noexcept;
    // The interpolated tap reads of the block's numSamples samples, in chunks.
    template <int channel>
    void readTapBlock (const float* delays, int numSamples, int firstWriteIndex, bool steady, float* out) noexcept;
    // The interpolated tap reads of samples [start, start + count) of the block.
    template <int channel>
    void readTaps (const float* delays, int start, int count, int firstWriteIndex, bool steady, float* out) noexcept;
    // readTaps for changing delays whose reads do not wrap the ring: each read's four
    // neighbours in one load. Returns false, having written nothing, where they would wrap.
    bool readGlidingTaps (const float* samples, const float* delays, int start, int count, int firstWriteIndex,
                          float scale, float* out) noexcept;
    // The block sample by sample, for reads that a later write of the same block could reach.
    void processBlockBySample (const BlockControls& block, const ObjectControls* objects, float* const* outputs,
                               bool* active) noexcept;

    // Integer and fractional parts kept apart: as one float, a position near the end of a
    // 2^21-sample line would keep only a quarter-sample resolution.
    // writeIndex is the lines' write index just after the write of the sample that reads.
    ReadPosition positionFor (float delay, int writeIndex) const noexcept
    {
        delay = std::clamp (delay, 1.0f, maxDelay);
        const int whole = (int) delay;
        const float fraction = delay - (float) whole;
        const int k = writeIndex - whole - 1;
        return fraction > 0.0f ? ReadPosition { k - 1, 1.0f - fraction } : ReadPosition { k, 0.0f };
    }

    // The plane a tap with the given input channel reads.
    static constexpr DelayLines::Plane planeFor (int inputChannel) noexcept
    {
        return inputChannel == leftOnly ? DelayLines::Plane::left
            : inputChannel == rightOnly ? DelayLines::Plane::right
                                        : DelayLines::Plane::sum;
    }

    float readTap (float delay, int inputChannel) const noexcept
    {
        const float y = readPlane (planeFor (inputChannel), delay);
        return inputChannel == leftOnly || inputChannel == rightOnly ? y : 0.5f * y;
    }

    // Interpolated sum of both lines (not halved).
    float readSum (float delay) const noexcept { return readPlane (DelayLines::Plane::sum, delay); }

    float readPlane (DelayLines::Plane plane, float delay) const noexcept
    {
        const auto [k, u] = positionFor (delay, lines.getWriteIndex());
        const int m = lines.mask();
        const float* samples = lines.plane (plane);
        return catmullRom (samples[(k - 1) & m], samples[k & m], samples[(k + 1) & m], samples[(k + 2) & m], u);
    }

    DelayLines lines;
    FilterBank filterBank;
    // Each object's read delays for the prepared block size, then the tap samples of one chunk.
    std::vector<float> delayScratch;
    // The feedback tap's delays and reads (new and old tap), and the state before each sample.
    std::vector<float> feedbackScratch;
    int maxBlockSize = 0;
    std::array<float, readChunk> tapM1 {}, tap0 {}, tap1 {}, tap2 {}, tapU {};
    std::array<int, readChunk> tapFirst {}; // index of each read's first neighbour, unmasked
    std::array<float, readChunk + 3> tapRun {};
    // On the heap, made at the first preparation: twelve shifters hold about 1.3 MB of frames
    // and rings.
    std::vector<PhaseVocoderPitchShifter> pitchShifters;
    std::array<ObjectTapState, numObjects> taps {};
    float feedbackState = 0.0f;
    float maxDelay = 1.0f; // line size - 2
    float previousTapCount = 1.0f;
    float tapCrossfade = 1.0f;
    SmoothedValues::GlideSteps velocityGlide, semitoneGlide;
};
