#include "state/XmlShape.h"

#include <cstring>
#include <string_view>

namespace XmlShape
{
namespace
{
bool startsWithIgnoringCase (std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? (char) (c + ('a' - 'A')) : c) != prefix[i])
            return false;
    }
    return true;
}

bool isHexDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

bool isDecimalDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Whether the text after an '&' is an entity the parser turns into one character, consuming
// exactly up to its ';': the five predefined names (any case, as the parser compares them),
// "#" and 1 to 12 decimal digits, or "#x" and 1 to 8 hex digits. Anything else the parser
// reads up to the next ';' wherever that is, which can move it past a quote or into markup.
bool isSingleCharacterEntity (std::string_view rest) noexcept
{
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWithIgnoringCase (rest, name))
            return true;

    if (rest.empty() || rest[0] != '#')
        return false;

    const bool hex = rest.size() > 1 && (rest[1] | 0x20) == 'x';
    const size_t first = hex ? 2 : 1;
    const size_t maxDigits = hex ? 8 : 12;
    size_t i = first;
    while (i < rest.size() && i - first < maxDigits && (hex ? isHexDigit (rest[i]) : isDecimalDigit (rest[i])))
        ++i;
    return i > first && i < rest.size() && rest[i] == ';';
}

class Scanner
{
public:
    Scanner (std::string_view textToScan, const Limits& l) : text (textToScan), limits (l) {}

    bool run() noexcept
    {
        while (pos < text.size())
        {
            const char c = text[pos];

            if (c == '&')
            {
                if (! isSingleCharacterEntity (text.substr (pos + 1)))
                    return false;
                ++pos;
            }
            else if (c != '<')
                ++pos;
            else if (! markup())
                return false;
        }
        return true;
    }

private:
    bool at (std::string_view prefix) const noexcept { return text.substr (pos, prefix.size()) == prefix; }

    // Moves past the next occurrence of terminator, or to the end when there is none.
    void skipPast (size_t from, std::string_view terminator) noexcept
    {
        const auto found = text.find (terminator, from);
        pos = found == std::string_view::npos ? text.size() : found + terminator.size();
    }

    // At a '<' in element content or between elements.
    bool markup() noexcept
    {
        if (at ("</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            skipPast (pos, ">");
            return true;
        }
        if (at ("<!--"))
        {
            skipPast (pos + 4, "-->");
            return true;
        }
        if (at ("<![CDATA["))
        {
            skipPast (pos + 9, "]]>");
            return true;
        }
        if (at ("<?"))
        {
            skipPast (pos + 2, "?>");
            return true;
        }
        if (at ("<!"))
            return false; // a document type declaration can define entities

        if (++depth > limits.maxDepth || ++elements > limits.maxElements)
            return false;
        return tag();
    }

    // From the '<' of an opening tag to its end.
    bool tag() noexcept
    {
        for (++pos; pos < text.size();)
        {
            const char c = text[pos];

            if (c == '"' || c == '\'')
            {
                if (! quotedValue (c))
                    return false;
            }
            else if (c == '=')
            {
                if (++attributes > limits.maxAttributes)
                    return false;
                ++pos;
            }
            else if (c == '<')
                return false; // the parser would skip a comment here that this count does not
            else if (c == '/' && at ("/>"))
            {
                --depth;
                pos += 2;
                return true;
            }
            else if (c == '>')
            {
                ++pos;
                return true;
            }
            else
                ++pos;
        }
        return true;
    }

    bool quotedValue (char quote) noexcept
    {
        for (++pos; pos < text.size(); ++pos)
        {
            const char c = text[pos];
            if (c == quote)
            {
                ++pos;
                return true;
            }
            if (c == '&' && ! isSingleCharacterEntity (text.substr (pos + 1)))
                return false;
        }
        return true;
    }

    std::string_view text;
    const Limits& limits;
    size_t pos = 0;
    int depth = 0, elements = 0, attributes = 0;
};
} // namespace

bool fitsWithin (const char* text, int length, const Limits& limits) noexcept
{
    if (text == nullptr || length <= 0)
        return true;
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) length));
    const auto size = zero != nullptr ? (size_t) (zero - text) : (size_t) length;
    return Scanner ({ text, size }, limits).run();
}
} // namespace XmlShape
