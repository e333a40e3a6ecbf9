#include "state/BoundedJson.h"

#include "state/StoredNumber.h"

#include <string>
#include <string_view>

namespace BoundedJson
{
namespace
{
// The parser adds up a number's leading digits in a 64-bit integer and the digits of its
// exponent in an int; these many are always safe.
constexpr size_t maxIntegerDigits = 18;
constexpr size_t maxExponentDigits = 4;

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isNumberCharacter (char c) noexcept
{
    return isDigit (c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

bool isAsciiWhitespace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t digitsFrom (std::string_view text, size_t pos) noexcept
{
    size_t n = 0;
    while (pos + n < text.size() && isDigit (text[pos + n]))
        ++n;
    return n;
}

// Whether the parser could overflow on a number spelled run: too many leading digits, or too
// many exponent digits after an optional fraction.
bool overflowsTheParser (std::string_view run) noexcept
{
    const auto integerDigits = digitsFrom (run, 0);
    if (integerDigits > maxIntegerDigits)
        return true;

    auto pos = integerDigits;
    if (pos < run.size() && run[pos] == '.')
        pos += 1 + digitsFrom (run, pos + 1);
    if (pos < run.size() && (run[pos] == 'e' || run[pos] == 'E'))
    {
        ++pos;
        if (pos < run.size() && (run[pos] == '+' || run[pos] == '-'))
            ++pos;
        return digitsFrom (run, pos) > maxExponentDigits;
    }
    return false;
}

class Scanner
{
public:
    explicit Scanner (std::string_view textToScan) : text (textToScan) {}

    // An empty message when the text may be parsed (as rewritten() if that is not empty).
    juce::String run()
    {
        int depth = 0;

        while (pos < text.size())
        {
            const char c = text[pos];

            if (c == '"' || c == '\'')
                skipString (c);
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return "nested deeper than " + juce::String (maxDepth) + " levels";
                ++pos;
            }
            else if (c == ']' || c == '}')
            {
                depth = depth > 0 ? depth - 1 : 0;
                ++pos;
            }
            else if (c == '-' || isDigit (c))
            {
                if (! number())
                    return "malformed number";
            }
            else
                ++pos;
        }

        if (! output.empty())
            output.append (text.substr (copiedUpTo));
        return {};
    }

    const std::string& rewritten() const noexcept { return output; }

private:
    // Strings are skipped whole, so brackets and digits inside them do not count.
    void skipString (char quote) noexcept
    {
        for (++pos; pos < text.size(); ++pos)
        {
            if (text[pos] == '\\')
                ++pos;
            else if (text[pos] == quote)
            {
                ++pos;
                return;
            }
        }
    }

    bool number()
    {
        const auto start = pos;
        const bool negative = text[pos] == '-';
        if (negative)
        {
            // The parser skips white space after a minus sign and takes the next character
            // as a digit, whatever it is.
            for (++pos; pos < text.size() && isAsciiWhitespace (text[pos]);)
                ++pos;
            if (pos >= text.size() || ! isDigit (text[pos]))
                return false;
        }

        const auto runStart = pos;
        while (pos < text.size() && isNumberCharacter (text[pos]))
            ++pos;
        const auto run = text.substr (runStart, pos - runStart);

        if (! overflowsTheParser (run))
            return true;

        const auto spelled = juce::String (negative ? "-" : "") + juce::String::fromUTF8 (run.data(), (int) run.size());
        const auto canonical = StoredNumber::canonicalText (spelled);
        if (! canonical)
            return false;

        output.append (text.substr (copiedUpTo, start - copiedUpTo));
        output.append (canonical->toStdString());
        copiedUpTo = pos;
        return true;
    }

    std::string_view text;
    size_t pos = 0, copiedUpTo = 0;
    std::string output;
};
} // namespace

juce::Result parse (const juce::String& text, juce::var& result)
{
    result = juce::var();
    const auto size = text.getNumBytesAsUTF8();
    if (size > (size_t) maxTextBytes)
        return juce::Result::fail ("larger than " + juce::String (maxTextBytes) + " bytes");

    Scanner scanner ({ text.toRawUTF8(), size });
    if (const auto problem = scanner.run(); problem.isNotEmpty())
        return juce::Result::fail (problem);

    const auto& rewritten = scanner.rewritten();
    return juce::JSON::parse (
        rewritten.empty() ? text : juce::String::fromUTF8 (rewritten.data(), (int) rewritten.size()), result);
}
} // namespace BoundedJson
