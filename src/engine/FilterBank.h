#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// The shared high-pass/low-pass filters of the taps and the feedback path, and the per-object
// air-absorption low-passes. The tone filters follow their parameters through a 30 % per-block
// smoother and are redesigned only when the smoothed settings moved; all object and feedback
// low-passes share one coefficient object, and so do the high-passes.
class FilterBank
{
public:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    static constexpr int numObjects = 12;
    static constexpr float butterworthQ = 0.70710678f;
    static constexpr float defaultCutoffHz = 20000.0f;
    static constexpr float airMinHz = 500.0f;

    struct Settings
    {
        float lowPassHz = 20000.0f;
        float highPassHz = 20.0f;
        float lowPassQ = 0.707f;
        float highPassQ = 0.707f;
    };

    FilterBank();

    // Resets every filter, rebuilds the 20 kHz default low-pass and forces a redesign.
    void prepare (double sampleRate);
    // Clears the filter memories; coefficients stay.
    void resetState() noexcept;

    // Once per block: smooth towards the parameters and redesign what moved enough.
    void updateDesign (const Settings& parameters, bool enabled);

    // From the message thread (preset load): the smoothed settings jump to these values at the
    // next block, and the coefficients are redesigned there.
    void requestJump (const Settings& settings) noexcept;

    void setAirEnabled (bool enabled) noexcept { air = enabled; }
    // One 20 % step of the object's air cutoff towards its distance target, designed in place.
    void stepAirTowards (int object, float distance) noexcept;
    // The object's air filter back to the default 20 kHz low-pass.
    void restoreDefaultAir (int object) noexcept;

    float processObject (int object, float x) noexcept
    {
        const auto i = (size_t) object;
        if (air)
            x = objectAir[i].processSample (x);
        if (! bypassed)
            x = objectHighPass[i].processSample (objectLowPass[i].processSample (x));
        return x;
    }

    float processFeedback (float x) noexcept
    {
        return bypassed ? x : feedbackHighPass.processSample (feedbackLowPass.processSample (x));
    }

    // Air cutoff target for a distance 0..1: 20 kHz at the centre, falling to about 900 Hz at the edge.
    static float airTargetHz (float distance) noexcept;

    const Settings& getSmoothedSettings() const noexcept { return smoothed; }
    const Settings& getLastDesignedSettings() const noexcept { return lastDesigned; }
    bool isBypassed() const noexcept { return bypassed; }
    bool isAirEnabled() const noexcept { return air; }
    float getAirCutoff (int object) const noexcept { return airCutoff[(size_t) object]; }
    const Coefficients& lowPassCoefficients() const noexcept { return *feedbackLowPass.coefficients; }
    const Coefficients& highPassCoefficients() const noexcept { return *feedbackHighPass.coefficients; }
    const Coefficients& airCoefficients (int object) const noexcept { return *objectAir[(size_t) object].coefficients; }
    bool objectFiltersShareCoefficients() const noexcept;

private:
    static constexpr Settings neverDesigned { -1.0f, -1.0f, -1.0f, -1.0f };

    void applyPendingJump() noexcept;
    float limitToNyquist (float hz) const noexcept;
    void designLowPass();
    void designHighPass();

    Filter feedbackLowPass, feedbackHighPass;
    std::array<Filter, numObjects> objectLowPass, objectHighPass, objectAir;
    Coefficients::Ptr defaultCoefficients;
    std::array<float, numObjects> airCutoff;
    Settings smoothed;
    Settings lastDesigned = neverDesigned;
    bool bypassed = true;
    bool air = false;
    double sampleRate = 44100.0;

    std::array<std::atomic<float>, 4> pendingJump {};
    std::atomic<bool> jumpPending { false };
};
