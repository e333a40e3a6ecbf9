#include "engine/FilterBank.h"

#include <cmath>

FilterBank::FilterBank()
{
    airCutoff.fill (defaultCutoffHz);
}

void FilterBank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    defaultCoefficients = Coefficients::makeLowPass (sampleRate, limitToNyquist (defaultCutoffHz), butterworthQ);

    // Every filter gets second-order coefficients here, so no filter resizes its state on the
    // audio thread later.
    feedbackLowPass.coefficients = defaultCoefficients;
    feedbackHighPass.coefficients = defaultCoefficients;
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        objectLowPass[i].coefficients = defaultCoefficients;
        objectHighPass[i].coefficients = defaultCoefficients;
        objectAir[i].coefficients = new Coefficients (*defaultCoefficients);
        objectAir[i].coefficients->coefficients.ensureStorageAllocated (8);
    }

    airCutoff.fill (defaultCutoffHz);
    lastDesigned = neverDesigned;
    resetState();
}

void FilterBank::resetState() noexcept
{
    feedbackLowPass.reset();
    feedbackHighPass.reset();
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        objectLowPass[i].reset();
        objectHighPass[i].reset();
        objectAir[i].reset();
    }
}

void FilterBank::requestJump (const Settings& s) noexcept
{
    pendingJump[0].store (s.lowPassHz, std::memory_order_relaxed);
    pendingJump[1].store (s.highPassHz, std::memory_order_relaxed);
    pendingJump[2].store (s.lowPassQ, std::memory_order_relaxed);
    pendingJump[3].store (s.highPassQ, std::memory_order_relaxed);
    jumpPending.store (true, std::memory_order_release);
}

void FilterBank::applyPendingJump() noexcept
{
    if (! jumpPending.exchange (false, std::memory_order_acquire))
        return;

    smoothed = { pendingJump[0].load (std::memory_order_relaxed), pendingJump[1].load (std::memory_order_relaxed),
                 pendingJump[2].load (std::memory_order_relaxed), pendingJump[3].load (std::memory_order_relaxed) };
    lastDesigned = neverDesigned;
}

void FilterBank::updateDesign (const Settings& p, bool enabled)
{
    applyPendingJump();
    bypassed = ! enabled;

    constexpr float step = 0.3f;
    smoothed.lowPassHz += (p.lowPassHz - smoothed.lowPassHz) * step;
    smoothed.highPassHz += (p.highPassHz - smoothed.highPassHz) * step;
    smoothed.lowPassQ += (p.lowPassQ - smoothed.lowPassQ) * step;
    smoothed.highPassQ += (p.highPassQ - smoothed.highPassQ) * step;

    constexpr float frequencyThreshold = 0.01f;
    constexpr float qThreshold = 0.0001f;

    if (std::abs (smoothed.lowPassHz - lastDesigned.lowPassHz) > frequencyThreshold
        || std::abs (smoothed.lowPassQ - lastDesigned.lowPassQ) > qThreshold)
        designLowPass();

    if (std::abs (smoothed.highPassHz - lastDesigned.highPassHz) > frequencyThreshold
        || std::abs (smoothed.highPassQ - lastDesigned.highPassQ) > qThreshold)
        designHighPass();
}

float FilterBank::limitToNyquist (float hz) const noexcept
{
    // Below 40 kHz sample rates a 20 kHz setting would sit above Nyquist, where the bilinear
    // design turns unstable.
    return std::min (hz, (float) (sampleRate * 0.49));
}

void FilterBank::designLowPass()
{
    Coefficients::Ptr c = Coefficients::makeLowPass (sampleRate, limitToNyquist (smoothed.lowPassHz), smoothed.lowPassQ);
    feedbackLowPass.coefficients = c;
    for (auto& f : objectLowPass)
        f.coefficients = c;
    lastDesigned.lowPassHz = smoothed.lowPassHz;
    lastDesigned.lowPassQ = smoothed.lowPassQ;
}

void FilterBank::designHighPass()
{
    Coefficients::Ptr c = Coefficients::makeHighPass (sampleRate, limitToNyquist (smoothed.highPassHz), smoothed.highPassQ);
    feedbackHighPass.coefficients = c;
    for (auto& f : objectHighPass)
        f.coefficients = c;
    lastDesigned.highPassHz = smoothed.highPassHz;
    lastDesigned.highPassQ = smoothed.highPassQ;
}

float FilterBank::airTargetHz (float distance) noexcept
{
    return juce::jlimit (airMinHz, defaultCutoffHz, defaultCutoffHz * std::exp (-3.1f * distance * distance));
}

void FilterBank::stepAirTowards (int object, float distance) noexcept
{
    const auto i = (size_t) object;
    airCutoff[i] += 0.2f * (airTargetHz (distance) - airCutoff[i]);
    *objectAir[i].coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, limitToNyquist (airCutoff[i]), butterworthQ);
}

void FilterBank::restoreDefaultAir (int object) noexcept
{
    const auto& from = defaultCoefficients->coefficients;
    auto& to = objectAir[(size_t) object].coefficients->coefficients;
    std::copy (from.begin(), from.end(), to.begin());
}

bool FilterBank::objectFiltersShareCoefficients() const noexcept
{
    for (size_t i = 0; i < (size_t) numObjects; ++i)
        if (objectLowPass[i].coefficients != feedbackLowPass.coefficients
            || objectHighPass[i].coefficients != feedbackHighPass.coefficients)
            return false;
    return true;
}
