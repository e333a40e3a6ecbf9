/*
 * Mixes sine oscillators whose per-sample steps are set from prepare's sample rate. The amount is
 * smoothed over 50 ms, and setBlockValues chooses the weights once per block and rebuilds the
 * phasors from the phases.
 */
#include "engine/Wobble.h"

std::array<float, Wobble::numOscillators> Wobble::weightsFor (float morph) noexcept
{
    // base sums to 1 and slope to 0, so the weights sum to 1 at any morph. At morph 100 they are
    // 0.1, 0.05, 0.3 and 0.55.
    constexpr std::array<float, numOscillators> base { 0.3f, 0.55f, 0.1f, 0.05f };
    constexpr std::array<float, numOscillators> slope { -0.002f, -0.005f, 0.002f, 0.005f };

    std::array<float, numOscillators> w {};
    for (size_t k = 0; k < w.size(); ++k)
        w[k] = base[k] + slope[k] * morph;
    return w;
}

void Wobble::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double sampleRate = processSpec.sampleRate;
    amount.reset ((int) std::floor (sampleRate * 0.05));
    amount.setCurrentAndTargetValue (0.0f);
    phases.fill (0.0f);
    for (size_t k = 0; k < increments.size(); ++k)
    {
        increments[k] = (float) (ratesHz[k] / sampleRate);
        // stepCos and stepSin hold one sample's rotation of each phasor.
        stepCos[k] = (float) std::cos (juce::MathConstants<double>::twoPi * increments[k]);
        stepSin[k] = (float) std::sin (juce::MathConstants<double>::twoPi * increments[k]);
    }
    syncPhasors();
}

void Wobble::syncPhasors() noexcept
{
    for (size_t k = 0; k < phases.size(); ++k)
    {
        phasorCos[k] = std::cos (juce::MathConstants<float>::twoPi * phases[k]);
        phasorSin[k] = std::sin (juce::MathConstants<float>::twoPi * phases[k]);
    }
}

void Wobble::setBlockValues (float amountTarget, float morph) noexcept
{
    if (amountTarget != amount.getTargetValue())
        amount.setTargetValue (amountTarget);
    weights = weightsFor (morph);
    syncPhasors();
}
