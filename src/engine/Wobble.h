#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// Tape-style wow and flutter of the base delay: four sine oscillators whose mix the morph
// value shifts from the slow pair to the fast pair, scaled by a smoothed amount (0..1).
class Wobble
{
public:
    static constexpr int numOscillators = 4;
    static constexpr std::array<float, numOscillators> ratesHz { 1.5f, 3.7f, 5.9f, 8.1f };
    // Largest swing of the base delay at full amount: +-0.6 %.
    static constexpr float depth = 0.006f;

    // Weights of the four oscillators for a morph of 0..100; they always sum to 1.
    static std::array<float, numOscillators> weightsFor (float morph) noexcept;

    // Phases to 0, amount snapped to 0, 50 ms amount ramp at the prepared sample rate.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Once per block: amount target (wobbleAmount / 100 when enabled, else 0) and morph 0..100.
    void setBlockValues (float amountTarget, float morph) noexcept;
    void snapAmountToTarget() noexcept { amount.setCurrentAndTargetValue (amount.getTargetValue()); }

    float nextAmount() noexcept { return amount.getNextValue(); }

    // The base delay D (samples) modulated with amount w; advances the oscillators. Call only
    // when w > 0: the phases hold while the wobble is off.
    float modulate (float baseDelay, float w) noexcept
    {
        float s = 0.0f;
        for (size_t k = 0; k < (size_t) numOscillators; ++k)
        {
            phases[k] += increments[k];
            if (phases[k] >= 1.0f)
                phases[k] -= 1.0f;

            // sin (2 pi phase) by rotating a phasor one increment; resynchronised every block.
            const float c = phasorCos[k] * stepCos[k] - phasorSin[k] * stepSin[k];
            phasorSin[k] = phasorSin[k] * stepCos[k] + phasorCos[k] * stepSin[k];
            phasorCos[k] = c;
            s += weights[k] * phasorSin[k];
        }
        return baseDelay + baseDelay * w * depth * s;
    }

    // modulate over a block of base delays (samples), in place, stepping the amount per
    // sample; samples whose amount is 0 keep their delay and hold the phases.
    void modulateBlock (float* baseDelays, int numSamples) noexcept
    {
        // The wobble off and its amount settled: nothing moves.
        if (! amount.isSmoothing() && ! (amount.getTargetValue() > 0.0f))
            return;
        for (int n = 0; n < numSamples; ++n)
        {
            const float w = amount.getNextValue();
            if (w > 0.0f)
                baseDelays[n] = modulate (baseDelays[n], w);
        }
    }

    const std::array<float, numOscillators>& getPhases() const noexcept { return phases; }

private:
    void syncPhasors() noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amount;
    std::array<float, numOscillators> phases {};
    std::array<float, numOscillators> increments {};
    std::array<float, numOscillators> stepCos {}, stepSin {};
    std::array<float, numOscillators> phasorCos {}, phasorSin {};
    std::array<float, numOscillators> weights = weightsFor (0.0f);
};
