#include "engine/FilterBank.h"

#include "dsp/FiniteSignal.h"

#include <cmath>

FilterBank::FilterBank()
{
    airCutoff.fill (defaultCutoffHz);
    // Usable before the engine prepares it; only the rate matters to the filters.
    prepare ({ sampleRate, 1, 2 });
}

void FilterBank::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    defaultCoefficients = Coefficients::makeLowPass (sampleRate, limitToNyquist (defaultCutoffHz), butterworthQ);

    // Until the first design the tone filters use the default low-pass; the first block
    // always designs, because the last designed settings are unset.
    lowPass = reservedCopyOfDefault();
    highPass = reservedCopyOfDefault();
    lowPassValues = lowPass->getRawCoefficients();
    highPassValues = highPass->getRawCoefficients();

    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        air[i] = reservedCopyOfDefault();
        airCoefficientValues[i] = air[i]->getRawCoefficients();
    }

    airCutoff.fill (defaultCutoffHz);
    lastDesigned = neverDesigned;
    resetState();
}

FilterBank::Coefficients::Ptr FilterBank::reservedCopyOfDefault() const
{
    Coefficients::Ptr copy = new Coefficients (*defaultCoefficients);
    // Assigning a design reserves 8 values; reserved here, a redesign on the audio thread
    // writes into this storage and never allocates.
    copy->coefficients.ensureStorageAllocated (8);
    return copy;
}

void FilterBank::resetState() noexcept
{
    feedbackLowPass = feedbackHighPass = {};
    objectLowPass.fill ({});
    objectHighPass.fill ({});
    objectAir.fill ({});
}

void FilterBank::clearNonFinite() noexcept
{
    const auto clearIfPoisoned = [] (Section& s) {
        if (! (FiniteSignal::isFinite (s.s1) && FiniteSignal::isFinite (s.s2)))
            s = {};
    };
    clearIfPoisoned (feedbackLowPass);
    clearIfPoisoned (feedbackHighPass);
    for (auto* bank : { &objectLowPass, &objectHighPass, &objectAir })
        for (auto& s : *bank)
            clearIfPoisoned (s);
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

    constexpr float frequencyThreshold = 0.01f;
    constexpr float qThreshold = 0.0001f;

    // The glide ends on the parameter value itself, so a steady setting always gets the same
    // design, however it was reached (a host's session and an offline render of the same state
    // then sound identical).
    const auto approach = [] (float& value, float target, float threshold) {
        constexpr float step = 0.3f;
        value += (target - value) * step;
        if (std::abs (target - value) <= threshold)
            value = target;
    };
    approach (smoothed.lowPassHz, p.lowPassHz, frequencyThreshold);
    approach (smoothed.highPassHz, p.highPassHz, frequencyThreshold);
    approach (smoothed.lowPassQ, p.lowPassQ, qThreshold);
    approach (smoothed.highPassQ, p.highPassQ, qThreshold);

    const auto moved = [] (float value, float designed, float threshold, float target) {
        return std::abs (value - designed) > threshold || (value == target && designed != target);
    };
    if (moved (smoothed.lowPassHz, lastDesigned.lowPassHz, frequencyThreshold, p.lowPassHz) ||
        moved (smoothed.lowPassQ, lastDesigned.lowPassQ, qThreshold, p.lowPassQ))
        designLowPass();

    if (moved (smoothed.highPassHz, lastDesigned.highPassHz, frequencyThreshold, p.highPassHz) ||
        moved (smoothed.highPassQ, lastDesigned.highPassQ, qThreshold, p.highPassQ))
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
    *lowPass = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitToNyquist (smoothed.lowPassHz),
                                                                      smoothed.lowPassQ);
    lastDesigned.lowPassHz = smoothed.lowPassHz;
    lastDesigned.lowPassQ = smoothed.lowPassQ;
}

void FilterBank::designHighPass()
{
    *highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, limitToNyquist (smoothed.highPassHz), smoothed.highPassQ);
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
    *air[i] =
        juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitToNyquist (airCutoff[i]), butterworthQ);
}

void FilterBank::restoreDefaultAir (int object) noexcept
{
    const auto& from = defaultCoefficients->coefficients;
    auto& to = air[(size_t) object]->coefficients;
    std::copy (from.begin(), from.end(), to.begin());
}
