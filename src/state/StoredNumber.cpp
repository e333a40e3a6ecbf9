/*
 * Reads stored numbers defensively. canonicalText walks the text once, keeping at most 20
 * significant digits and the decimal exponent of the first one, and rewrites the number as
 * d.ddde±n with |n| at most 400, or as zero or 1e999. parse handles NaN itself and lets
 * readDoubleValue read only that rewritten text. fromVar routes var values to parse or a cast, and
 * readInt and readBool finish through toInt.
 */
#include "state/StoredNumber.h"

#include <cmath>
#include <limits>

namespace StoredNumber
{
namespace
{
// Beyond these decimal exponents of the leading digit a double is infinite or zero.
constexpr int overflowExponent = 400;
constexpr int underflowExponent = -400;
// Exponent digits read in full; longer exponents only say infinite or zero.
constexpr int maxExponentDigits = 4;
// Significant digits handed on; a double needs 17.
constexpr int keptDigits = 20;
// Far beyond a double; the framework's readers make it infinite without arithmetic on it.
const char* const infiniteText = "1e999";

bool isDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

// The word must be lowercase. The text's closing 0 matches no letter, so the walk stops there. p
// advances only on a full match.
bool matchesWord (juce::String::CharPointerType& p, const char* word) noexcept
{
    auto q = p;
    for (; *word != 0; ++word, ++q)
        if (juce::CharacterFunctions::toLowerCase (*q) != (juce::juce_wchar) *word)
            return false;
    p = q;
    return true;
}
} // namespace

std::optional<juce::String> canonicalText (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const juce::String sign (*p == '-' ? "-" : "");
    if (*p == '-' || *p == '+')
        ++p;

    const auto onlyWhitespaceLeft = [] (juce::String::CharPointerType q) { return q.findEndOfWhitespace().isEmpty(); };

    // "infinity" is tried first because "inf" would match its start and leave "inity", which the
    // whitespace test refuses.
    if (matchesWord (p, "infinity") || matchesWord (p, "inf"))
        return onlyWhitespaceLeft (p) ? std::optional<juce::String> (sign + infiniteText) : std::nullopt;

    // The significant digits of the mantissa and the decimal exponent of the first one.
    juce::String digits;
    int leadExponent = 0, digitCount = 0, significantCount = 0;
    bool pointSeen = false;

    // Example: in "123.45" the 1 sets leadExponent to 0 and the 2 and 3 raise it to 2. In "0.005"
    // the zeros after the point give -2 and the 5 gives -3. Digits past keptDigits still count.
    for (;; ++p)
    {
        const auto c = *p;
        if (c == '.' && ! pointSeen)
        {
            pointSeen = true;
            continue;
        }
        if (! isDigit (c))
            break;

        ++digitCount;
        if (significantCount == 0 && c == '0')
        {
            if (pointSeen)
                --leadExponent;
            continue;
        }

        if (significantCount == 0)
            leadExponent += pointSeen ? -1 : 0;
        else if (! pointSeen)
            ++leadExponent;
        ++significantCount;
        if (digits.length() < keptDigits)
            digits += c;
    }

    // Text with no digit, such as "." or "e5", is refused. Zeros alone pass and become 0 below.
    if (digitCount == 0)
        return std::nullopt;

    int exponent = 0;
    bool hugeExponent = false, negativeExponent = false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (! isDigit (*p))
            return std::nullopt;

        // Leading zeros are skipped, and from the fifth digit on only hugeExponent is set, so
        // exponent stays below 10000.
        int exponentDigits = 0;
        for (; isDigit (*p); ++p)
        {
            if (exponentDigits == 0 && *p == '0')
                continue;
            if (++exponentDigits > maxExponentDigits)
                hugeExponent = true;
            else
                exponent = exponent * 10 + (int) (*p - '0');
        }
    }

    if (! onlyWhitespaceLeft (p))
        return std::nullopt;

    const int lead = leadExponent + (negativeExponent ? -exponent : exponent);
    // Zero digits win over any exponent, so "0e99999" gives 0. The sign is kept, so "-0.0" gives
    // "-0".
    if (significantCount == 0 || (hugeExponent && negativeExponent) || lead < underflowExponent)
        return sign + "0";
    if (hugeExponent || lead > overflowExponent)
        return sign + infiniteText;

    // For "123.45" this yields "1.2345e2"; for "0.005" it yields "5.e-3".
    return sign + digits.substring (0, 1) + "." + digits.substring (1) + "e" + juce::String (lead);
}

std::optional<double> parse (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    // canonicalText refuses "nan", so it is handled here. A sign before it is accepted and
    // dropped.
    if (matchesWord (p, "nan"))
        return p.findEndOfWhitespace().isEmpty() ? std::optional<double> (std::numeric_limits<double>::quiet_NaN())
                                                 : std::nullopt;

    const auto canonical = canonicalText (text);
    if (! canonical)
        return std::nullopt;
    auto q = canonical->getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (q);
}

std::optional<double> fromVar (const juce::var& value)
{
    if (value.isBool())
        return (bool) value ? 1.0 : 0.0;
    if (value.isInt() || value.isInt64() || value.isDouble())
        return (double) value;
    if (value.isString())
        return parse (value.toString());
    return std::nullopt;
}

int toInt (double value, int fallback) noexcept
{
    // NaN fails both range tests and must be caught before the cast. For example, 3e9 gives int's
    // maximum and -2.7 gives -2.
    if (std::isnan (value))
        return fallback;
    if (value >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) value;
}

float toFloat (double value) noexcept
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    if (std::isfinite (value))
        return (float) juce::jlimit (-largest, largest, value);
    return (float) value;
}

int readInt (const juce::var& value, int fallback)
{
    const auto number = fromVar (value);
    return number ? toInt (*number, fallback) : fallback;
}

bool readBool (const juce::var& value, bool fallback)
{
    if (value.isVoid())
        return fallback;
    if (value.isString())
    {
        const auto text = value.toString().trim();
        if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
            return true;
    }
    // Other text goes through parse: "1" is on, "0.5" truncates to 0 and is off, and "false" is
    // not a number and is off.
    const auto number = fromVar (value);
    return number && toInt (*number, 0) != 0;
}
} // namespace StoredNumber
