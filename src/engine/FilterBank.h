#pragma once

#include "engine/Seqlock.h"
#include "engine/SmoothedValues.h"
#include "vocabulary/ParameterIds.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// The shared high-pass/low-pass filters of the taps and the feedback path, and the per-object
// air-absorption low-passes. The tone filters follow their parameters through a one-pole glide
// and are redesigned only when the smoothed settings moved; all object and feedback
// low-passes share one coefficient object, and so do the high-passes. Every design is written
// in place into coefficient storage reserved at preparation, so a gliding cutoff never
// allocates. The second-order sections run the transposed direct form II of
// juce::dsp::IIR::Filter inline, because the 38 filters per sample are the engine's hottest
// loop; a block of all twelve taps runs through their sections in one pass.
class FilterBank
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    static constexpr int numObjects = ParamIDs::numObjects;
    static constexpr float butterworthQ = 0.70710678f;
    static constexpr float defaultCutoffHz = 20000.0f;
    static constexpr float airMinHz = 500.0f;

    // Time constants of the glides (SmoothedValues): the tone settings cover 30 % and each air
    // cutoff 20 % of the way to its target per 512 samples at 48 kHz (29.9 and 47.8 ms).
    static inline const double designGlideMs = SmoothedValues::timeConstantMs (0.3);
    static inline const double airGlideMs = SmoothedValues::timeConstantMs (0.2);

    struct Settings
    {
        float lowPassHz = 20000.0f;
        float highPassHz = 20.0f;
        float lowPassQ = 0.707f;
        float highPassQ = 0.707f;
    };

    FilterBank();

    // Resets every filter, rebuilds the 20 kHz default low-pass at the prepared sample rate and
    // forces a redesign.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    // Clears the filter memories; coefficients stay.
    void resetState() noexcept;
    // Clears the memories that hold a non-finite value, once per block.
    void clearNonFinite() noexcept;

    // Once per block of numSamples: glide towards the parameters and redesign what moved enough.
    void updateDesign (const Settings& parameters, bool enabled, int numSamples);

    // From the message thread (preset load): the smoothed settings jump to these values at the
    // next block, and the coefficients are redesigned there. The four values are published as
    // one, so a block never takes some of one load's settings and some of another's. One thread
    // requests at a time.
    void requestJump (const Settings& settings) noexcept;
    // Audio thread, first thing in updateDesign: takes the latest jump not taken yet; returns
    // whether there was one (a request being published right now waits for the next block).
    bool takeRequestedJump() noexcept;

    void setAirEnabled (bool enabled) noexcept { airEnabled = enabled; }
    // One block's glide of the object's air cutoff towards its distance target, designed in
    // place when the cutoff moved. The glide ends on the target itself.
    void stepAirTowards (int object, float distance, int numSamples) noexcept;
    // The object's air cutoff and filter back to the default 20 kHz low-pass.
    void restoreDefaultAir (int object) noexcept;

    float processObject (int object, float x) noexcept
    {
        const auto i = (size_t) object;
        if (airEnabled)
            x = objectAir[i].process (airCoefficientValues[i], x);
        if (! bypassed)
            x = objectHighPass[i].process (highPassValues, objectLowPass[i].process (lowPassValues, x));
        return x;
    }

    // processObject over a block of every object's samples, in place (numObjects signals).
    void processObjectsBlock (float* const* signals, int numSamples) noexcept;

    float processFeedback (float x) noexcept
    {
        return bypassed ? x : feedbackHighPass.process (highPassValues, feedbackLowPass.process (lowPassValues, x));
    }

    // Air cutoff target for a distance 0..1: 20 kHz at the centre, falling to about 900 Hz at the edge.
    static float airTargetHz (float distance) noexcept;

    const Settings& getSmoothedSettings() const noexcept { return smoothed; }
    const Settings& getLastDesignedSettings() const noexcept { return lastDesigned; }
    bool isBypassed() const noexcept { return bypassed; }
    bool isAirEnabled() const noexcept { return airEnabled; }
    float getAirCutoff (int object) const noexcept { return airCutoff[(size_t) object]; }
    const Coefficients& lowPassCoefficients() const noexcept { return *lowPass; }
    const Coefficients& highPassCoefficients() const noexcept { return *highPass; }
    const Coefficients& airCoefficients (int object) const noexcept { return *air[(size_t) object]; }

private:
    static constexpr Settings neverDesigned { -1.0f, -1.0f, -1.0f, -1.0f };

    // One block's glide of value towards target: it lands on the target once within threshold of
    // it, or once the step no longer moves it (a short block's step can be below the rounding).
    static void glide (float& value, float target, float step, float threshold) noexcept
    {
        const float next = value + (target - value) * step;
        value = next == value || std::abs (target - next) <= threshold ? target : next;
    }

    float limitToNyquist (float hz) const noexcept;
    void designLowPass();
    void designHighPass();

    // Memory of one second-order section; coefficients are b0, b1, b2, a1, a2 (a0 = 1).
    struct Section
    {
        float s1 = 0.0f, s2 = 0.0f;

        float process (const float* c, float x) noexcept
        {
            const float y = c[0] * x + s1;
            s1 = c[1] * x - c[3] * y + s2;
            s2 = c[2] * x - c[4] * y;
            return y;
        }
    };

    // processObjectsBlock with the air and tone stages chosen at compile time: the twelve
    // objects run side by side, one per lane, so their recursions fill whole vectors.
    template <bool air, bool tone>
    void runObjectsBlock (float* const* signals, int numSamples) noexcept;

    // A fresh copy of the default design with room for any redesign in place.
    Coefficients::Ptr reservedCopyOfDefault() const;

    Section feedbackLowPass, feedbackHighPass;
    std::array<Section, numObjects> objectLowPass, objectHighPass, objectAir;

    // The shared tone-filter designs and each object's air design, with their raw values.
    Coefficients::Ptr lowPass, highPass, defaultCoefficients;
    std::array<Coefficients::Ptr, numObjects> air;
    const float* lowPassValues = nullptr;
    const float* highPassValues = nullptr;
    std::array<const float*, numObjects> airCoefficientValues {};
    std::array<float, numObjects> airCutoff;
    // Each object's distance and the cutoff target worked out for it (-1: none yet).
    std::array<float, numObjects> airTargetDistance, airTarget;
    Settings smoothed;
    Settings lastDesigned = neverDesigned;
    bool bypassed = true;
    bool airEnabled = false;
    double sampleRate = 44100.0;
    SmoothedValues::GlideSteps designGlide, airGlide;

    struct Jump
    {
        Settings settings;
        std::uint32_t number = 0; // counts the requests: a new number is a new jump
    };
    Seqlock<Jump> requestedJump;
    std::uint32_t jumpsRequested = 0; // the requesting thread's
    std::uint32_t jumpTaken = 0;      // the audio thread's: the number of the last jump taken
};
