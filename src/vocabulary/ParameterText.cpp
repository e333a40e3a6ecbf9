/*
 * Converts the parameters' values to the texts a host or the editor shows, and reads typed text
 * back. Each formatter chooses its unit and precision from the size of the value, and each parse
 * function takes the leading number and scales it when the text names the larger unit. So
 * parseTime of time (1500), which is "1.50 s", gives 1500 again.
 */
#include "vocabulary/ParameterText.h"

#include <cfenv>
#include <cmath>

namespace ParameterText
{
// Under that default mode 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven (double value)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return (int) std::nearbyint (value);
}

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

static float leadingNumber (const juce::String& text)
{
    return text.trimStart().getFloatValue();
}

juce::String time (float ms)
{
    // The test runs before rounding, so 999.6 ms shows as "1000 ms" while 1234 ms shows as "1.23
    // s".
    if (ms >= 1000.0f)
        return fixed (ms * 0.001, 2) + " s";
    return juce::String (roundHalfEven (ms)) + " ms";
}

float parseTime (const juce::String& text)
{
    const auto number = leadingNumber (text);
    // Any "s" without "ms" means seconds: "1.5 s" gives 1500, while "250 ms" and a bare "250" both
    // give 250.
    if (text.containsIgnoreCase ("s") && ! text.containsIgnoreCase ("ms"))
        return number * 1000.0f;
    return number;
}

juce::String division (float v)
{
    struct Named
    {
        float value;
        const char* text;
    };
    static constexpr Named names[] = { { 32.0f, "2/1" }, { 16.0f, "1/1" }, { 8.0f, "1/2" }, { 4.0f, "1/4" },
                                       { 2.0f, "1/8" },  { 1.0f, "1/16" }, { 0.5f, "1/32" } };
    // A named division is taken when the value lies within 0.01 of it, so small float errors still
    // show the name.
    for (const auto& n : names)
        if (std::abs (v - n.value) <= 0.01f)
            return n.text;

    // Other values count sixteenths. From one up they round half to even, so 1.5 shows as "2/16".
    // Below one they keep a decimal, so 0.7 shows as "0.7/16".
    if (v >= 1.0f)
        return juce::String (roundHalfEven (v)) + "/16";
    return fixed (v, 1) + "/16";
}

juce::String percent (float fraction)
{
    // 0.125 becomes 12.5, which rounds half to even to "12%".
    return juce::String (roundHalfEven ((double) fraction * 100.0)) + "%";
}

float parsePercent (const juce::String& text)
{
    return leadingNumber (text) * 0.01f;
}

juce::String frequency (float hz)
{
    if (hz >= 1000.0f)
        return fixed (hz * 0.001, 1) + " kHz";
    return juce::String (roundHalfEven (hz)) + " Hz";
}

float parseFrequency (const juce::String& text)
{
    const auto number = leadingNumber (text);
    return text.containsIgnoreCase ("kHz") ? number * 1000.0f : number;
}

juce::String resonance (float q)
{
    return fixed (q, 2);
}

juce::String gain (float dB)
{
    // parseGain returns -100 for its infinity texts. That is below this bound, so a typed infinity
    // shows this same fixed text again.
    if (dB <= -99.9f)
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));
    return fixed (dB, 1) + " dB";
}

float parseGain (const juce::String& text)
{
    if (text.containsChar ((juce::juce_wchar) 0x221e) || text.contains ("inf"))
        return -100.0f;
    return leadingNumber (text);
}

juce::String wobblePercent (float v)
{
    if (v >= 10.0f)
        return juce::String (roundHalfEven (v)) + "%";
    return fixed (v, 1) + "%";
}

juce::String degrees (float deg)
{
    return fixed (deg, 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String semitones (float st)
{
    return juce::String (roundHalfEven (st)) + " st";
}

juce::String rate (float hz)
{
    return fixed (hz, 2) + " Hz";
}
} // namespace ParameterText
