#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers read from stored text (session states, preset files) without handing unchecked
// text to the framework's conversions, which overflow on what a damaged file can hold: an
// exponent of ten digits, twenty integer digits, "-2147483648" negated, 1e300 cast to int.
namespace StoredNumber
{
// The number a text stands for: optional white space, an optional sign, digits with an
// optional decimal point (".5" and "5." too), an optional exponent, optional white space;
// "inf" and "nan" as the framework spells them. Magnitudes beyond a double become infinite,
// those below its smallest become zero. nullopt for any other text.
std::optional<double> parse (const juce::String& text);

// The same number as a text the framework's readers convert without overflow and exactly:
// a sign, one digit before the point, at most 20 significant digits and an exponent of at
// most three digits, "1e999" for infinite magnitudes and "0" for zero. nullopt for text
// that is not a number, and for "nan".
std::optional<juce::String> canonicalText (const juce::String& text);

// The number a stored value stands for: numbers and booleans as they are, text through
// parse; nullopt for void, objects, arrays and text that is not a number.
std::optional<double> fromVar (const juce::var& value);

// Truncated toward zero and limited to int's range; NaN gives fallback.
int toInt (double value, int fallback) noexcept;

// Limited to float's finite range, so the conversion is defined; infinities and NaN stay.
float toFloat (double value) noexcept;

// A stored integer: fromVar, then toInt; fallback when it is not a number.
int readInt (const juce::var& value, int fallback);

// A stored switch: a boolean, a number (on when its integer part is not 0), or text: "true"
// or "yes" in any case, or a number. A missing value gives fallback; anything else is off,
// as the framework reads it.
bool readBool (const juce::var& value, bool fallback);
} // namespace StoredNumber
