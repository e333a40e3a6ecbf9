#pragma once

#include "engine/RealFFT.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

// Transposes one signal, sample by sample, with a phase vocoder: 2048-point Hann frames every
// 512 samples (75 % overlap) are analysed, and each spectral peak's region (the bins nearer to
// it than to any other peak) is moved rigidly to the peak's transposed bin, its bins
// phase-locked to the peak. Moving regions rather than scaling every bin index keeps the
// window's main-lobe shape and phase pattern, without which a transposed tone loses level or
// cancels itself. A transient (spectral flux above twice its median over 16 frames and above
// 0.1 % of the frame's summed magnitudes) resets the phases for that frame and the next. The
// frames are overlap-added.
//
// Near zero transposition (below 0.005 semitones, back above 0.02) analysis stops and the
// input delayed by `dryLatency` samples is played instead; each change of path is a
// 128-sample crossfade. The vocoder path lags the input by 2559 samples once running.
//
// The output ring is consumed one sample per sample and the overlap-add position advances
// every hop in both states, so the vocoder's timing stays fixed however often the path
// switches; synthesis phases are kept in (-pi, pi] so that long runs keep their precision.
//
// Per bin, the frame works on separate arrays (magnitudes, phases, frequencies) in loops the
// compiler vectorises, with polynomial trigonometry (FastTrig). Between frames a settled
// shifter (idle and faded to the dry copy, or running with no dry share left) takes an inline
// path: a delay read that keeps the vocoder's clocks running.
//
// prepare() plans the transforms and clears the state; reset(), processSample() and
// processBlock() never allocate.
class PhaseVocoderPitchShifter
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int frameSize = 1 << fftOrder;   // 2048
    static constexpr int hopSize = frameSize / 4;     // 512
    static constexpr int numBins = frameSize / 2 + 1; // 1025
    static constexpr int outputSize = 2 * frameSize;  // 4096
    static constexpr int dryLatency = frameSize - 1;  // 2047 samples
    static constexpr int crossfadeLength = 128;       // samples
    static constexpr float startThreshold = 0.02f;    // semitones
    static constexpr float stopThreshold = 0.005f;    // semitones

    // Plans the transforms (the frame size does not depend on the rate) and resets.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    bool isPrepared() const noexcept { return fft != nullptr; }

    void reset() noexcept;

    // Once per block, after numRecent samples went in: when one of them was not finite, it
    // becomes silence in the input ring, and whatever frames made of it left in the phases
    // and the overlap-add is cleared. Finite input costs one pass over those samples.
    void clearNonFinite (int numRecent) noexcept;

    // One input sample in, one output sample out; semitones may change every sample.
    float processSample (float x, float semitones) noexcept
    {
        const int q = inputCount;
        inputRing[(size_t) inputWriteIndex] = x;
        finiteRecent = 0;
        inputWriteIndex = (inputWriteIndex + 1) & (frameSize - 1);
        inputCount += inputCount < activePrimingCount ? 1 : 0;
        const float dry = inputRing[(size_t) inputWriteIndex]; // x delayed by 2047 samples

        const float amount = std::abs (semitones);
        if (settled == Settled::dry && ! (amount > startThreshold))
        {
            discardOutput();
            hopCounter = (hopCounter + 1) & (hopSize - 1);
            // A skipped frame still moves the overlap-add position, in step with the output reads.
            overlapAddPosition = (overlapAddPosition + (hopCounter == 0 ? hopSize : 0)) & (outputSize - 1);
            return dry;
        }

        if (settled == Settled::vocoder && ! (amount < stopThreshold))
        {
            if (hopCounter >= hopSize - 1)
            {
                hopCounter = 0;
                runFrame (semitones);
            }
            else
            {
                ++hopCounter;
            }
            return readOutput();
        }

        return processChangingSample (q, dry, semitones);
    }

    // processSample over a block at one transposition, in place. A settled idle shifter moves
    // the whole block through its input ring as the plain delay it is.
    void processBlock (float* samples, int numSamples, float semitones) noexcept
    {
        if (settled == Settled::dry && ! (std::abs (semitones) > startThreshold))
        {
            passDryBlock (samples, numSamples);
            return;
        }
        for (int n = 0; n < numSamples; ++n)
            samples[n] = processSample (samples[n], semitones);
    }

    bool isIdle() const noexcept { return idle; }
    // Share of the delayed dry input in the output, 0..1.
    float getDryCrossfade() const noexcept { return dryCrossfade; }
    // True when the last frame was treated as a transient (phases reset).
    bool lastFrameWasTransient() const noexcept { return lastTransient; }

    // Whether frames run the AVX2 build of the per-bin loops (else the baseline build, with
    // the same results); chosen once per process.
    static bool usesAvx2() noexcept;

private:
    // Samples written after a reset before each path may sound.
    static constexpr int dryPrimingCount = dryLatency;             // 2047
    static constexpr int activePrimingCount = frameSize + hopSize; // 2560
    static constexpr int paddedBins = (numBins + 7) / 8 * 8;       // 1032: whole vectors
    static constexpr size_t align = (size_t) RealFFT::alignment;

    // Which inline path the next sample may take, if its transposition keeps the state.
    enum class Settled
    {
        no,
        dry,    // idle, primed, crossfade at 1: only the delayed input sounds
        vocoder // active, primed, crossfade at 0: only the vocoder sounds
    };

    template <typename T>
    using Bins = std::array<T, (size_t) paddedBins>;

    float readOutput() noexcept
    {
        const float y = outputRing[(size_t) outputReadIndex];
        discardOutput();
        return y;
    }

    void discardOutput() noexcept
    {
        outputRing[(size_t) outputReadIndex] = 0.0f;
        outputReadIndex = (outputReadIndex + 1) & (outputSize - 1);
    }

    float processChangingSample (int q, float dry, float semitones) noexcept;
    // The settled dry path of processSample for a whole block, clocks included.
    void passDryBlock (float* samples, int numSamples) noexcept;
    void advanceHop (int q) noexcept;
    void runFrame (float semitones) noexcept;
    void runFrameAvx2 (float semitones) noexcept;
    void runFrameBaseline (float semitones) noexcept;
    void runFrameStages (float semitones) noexcept;
    void windowInput() noexcept;
    void analyse() noexcept;
    bool detectTransient() noexcept;
    void findPeaks() noexcept;
    void shiftPeakRegions (float ratio, bool transient) noexcept;
    void synthesise() noexcept;
    void overlapAdd() noexcept;

    std::unique_ptr<RealFFT> fft;

    std::array<float, (size_t) frameSize> inputRing {};
    int inputWriteIndex = 0;
    int inputCount = 0; // saturates at the active priming count
    // How many of the latest input samples are known to be finite (the dry block path notes
    // it as it passes them; the per-sample path does not).
    int finiteRecent = frameSize;

    alignas (align) std::array<float, (size_t) outputSize> outputRing {};
    // Samples of the output ring the dry block path has silenced since the last overlap-add, up
    // to the ring's size: once the whole ring is silent, consuming it needs no clearing.
    int silencedOutput = outputSize;
    int outputReadIndex = 0;
    int overlapAddPosition = 0;
    int hopCounter = 0;
    bool primed = false;

    bool idle = true;
    float dryCrossfade = 1.0f;
    Settled settled = Settled::no;

    std::array<float, 16> fluxHistory {};
    int fluxIndex = 0;
    int transientHold = 0;
    bool lastTransient = false;

    // Per frame: the windowed input and later the synthesised frame; the spectrum as (re, im)
    // pairs; per bin, in separate arrays, the analysis and synthesis quantities.
    alignas (align) std::array<float, (size_t) frameSize> frame {};
    alignas (align) std::array<float, (size_t) (2 * paddedBins)> spectrum {};
    alignas (align) Bins<float> magnitude {};
    alignas (align) Bins<float> analysisPhase {}; // this frame's, then the previous frame's
    alignas (align) Bins<float> trueFrequency {}; // bins
    alignas (align) Bins<float> previousMagnitude {};
    alignas (align) Bins<float> previousSynthesisPhase {};
    alignas (align) Bins<float> shiftedMagnitude {};
    alignas (align) Bins<float> lockedPhase {}; // per target bin, valid where it has a magnitude
    // The analysis peaks in ascending bins; per peak, its transposed bin and the first bin of
    // its region (the bins nearer to it than to any other peak), closed by one past the last.
    alignas (align) std::array<int, (size_t) numBins> peaks {};
    alignas (align) std::array<int, (size_t) numBins> peakTargets {};
    alignas (align) std::array<int, (size_t) numBins + 1> regionStarts {};
    int numPeaks = 0;
};
