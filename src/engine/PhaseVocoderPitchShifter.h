#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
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
// Everything is allocated by the constructor; reset() and processSample() never allocate.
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

    PhaseVocoderPitchShifter();

    void reset() noexcept;

    // Once per block, after numRecent samples went in: when one of them was not finite, it
    // becomes silence in the input ring, and whatever frames made of it left in the phases
    // and the overlap-add is cleared. Finite input costs one pass over those samples.
    void clearNonFinite (int numRecent) noexcept;

    // One input sample in, one output sample out; semitones may change every sample.
    float processSample (float x, float semitones) noexcept;

    bool isIdle() const noexcept { return idle; }
    // Share of the delayed dry input in the output, 0..1.
    float getDryCrossfade() const noexcept { return dryCrossfade; }
    // True when the last frame was treated as a transient (phases reset).
    bool lastFrameWasTransient() const noexcept { return lastTransient; }

private:
    template <typename T>
    using Bins = std::array<T, (size_t) numBins>;

    float readOutput() noexcept;
    void advanceHop (int q) noexcept;
    void runFrame (float semitones) noexcept;
    bool detectTransient() noexcept;
    void findPeaks() noexcept;
    void shiftPeakRegions (float ratio) noexcept;
    void computeSynthesisPhases (bool transient, float ratio) noexcept;

    std::shared_ptr<juce::dsp::FFT> fft;
    std::array<float, (size_t) frameSize> window {};

    std::array<float, (size_t) frameSize> inputRing {};
    int inputWriteIndex = 0;
    int inputCount = 0; // saturates at the active priming count

    std::array<float, (size_t) outputSize> outputRing {};
    int outputReadIndex = 0;
    int overlapAddPosition = 0;
    int hopCounter = 0;
    bool primed = false;

    Bins<float> previousAnalysisPhase {};
    Bins<float> previousSynthesisPhase {};

    bool idle = true;
    float dryCrossfade = 1.0f;

    Bins<float> previousMagnitude {};

    std::array<float, 16> fluxHistory {};
    int fluxIndex = 0;
    int transientHold = 0;
    bool lastTransient = false;

    std::array<float, (size_t) (2 * frameSize)> work {};
    Bins<float> magnitude {};
    Bins<float> trueFrequency {}; // bins
    Bins<float> shiftedMagnitude {};
    Bins<float> synthesisPhase {};
    Bins<int> peaks {}; // analysis peaks, ascending bins
    int numPeaks = 0;
    Bins<int> nearestPeak {}; // per analysis bin: index into peaks
    Bins<int> peakTarget {};  // per peak: its transposed bin
    Bins<float> peakPhase {}; // per peak: synthesis phase at its target
    Bins<int> sourceBin {};   // per target bin: analysis bin moved there, -1 for none
};
