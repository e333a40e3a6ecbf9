#include "engine/PhaseVocoderPitchShifter.h"

#include "dsp/FiniteSignal.h"
#include "engine/FastTrig.h"
#include "engine/GenericVectors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The frame is built twice where the CPU can be asked (x86-64, GCC or Clang): for AVX2, eight
// bins per instruction, and for the baseline, four; the first frame's caller picks one for the
// process. Both give the same results to the bit: AVX2 brings no fused multiply-add, and the
// sums keep their own lanes. CORVANE_VECTOR_PATH=baseline in the environment picks the
// baseline build on any CPU, so that the tests can run both.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    #define CORVANE_AVX2_FRAME 1
#else
    #define CORVANE_AVX2_FRAME 0
#endif

namespace
{
using fasttrig::halfPi;
using fasttrig::pi;
using fasttrig::twoPi;

// Summed squared Hann windows at 75 % overlap give 1.5.
constexpr float overlapAddGain = 0.6666667f;
constexpr float crossfadeStep = 1.0f / (float) PhaseVocoderPitchShifter::crossfadeLength;
constexpr float silenceFloor = 1.0e-10f;
constexpr float fluxFloor = 1.0e-3f; // share of the frame's summed magnitudes

// Four neighbouring bins in one register.
using Floats4 = genericvectors::Floats;
using Mask4 = genericvectors::Ints;
using genericvectors::load;
using genericvectors::select;
using genericvectors::store;

// The periodic Hann window, and the same with the inverse transform's 1/2048 folded in (a
// power of two, so the product is exact); one pair for every shifter, so that twelve
// shifters' frames keep one copy in cache.
struct HannWindows
{
    static constexpr auto size = (size_t) PhaseVocoderPitchShifter::frameSize;
    alignas (RealFFT::alignment) std::array<float, size> analysis {};
    alignas (RealFFT::alignment) std::array<float, size> synthesis {};

    HannWindows()
    {
        for (size_t n = 0; n < size; ++n)
        {
            analysis[n] = 0.5f - 0.5f * std::cos (twoPi * (float) n / (float) size);
            synthesis[n] = analysis[n] * (1.0f / (float) size);
        }
    }
};

const HannWindows& hannWindows() noexcept
{
    static const HannWindows windows;
    return windows;
}

// lround for x >= 0 below 2^31 (half away from zero), without the libm call.
int roundNonNegative (float x) noexcept
{
    const int whole = (int) x;
    return whole + (x - (float) whole >= 0.5f ? 1 : 0);
}
} // namespace

void PhaseVocoderPitchShifter::prepare (const juce::dsp::ProcessSpec&)
{
    if (fft == nullptr)
        fft = std::make_unique<RealFFT> (fftOrder);
    // Both computed here, never first on the audio thread.
    hannWindows();
    usesAvx2();
    reset();
}

bool PhaseVocoderPitchShifter::usesAvx2() noexcept
{
#if CORVANE_AVX2_FRAME
    static const bool chosen = [] {
        __builtin_cpu_init();
        const char* path = std::getenv ("CORVANE_VECTOR_PATH");
        const bool baselineForced = path != nullptr && std::strcmp (path, "baseline") == 0;
        return __builtin_cpu_supports ("avx2") && ! baselineForced;
    }();
    return chosen;
#else
    return false;
#endif
}

void PhaseVocoderPitchShifter::reset() noexcept
{
    inputRing.fill (0.0f);
    inputWriteIndex = 0;
    inputCount = 0;
    finiteRecent = frameSize;

    outputRing.fill (0.0f);
    silencedOutput = outputSize;
    outputReadIndex = 0;
    overlapAddPosition = 0;
    hopCounter = 0;
    primed = false;

    analysisPhase.fill (0.0f);
    previousSynthesisPhase.fill (0.0f);
    previousMagnitude.fill (0.0f);

    fluxHistory.fill (0.0f);
    fluxIndex = 0;
    transientHold = 0;
    lastTransient = false;

    idle = true;
    dryCrossfade = 1.0f;
    settled = Settled::no;
}

void PhaseVocoderPitchShifter::clearNonFinite (int numRecent) noexcept
{
    const int count = std::clamp (numRecent, 0, frameSize);
    if (count <= finiteRecent)
        return;
    const int start = (inputWriteIndex - count) & (frameSize - 1);
    const int firstRun = std::min (count, frameSize - start);
    if (FiniteSignal::allFinite (inputRing.data() + start, (size_t) firstRun) &&
        FiniteSignal::allFinite (inputRing.data(), (size_t) (count - firstRun)))
        return;

    FiniteSignal::zeroNonFinite (inputRing.data(), inputRing.size());
    finiteRecent = frameSize;
    for (auto* bins : { &analysisPhase, &previousSynthesisPhase, &previousMagnitude })
        FiniteSignal::zeroNonFinite (bins->data(), bins->size());
    FiniteSignal::zeroNonFinite (outputRing.data(), outputRing.size());
    FiniteSignal::zeroNonFinite (fluxHistory.data(), fluxHistory.size());
}

void PhaseVocoderPitchShifter::advanceHop (int q) noexcept
{
    if (hopCounter < hopSize - 1)
    {
        ++hopCounter;
        return;
    }

    hopCounter = 0;
    // A skipped frame still moves the overlap-add position, in step with the output reads.
    if (q >= dryPrimingCount)
        overlapAddPosition = (overlapAddPosition + hopSize) & (outputSize - 1);
}

void PhaseVocoderPitchShifter::passDryBlock (float* samples, int numSamples) noexcept
{
    // Each sample goes in at the write index and the one after it, written 2047 samples ago,
    // comes out; runs that do not cross the ring's end are plain loops.
    constexpr int ringMask = frameSize - 1;
    // The samples' finiteness is noted on the way, so that clearNonFinite need not read them
    // again.
    float* ring = inputRing.data();
    int w = inputWriteIndex;
    std::uint32_t nonFinite = 0;
    for (int n = 0; n < numSamples;)
    {
        const int run = std::min (numSamples - n, ringMask - w);
        if (run == 0)
        {
            const float x = samples[n];
            samples[n] = ring[0];
            ring[ringMask] = x;
            nonFinite |= FiniteSignal::isFinite (x) ? 0u : 1u;
            w = 0;
            ++n;
            continue;
        }
        float* block = samples + n;
        for (int j = 0; j < run; ++j)
        {
            const float x = block[j];
            block[j] = ring[w + 1 + j];
            ring[w + j] = x;
            nonFinite |= FiniteSignal::isFinite (x) ? 0u : 1u;
        }
        n += run;
        w += run;
    }
    inputWriteIndex = w;
    finiteRecent = nonFinite == 0 ? std::min (finiteRecent + numSamples, frameSize) : 0;
    inputCount = std::min (inputCount + numSamples, activePrimingCount);

    // The output ring is consumed unread, and the overlap-add position moves once per hop.
    if (silencedOutput < outputSize)
    {
        const int discarded = std::min (numSamples, outputSize);
        const int firstRun = std::min (discarded, outputSize - outputReadIndex);
        std::fill_n (outputRing.begin() + outputReadIndex, firstRun, 0.0f);
        std::fill_n (outputRing.begin(), discarded - firstRun, 0.0f);
        silencedOutput = std::min (silencedOutput + discarded, outputSize);
    }
    outputReadIndex = (outputReadIndex + numSamples) & (outputSize - 1);

    const int hops = hopCounter + numSamples;
    overlapAddPosition = (overlapAddPosition + hopSize * (hops / hopSize)) & (outputSize - 1);
    hopCounter = hops & (hopSize - 1);
}

float PhaseVocoderPitchShifter::processChangingSample (int q, float dry, float semitones) noexcept
{
    const float amount = std::abs (semitones);
    if (idle)
        idle = ! (amount > startThreshold);
    else
        idle = amount < stopThreshold;

    if (q >= activePrimingCount - 1)
        primed = true;

    if (idle)
    {
        dryCrossfade = std::min (dryCrossfade + crossfadeStep, 1.0f);
        advanceHop (q);
        settled = primed && dryCrossfade == 1.0f ? Settled::dry : Settled::no;

        const float dryOut = q < dryPrimingCount ? 0.0f : dry;
        if (! primed)
            return dryOut;

        const float y = readOutput();
        return dryCrossfade < 1.0f ? y + dryCrossfade * (dryOut - y) : dryOut;
    }

    dryCrossfade = std::max (dryCrossfade - crossfadeStep, 0.0f);

    if (hopCounter >= hopSize - 1 && q >= dryPrimingCount)
    {
        hopCounter = 0;
        runFrame (semitones);
    }
    else
    {
        ++hopCounter;
    }

    settled = primed && dryCrossfade == 0.0f ? Settled::vocoder : Settled::no;
    if (! primed)
        return 0.0f;

    const float y = readOutput();
    return dryCrossfade > 0.0f ? y + dryCrossfade * (dry - y) : y;
}

void PhaseVocoderPitchShifter::runFrame (float semitones) noexcept
{
#if CORVANE_AVX2_FRAME
    if (usesAvx2())
    {
        runFrameAvx2 (semitones);
        return;
    }
#endif
    runFrameBaseline (semitones);
}

// Each build takes every stage inline (flatten), so the stages' loops compile for its target.
#if CORVANE_AVX2_FRAME
__attribute__ ((target ("avx2"), flatten)) void PhaseVocoderPitchShifter::runFrameAvx2 (float semitones) noexcept
{
    runFrameStages (semitones);
}
#endif

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((flatten))
#endif
void PhaseVocoderPitchShifter::runFrameBaseline (float semitones) noexcept
{
    runFrameStages (semitones);
}

void PhaseVocoderPitchShifter::runFrameStages (float semitones) noexcept
{
    const float ratio = std::exp2 (semitones / 12.0f);

    windowInput();
    fft->forward (frame.data(), spectrum.data());
    analyse();

    const bool transient = detectTransient();
    lastTransient = transient;

    findPeaks();
    shiftPeakRegions (ratio, transient);
    synthesise();

    fft->inverse (spectrum.data(), frame.data());
    overlapAdd();
}

void PhaseVocoderPitchShifter::windowInput() noexcept
{
    // The oldest input sample sits at the write index.
    const auto& window = hannWindows().analysis;
    const int split = frameSize - inputWriteIndex;
    const float* older = inputRing.data() + inputWriteIndex;
    for (int n = 0; n < split; ++n)
        frame[(size_t) n] = older[n] * window[(size_t) n];
    for (int n = split; n < frameSize; ++n)
        frame[(size_t) n] = inputRing[(size_t) (n - split)] * window[(size_t) n];
}

void PhaseVocoderPitchShifter::analyse() noexcept
{
    // The bins past 1024 are zero in the spectrum and stay zero or finite here.
    for (int k = 0; k < paddedBins; ++k)
    {
        const float re = spectrum[(size_t) (2 * k)], im = spectrum[(size_t) (2 * k + 1)];
        magnitude[(size_t) k] = std::sqrt (re * re + im * im);
        const float phase = fasttrig::atan2 (im, re);
        // Expected advance over one hop (a quarter frame) is k·pi/2, i.e. (k mod 4)·pi/2 after wrapping.
        const float delta = fasttrig::wrapPhase (phase - analysisPhase[(size_t) k] - (float) (k & 3) * halfPi);
        analysisPhase[(size_t) k] = phase;
        trueFrequency[(size_t) k] = (float) k + delta * (2.0f / pi);
    }
}

bool PhaseVocoderPitchShifter::detectTransient() noexcept
{
    // Eight running sums per quantity, in two vectors of four; the padding bins add zeros.
    const Floats4 zero {};
    Floats4 flux03 {}, flux47 {}, total03 {}, total47 {};
    for (size_t k = 0; k < (size_t) paddedBins; k += 8)
    {
        const Floats4 m03 = load<Floats4> (magnitude.data() + k), m47 = load<Floats4> (magnitude.data() + k + 4);
        const Floats4 rise03 = m03 - load<Floats4> (previousMagnitude.data() + k);
        const Floats4 rise47 = m47 - load<Floats4> (previousMagnitude.data() + k + 4);
        flux03 += select (rise03 < zero, zero, rise03);
        flux47 += select (rise47 < zero, zero, rise47);
        total03 += m03;
        total47 += m47;
        store (previousMagnitude.data() + k, m03);
        store (previousMagnitude.data() + k + 4, m47);
    }
    float flux = 0.0f, total = 0.0f;
    for (int l = 0; l < 4; ++l)
    {
        flux += flux03[l];
        total += total03[l];
    }
    for (int l = 0; l < 4; ++l)
    {
        flux += flux47[l];
        total += total47[l];
    }

    fluxHistory[(size_t) fluxIndex] = flux;
    fluxIndex = (fluxIndex + 1) & 15;

    auto sorted = fluxHistory;
    std::nth_element (sorted.begin(), sorted.begin() + 8, sorted.end());
    const float median = sorted[8]; // ninth smallest of sixteen

    // A steady tone's flux is rounding noise, far below any real onset; without the relative
    // floor twice that noise would count as a transient and reset the phases every other frame.
    if (flux > 2.0f * median + 1.0e-6f && flux > fluxFloor * total)
    {
        transientHold = 1;
        return true;
    }

    if (transientHold >= 1)
    {
        --transientHold;
        return true;
    }

    return false;
}

void PhaseVocoderPitchShifter::findPeaks() noexcept
{
    // Peaks: bin 0 when at least bin 1, bins 1..1023 when above the left neighbour and at
    // least the right one; all above the silence floor. The tests run as one vector loop; the
    // list is then built without branches (each bin is written, and kept only when a peak).
    const float* m = magnitude.data();
    std::array<std::int32_t, (size_t) numBins> peakFlags; // 1 where a bin is a peak
    peakFlags[0] = (m[0] >= m[1]) & (m[0] > silenceFloor);
    for (int k = 1; k < numBins - 1; ++k)
        peakFlags[(size_t) k] = (m[k] > m[k - 1]) & (m[k] >= m[k + 1]) & (m[k] > silenceFloor);

    int count = 0;
    for (int k = 0; k < numBins - 1; ++k)
    {
        peaks[(size_t) count] = k;
        count += peakFlags[(size_t) k];
    }
    numPeaks = count;
}

void PhaseVocoderPitchShifter::shiftPeakRegions (float ratio, bool transient) noexcept
{
    std::fill (shiftedMagnitude.begin(), shiftedMagnitude.end(), 0.0f);

    // Every peak's region (the bins nearer to it than to its neighbours, a tie going to the
    // lower peak) moves rigidly with the peak, so its shape and the phase pattern of the
    // window's main lobe survive. Regions are visited in ascending bins and, where they
    // collide, the stronger bin wins (the first of equals). Moved upwards, regions keep their
    // order and never collide: a region's offset grows with its peak.
    // Per peak, as vector loops: its transposed bin, and where its region starts (the bin
    // after the midpoint from the previous peak).
    const int count = numPeaks; // a local: stores to the arrays cannot change it
    for (int p = 0; p < count; ++p)
        peakTargets[(size_t) p] = roundNonNegative (ratio * (float) peaks[(size_t) p]);
    regionStarts[0] = 0;
    for (int p = 1; p < count; ++p)
        regionStarts[(size_t) p] = ((peaks[(size_t) p - 1] + peaks[(size_t) p]) >> 1) + 1;
    regionStarts[(size_t) count] = numBins;

    const bool upwards = ratio >= 1.0f;
    for (int p = 0; p < count; ++p)
    {
        const int peak = peaks[(size_t) p];
        const int target = peakTargets[(size_t) p];
        if (target >= numBins)
            break; // and so are the targets of all higher peaks

        const int offset = target - peak;
        const int first = std::max (regionStarts[(size_t) p], -offset);
        const int last = std::min (regionStarts[(size_t) p + 1], numBins - offset);

        // Each peak advances from the phase its target bin reached one hop earlier; the other
        // bins keep their measured phase offset from the peak (identity phase locking).
        const float peakPhase = transient
            ? analysisPhase[(size_t) peak]
            : previousSynthesisPhase[(size_t) target] + trueFrequency[(size_t) peak] * ratio * halfPi;
        const float peakAnalysisPhase = analysisPhase[(size_t) peak];

        // Four bins at a time, so that the usual short region takes one pass (the arrays are
        // padded for the bins past its end).
        const Floats4 fromPeak = Floats4 {} + peakAnalysisPhase, toPeak = Floats4 {} + peakPhase;
        for (int i = first; i < last; i += 4)
        {
            float* held = shiftedMagnitude.data() + i + offset;
            float* heldPhase = lockedPhase.data() + i + offset;
            const Floats4 m = load<Floats4> (magnitude.data() + i);
            const Floats4 phase = load<Floats4> (analysisPhase.data() + i) - fromPeak + toPeak;
            const Mask4 inside = Mask4 { 0, 1, 2, 3 } + i < last;
            if (upwards)
            {
                // Nothing to compare with. The bins past the region's end get zero magnitude:
                // they were zero, or the next region writes them. Reading them back instead
                // would stall on the previous region's overlapping stores.
                store (held, select (inside, m, Floats4 {}));
                store (heldPhase, phase);
            }
            else
            {
                // Bins past the region's end are stored back unchanged.
                const Floats4 heldMagnitude = load<Floats4> (held);
                const Mask4 stronger = inside & (m > heldMagnitude);
                store (held, select (stronger, m, heldMagnitude));
                store (heldPhase, select (stronger, phase, load<Floats4> (heldPhase)));
            }
        }
    }
}

void PhaseVocoderPitchShifter::synthesise() noexcept
{
    // A bin no region reached keeps its phase; the padding bins have no magnitude and give zeros.
    for (int k = 0; k < paddedBins; ++k)
    {
        // Both phases loaded unconditionally, or the select becomes a branch and the loop stays scalar.
        const float m = shiftedMagnitude[(size_t) k];
        const float locked = lockedPhase[(size_t) k], kept = previousSynthesisPhase[(size_t) k];
        const float phase = fasttrig::wrapPhase (m > 0.0f ? locked : kept);
        previousSynthesisPhase[(size_t) k] = phase;

        float sine, cosine;
        fasttrig::sinCosWrapped (phase, sine, cosine);
        spectrum[(size_t) (2 * k)] = m * cosine;
        spectrum[(size_t) (2 * k + 1)] = m * sine;
    }
}

void PhaseVocoderPitchShifter::overlapAdd() noexcept
{
    const auto& synthesisWindow = hannWindows().synthesis;
    const int split = outputSize - overlapAddPosition;
    float* ahead = outputRing.data() + overlapAddPosition;
    const int firstPart = std::min (split, frameSize);
    for (int n = 0; n < firstPart; ++n)
        ahead[n] += frame[(size_t) n] * synthesisWindow[(size_t) n] * overlapAddGain;
    for (int n = firstPart; n < frameSize; ++n)
        outputRing[(size_t) (n - split)] += frame[(size_t) n] * synthesisWindow[(size_t) n] * overlapAddGain;

    overlapAddPosition = (overlapAddPosition + hopSize) & (outputSize - 1);
    silencedOutput = 0;
}
