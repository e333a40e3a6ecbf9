/*
 * Synthesises a stereo demo buffer by adding kick, noise and plucked-note events into a cleared
 * buffer. Every event stops at the buffer's end, so a shorter buffer just cuts it off. The groove
 * fills the first 4.1 seconds and the melodic phrase starts at 4.2 s. The fixed seed gives the
 * same noise on every run.
 */
#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A kick-like hit: a sine sweeping down from 150 Hz to 50 Hz under a fast decay.
void addKick (juce::AudioBuffer<float>& b, double sr, double start, float gain)
{
    // Start time in seconds becomes a sample index, truncated toward zero.
    const int first = (int) (start * sr);
    const int length = (int) (0.35 * sr);
    double phase = 0.0;
    for (int n = 0; n < length && first + n < b.getNumSamples(); ++n)
    {
        const double t = n / sr;
        // The phase is accumulated per sample because the frequency keeps changing: 150 Hz at t =
        // 0, falling toward 50 Hz. The amplitude decays as e^(-9t).
        phase += twoPi * (50.0 + 100.0 * std::exp (-t * 30.0)) / sr;
        const float s = gain * (float) (std::sin (phase) * std::exp (-t * 9.0));
        b.addSample (0, first + n, s);
        b.addSample (1, first + n, s);
    }
}

// A hat- or snare-like noise burst, panned by `pan` (-1 left .. 1 right).
void addNoiseHit (juce::AudioBuffer<float>& b, double sr, double start, double decay, float gain, float pan,
                  juce::Random& random)
{
    const int first = (int) (start * sr);
    // The burst lasts until the envelope reaches e^-6: decay 25 lasts 0.24 s and decay 80 lasts
    // 0.075 s.
    const int length = (int) (6.0 / decay * sr);
    // Equal-power pan: gl² + gr² = gain², and pan 0 gives gain × √0.5 on each side.
    const float gl = gain * std::sqrt (0.5f * (1.0f - pan));
    const float gr = gain * std::sqrt (0.5f * (1.0f + pan));
    float previous = 0.0f;
    for (int n = 0; n < length && first + n < b.getNumSamples(); ++n)
    {
        const float white = random.nextFloat() * 2.0f - 1.0f;
        const float bright = white - previous; // a first difference tilts the noise upwards
        previous = white;
        const float s = bright * (float) std::exp (-(n / sr) * decay);
        b.addSample (0, first + n, gl * s);
        b.addSample (1, first + n, gr * s);
    }
}

// A plucked note: a few harmonics with a decaying envelope.
void addPluck (juce::AudioBuffer<float>& b, double sr, double start, double hz, float gain, float pan)
{
    const int first = (int) (start * sr);
    const int length = (int) (0.6 * sr);
    const float gl = gain * std::sqrt (0.5f * (1.0f - pan));
    const float gr = gain * std::sqrt (0.5f * (1.0f + pan));
    for (int n = 0; n < length && first + n < b.getNumSamples(); ++n)
    {
        const double t = n / sr;
        double s = 0.0;
        for (int h = 1; h <= 4; ++h)
            s += std::sin (twoPi * hz * h * t) * std::exp (-t * (4.0 + 3.0 * h)) / h;
        // Linear fade-in over the first 3 ms.
        const double attack = std::min (1.0, t / 0.003);
        b.addSample (0, first + n, gl * (float) (s * attack));
        b.addSample (1, first + n, gr * (float) (s * attack));
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    // The frame count is seconds × rate, truncated.
    juce::AudioBuffer<float> b (2, (int) (sampleRate * seconds));
    b.clear();
    juce::Random random (20261213);

    // Two bars of a simple groove at 120 bpm, then a short melodic phrase.
    for (int beat = 0; beat < 8; ++beat)
    {
        // Beats are 0.5 s apart from 0.1 s. Even beats get a kick and odd beats a longer noise
        // hit; every beat also gets a short hit 0.25 s later, panned left after even beats and
        // right after odd ones.
        const double t = 0.1 + beat * 0.5;
        if (beat % 2 == 0)
            addKick (b, sampleRate, t, 0.7f);
        else
            addNoiseHit (b, sampleRate, t, 25.0, 0.35f, 0.0f, random);
        addNoiseHit (b, sampleRate, t + 0.25, 80.0, 0.12f, beat % 2 == 0 ? -0.6f : 0.6f, random);
    }

    const double notes[] = { 440.0, 523.25, 659.26, 587.33, 493.88, 392.0 };
    for (int i = 0; i < 6; ++i)
        addPluck (b, sampleRate, 4.2 + i * 0.25, notes[i], 0.3f, -0.5f + 0.2f * (float) i);

    return b;
}
