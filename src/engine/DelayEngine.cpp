#include "engine/DelayEngine.h"

#include "dsp/FiniteSignal.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

float DelayEngine::baseDelayMs (const DelaySettings& s, std::optional<double> hostBpm) noexcept
{
    if (! s.tempoSync)
        return s.delayTimeMs;

    if (! hostBpm.has_value())
        return fallbackTempoSyncMs;

    // A host tempo that is not a positive finite number reads as 120.
    const double bpm = (std::isfinite (*hostBpm) && *hostBpm > 0.0) ? *hostBpm : 120.0;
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

float DelayEngine::dopplerSemitonesFor (float velocity, float amount) noexcept
{
    const float x = velocity * amount + speedOfSound;
    if (x <= 1.0f)
        return -maxDopplerSemitones;
    return juce::jlimit (-maxDopplerSemitones, maxDopplerSemitones, 12.0f * std::log2 (speedOfSound / x));
}

void DelayEngine::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    lines.allocate (processSpec.sampleRate);
    maxDelay = (float) (lines.size() - 2);
    feedbackState = 0.0f;
    taps.fill (ObjectTapState {});
    previousTapCount = 1.0f;
    tapCrossfade = 1.0f;
    filterBank.prepare (processSpec);
    resetPitchShifters();
}

void DelayEngine::release()
{
    lines.release();
}

void DelayEngine::clearForSoftReset (const std::array<Position, numObjects>& referencePositions) noexcept
{
    lines.clear();
    feedbackState = 0.0f;
    filterBank.resetState();
    resetPitchShifters();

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
    return s.fadeTarget > 0.0f || s.fade > 0.0f;
}

void DelayEngine::updateDoppler (int object, float azimuth, float elevation, float distance, float amount,
                                 double blockSeconds) noexcept
{
    auto& s = taps[(size_t) object];
    constexpr float minAmount = 0.001f;
    constexpr float moveThreshold = 1.0e-5f;

    if (amount < minAmount)
        s.dopplerDrift = 0.0f;

    s.moved = std::abs (azimuth - s.prevAzimuth) > moveThreshold ||
        std::abs (elevation - s.prevElevation) > moveThreshold || std::abs (distance - s.prevDistance) > moveThreshold;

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
        const float v =
            (range (azimuth, elevation, distance) - range (s.prevAzimuth, s.prevElevation, s.prevDistance)) /
            (float) blockSeconds;
        s.velocity = 0.65f * s.velocity + 0.35f * juce::jlimit (-50.0f, 50.0f, v);
        s.targetSemitones = dopplerSemitonesFor (s.velocity, amount);
    }
    else
    {
        s.velocity *= 0.65f;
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

    s.prevDopplerSemitones = s.dopplerSemitones;
    s.semitoneStage1 += 0.15f * (s.targetSemitones - s.semitoneStage1);
    s.dopplerSemitones += 0.15f * (s.semitoneStage1 - s.dopplerSemitones);
}

void DelayEngine::parkDoppler (int object) noexcept
{
    auto& s = taps[(size_t) object];
    s.targetSemitones = 0.0f;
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
