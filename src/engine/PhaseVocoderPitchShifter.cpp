#include "engine/PhaseVocoderPitchShifter.h"

#include "dsp/FiniteSignal.h"
#include "spatial/SharedFFTCache.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Samples written after a reset before each path may sound.
constexpr int dryPrimingCount = PhaseVocoderPitchShifter::dryLatency;                                       // 2047
constexpr int activePrimingCount = PhaseVocoderPitchShifter::frameSize + PhaseVocoderPitchShifter::hopSize; // 2560

// Summed squared Hann windows at 75 % overlap give 1.5.
constexpr float overlapAddGain = 0.6666667f;
constexpr float crossfadeStep = 1.0f / (float) PhaseVocoderPitchShifter::crossfadeLength;
constexpr float silenceFloor = 1.0e-10f;
constexpr float fluxFloor = 1.0e-3f; // share of the frame's summed magnitudes

// Subtracts the nearest whole number of turns (halves away from zero). |phase| < 2^31 turns.
float wrapPhase (float phase) noexcept
{
    const float turns = phase * (1.0f / twoPi);
    return phase - twoPi * (float) (int) (turns + std::copysign (0.5f, turns));
}

// The per-bin trigonometry runs 1025 times per frame and dominates the frame's cost, so it
// uses polynomials instead of libm: arctangent error below 2e-6 rad, sine and cosine below 4e-6.
float fastAtan2 (float y, float x) noexcept
{
    const float ax = std::abs (x), ay = std::abs (y);
    const float a = std::min (ax, ay) / std::max (std::max (ax, ay), 1.0e-30f);
    const float s = a * a;
    float r = a *
        (0.99997726f +
         s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    if (ay > ax)
        r = halfPi - r;
    if (x < 0.0f)
        r = pi - r;
    return std::copysign (r, y);
}

void fastSinCos (float phase, float& sine, float& cosine) noexcept
{
    // Fold into [-pi/2, pi/2], where the Taylor series converge fast enough.
    float x = wrapPhase (phase), sign = 1.0f;
    if (x > halfPi)
    {
        x = pi - x;
        sign = -1.0f;
    }
    else if (x < -halfPi)
    {
        x = -pi - x;
        sign = -1.0f;
    }

    const float x2 = x * x;
    sine = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    cosine = sign *
        (1.0f +
         x2 *
             (-0.5f +
              x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f + x2 * (-1.0f / 3628800.0f))))));
}
} // namespace

PhaseVocoderPitchShifter::PhaseVocoderPitchShifter() : fft (SharedFFTCache::getOrCreate (fftOrder))
{
    for (int n = 0; n < frameSize; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos (twoPi * (float) n / (float) frameSize);
}

void PhaseVocoderPitchShifter::reset() noexcept
{
    inputRing.fill (0.0f);
    inputWriteIndex = 0;
    inputCount = 0;

    outputRing.fill (0.0f);
    outputReadIndex = 0;
    overlapAddPosition = 0;
    hopCounter = 0;
    primed = false;

    previousAnalysisPhase.fill (0.0f);
    previousSynthesisPhase.fill (0.0f);
    previousMagnitude.fill (0.0f);

    fluxHistory.fill (0.0f);
    fluxIndex = 0;
    transientHold = 0;
    lastTransient = false;

    idle = true;
    dryCrossfade = 1.0f;
}

void PhaseVocoderPitchShifter::clearNonFinite (int numRecent) noexcept
{
    const int count = std::clamp (numRecent, 0, frameSize);
    const int start = (inputWriteIndex - count) & (frameSize - 1);
    const int firstRun = std::min (count, frameSize - start);
    if (FiniteSignal::allFinite (inputRing.data() + start, (size_t) firstRun) &&
        FiniteSignal::allFinite (inputRing.data(), (size_t) (count - firstRun)))
        return;

    FiniteSignal::zeroNonFinite (inputRing.data(), inputRing.size());
    for (auto* bins : { &previousAnalysisPhase, &previousSynthesisPhase, &previousMagnitude })
        FiniteSignal::zeroNonFinite (bins->data(), bins->size());
    FiniteSignal::zeroNonFinite (outputRing.data(), outputRing.size());
    FiniteSignal::zeroNonFinite (fluxHistory.data(), fluxHistory.size());
}

float PhaseVocoderPitchShifter::readOutput() noexcept
{
    const float y = outputRing[(size_t) outputReadIndex];
    outputRing[(size_t) outputReadIndex] = 0.0f;
    outputReadIndex = (outputReadIndex + 1) & (outputSize - 1);
    return y;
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

float PhaseVocoderPitchShifter::processSample (float x, float semitones) noexcept
{
    const int q = inputCount;
    inputRing[(size_t) inputWriteIndex] = x;
    inputWriteIndex = (inputWriteIndex + 1) & (frameSize - 1);
    if (inputCount < activePrimingCount)
        ++inputCount;

    const float dry = inputRing[(size_t) inputWriteIndex]; // x delayed by 2047 samples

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

    if (! primed)
        return 0.0f;

    const float y = readOutput();
    return dryCrossfade > 0.0f ? y + dryCrossfade * (dry - y) : y;
}

void PhaseVocoderPitchShifter::runFrame (float semitones) noexcept
{
    auto* data = work.data();

    // The oldest input sample sits at the write index.
    const int split = frameSize - inputWriteIndex;
    std::copy (inputRing.begin() + inputWriteIndex, inputRing.end(), data);
    std::copy (inputRing.begin(), inputRing.begin() + inputWriteIndex, data + split);
    for (int n = 0; n < frameSize; ++n)
        data[n] *= window[(size_t) n];
    std::fill (data + frameSize, data + 2 * frameSize, 0.0f);

    const float ratio = std::exp2 (semitones / 12.0f);

    fft->performRealOnlyForwardTransform (data, true);

    for (int k = 0; k < numBins; ++k)
    {
        const float re = data[2 * k], im = data[2 * k + 1];
        magnitude[(size_t) k] = std::sqrt (re * re + im * im);
        const float phase = fastAtan2 (im, re);
        // Expected advance over one hop (a quarter frame) is k·pi/2, i.e. (k mod 4)·pi/2 after wrapping.
        const float delta = wrapPhase (phase - previousAnalysisPhase[(size_t) k] - (float) (k & 3) * halfPi);
        previousAnalysisPhase[(size_t) k] = phase;
        trueFrequency[(size_t) k] = (float) k + delta * (2.0f / pi);
    }

    const bool transient = detectTransient();
    lastTransient = transient;

    findPeaks();
    shiftPeakRegions (ratio);
    computeSynthesisPhases (transient, ratio);

    std::fill (work.begin(), work.end(), 0.0f);
    for (int k = 0; k < numBins; ++k)
    {
        float sine, cosine;
        fastSinCos (synthesisPhase[(size_t) k], sine, cosine);
        const float m = shiftedMagnitude[(size_t) k];
        data[2 * k] = m * cosine;
        data[2 * k + 1] = m * sine;
    }

    fft->performRealOnlyInverseTransform (data);

    for (int n = 0; n < frameSize; ++n)
    {
        const auto index = (size_t) ((overlapAddPosition + n) & (outputSize - 1));
        outputRing[index] += data[n] * window[(size_t) n] * overlapAddGain;
    }
    overlapAddPosition = (overlapAddPosition + hopSize) & (outputSize - 1);
}

bool PhaseVocoderPitchShifter::detectTransient() noexcept
{
    float flux = 0.0f, total = 0.0f;
    for (int k = 0; k < numBins; ++k)
    {
        flux += std::max (magnitude[(size_t) k] - previousMagnitude[(size_t) k], 0.0f);
        total += magnitude[(size_t) k];
        previousMagnitude[(size_t) k] = magnitude[(size_t) k];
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
    numPeaks = 0;
    if (magnitude[0] >= magnitude[1] && magnitude[0] > silenceFloor)
        peaks[(size_t) numPeaks++] = 0;

    for (int k = 1; k < numBins - 1; ++k)
    {
        const float m = magnitude[(size_t) k];
        if (m > magnitude[(size_t) k - 1] && m >= magnitude[(size_t) k + 1] && m > silenceFloor)
            peaks[(size_t) numPeaks++] = k;
    }

    // Each bin belongs to its nearest peak; the cursor moves at most one peak per bin.
    int cursor = 0;
    for (int j = 0; j < numBins && numPeaks > 0; ++j)
    {
        if (cursor + 1 < numPeaks && std::abs (peaks[(size_t) cursor + 1] - j) < std::abs (peaks[(size_t) cursor] - j))
            ++cursor;
        nearestPeak[(size_t) j] = cursor;
    }
}

void PhaseVocoderPitchShifter::shiftPeakRegions (float ratio) noexcept
{
    shiftedMagnitude.fill (0.0f);
    sourceBin.fill (-1);

    for (int p = 0; p < numPeaks; ++p)
    {
        const int peak = peaks[(size_t) p];
        peakTarget[(size_t) p] = (int) std::lround (ratio * (float) peak);
    }

    // Every peak's region moves rigidly with the peak, so its shape (and the phase pattern
    // of the window's main lobe) survives. Where regions collide the stronger bin wins.
    for (int i = 0; i < numBins && numPeaks > 0; ++i)
    {
        const int p = nearestPeak[(size_t) i];
        const int target = peakTarget[(size_t) p];
        const int j = i + target - peaks[(size_t) p];
        if (target >= numBins || j < 0 || j >= numBins)
            continue;

        if (magnitude[(size_t) i] > shiftedMagnitude[(size_t) j])
        {
            shiftedMagnitude[(size_t) j] = magnitude[(size_t) i];
            sourceBin[(size_t) j] = i;
        }
    }
}

void PhaseVocoderPitchShifter::computeSynthesisPhases (bool transient, float ratio) noexcept
{
    const auto& analysisPhase = previousAnalysisPhase; // already holds this frame's phases

    // Each peak advances from the phase its target bin reached one hop earlier.
    for (int p = 0; p < numPeaks; ++p)
    {
        const auto peak = (size_t) peaks[(size_t) p];
        const auto target = (size_t) std::min (peakTarget[(size_t) p], numBins - 1);
        peakPhase[(size_t) p] =
            transient ? analysisPhase[peak] : previousSynthesisPhase[target] + trueFrequency[peak] * ratio * halfPi;
    }

    for (int j = 0; j < numBins; ++j)
    {
        const int i = sourceBin[(size_t) j];
        if (i < 0)
        {
            synthesisPhase[(size_t) j] = previousSynthesisPhase[(size_t) j];
            continue;
        }

        // Identity phase locking: a bin keeps its measured phase offset from its peak.
        const int p = nearestPeak[(size_t) i];
        synthesisPhase[(size_t) j] =
            analysisPhase[(size_t) i] - analysisPhase[(size_t) peaks[(size_t) p]] + peakPhase[(size_t) p];
    }

    for (int i = 0; i < numBins; ++i)
        previousSynthesisPhase[(size_t) i] = wrapPhase (synthesisPhase[(size_t) i]);
}
