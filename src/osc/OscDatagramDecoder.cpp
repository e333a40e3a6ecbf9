/*
 * Turns one datagram into juce::OSCMessage values, checking every byte before anything is built.
 * decode looks for the "#bundle" tag. Plain data goes to decodeMessage, which must use up exactly
 * its size. A bundle goes to decodeBundle, which walks size-prefixed elements, recurses into
 * nested bundles and appends to one shared vector. Every field is read through Reader, which moves
 * its position only after a bounds and padding check.
 */
#include "osc/OscDatagramDecoder.h"

#include <cstring>
#include <limits>
#include <optional>

namespace OscDatagramDecoder
{
namespace
{
// Reads the 4-byte aligned fields of an OSC message, never past `size`.
struct Reader
{
    const unsigned char* data;
    size_t size;
    // Offset of the next unread byte. Each successful read moves it by a multiple of four and
    // never past size, so it stays aligned and remaining() cannot underflow.
    size_t position = 0;

    size_t remaining() const noexcept { return size - position; }

    // A NUL-terminated string padded with zeros to a multiple of four bytes.
    bool readString (const char*& text, size_t& length) noexcept
    {
        if (position >= size)
            return false;
        const auto* start = data + position;
        // The search covers only the remaining bytes, so a string with no terminator before the
        // end fails instead of reading past size.
        const auto* nul = static_cast<const unsigned char*> (std::memchr (start, 0, remaining()));
        if (nul == nullptr)
            return false;

        length = (size_t) (nul - start);
        // The text, its NUL and the zero padding, rounded up to four: 3 characters take 4 bytes,
        // while 4 take 8 because the NUL needs a byte of its own.
        const size_t padded = (length + 4) & ~(size_t) 3;
        if (padded > remaining())
            return false;
        // The padding must be zero, so stray bytes after the NUL reject the field.
        for (size_t k = length; k < padded; ++k)
            if (start[k] != 0)
                return false;

        text = reinterpret_cast<const char*> (start);
        position += padded;
        return true;
    }

    bool readWord (juce::uint32& value) noexcept
    {
        if (remaining() < 4)
            return false;
        const auto* p = data + position;
        // The four bytes are read most significant first, as OSC sends them.
        value = ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) |
            (juce::uint32) p[3];
        position += 4;
        return true;
    }

    bool readBlob (juce::MemoryBlock& blob) noexcept
    {
        juce::uint32 word = 0;
        if (! readWord (word))
            return false;
        const auto length = (size_t) word;
        // A blob has no terminator, so only its length is rounded up: 5 becomes 8, while 8 and 0
        // stay as they are.
        const size_t padded = (length + 3) & ~(size_t) 3;
        // A length with the top bit set, negative as an int32, is refused, as is one whose padded
        // size runs past the data.
        if (word > 0x7fffffffu || padded > remaining())
            return false;
        for (size_t k = length; k < padded; ++k)
            if (data[position + k] != 0)
                return false;
        // Only the stated length is copied; the padding is checked above but left out of the blob.
        blob.replaceAll (data + position, length);
        position += padded;
        return true;
    }
};

// What juce::OSCAddressPattern accepts without complaint: a leading "/" and printable ASCII
// other than space and "#".
bool isValidAddress (const char* text, size_t length) noexcept
{
    if (length == 0 || text[0] != '/')
        return false;
    for (size_t k = 0; k < length; ++k)
    {
        const char c = text[k];
        // A byte above 0x7e fails either way: below '!' when char is signed, above '~' when it is
        // unsigned.
        if (c < '!' || c > '~' || c == '#')
            return false;
    }
    return true;
}

bool isSupportedType (char type) noexcept
{
    return type == 'i' || type == 'f' || type == 's' || type == 'b' || type == 'r';
}

// One message filling exactly `size` bytes.
std::optional<juce::OSCMessage> decodeMessage (const unsigned char* bytes, size_t size)
{
    // The smallest message is a four-byte address such as "/a" plus a four-byte type string ",".
    // Anything shorter or unaligned is rejected before any read.
    if (size < 8 || size % 4 != 0)
        return std::nullopt;

    Reader reader { bytes, size };

    const char* address = nullptr;
    size_t addressLength = 0;
    if (! reader.readString (address, addressLength) || ! isValidAddress (address, addressLength))
        return std::nullopt;

    const char* types = nullptr;
    size_t typesLength = 0;
    if (! reader.readString (types, typesLength) || typesLength == 0 || types[0] != ',')
        return std::nullopt;
    // Every tag is checked before any argument is read, so an unknown tag rejects the message
    // without consuming its arguments.
    for (size_t k = 1; k < typesLength; ++k)
        if (! isSupportedType (types[k]))
            return std::nullopt;

    // The address has passed isValidAddress, so the ASCII conversion only ever sees bytes
    // 0x21..0x7e.
    juce::OSCMessage message { juce::OSCAddressPattern (
        juce::String (juce::CharPointer_ASCII (address), addressLength)) };

    for (size_t k = 1; k < typesLength; ++k)
    {
        juce::uint32 word = 0;
        switch (types[k])
        {
            case 'i':
                if (! reader.readWord (word))
                    return std::nullopt;
                message.addInt32 ((juce::int32) word);
                break;
            case 'f':
            {
                if (! reader.readWord (word))
                    return std::nullopt;
                float value = 0.0f;
                // Copies the word's bit pattern instead of converting its integer value, which
                // turns the big-endian word into an IEEE float.
                std::memcpy (&value, &word, sizeof (value));
                message.addFloat32 (value);
                break;
            }
            case 's':
            {
                const char* text = nullptr;
                size_t length = 0;
                // The length cap is needed because the JUCE calls take an int. The UTF-8 check
                // runs before fromUTF8 builds a string.
                if (! reader.readString (text, length) || length > (size_t) std::numeric_limits<int>::max() ||
                    ! juce::CharPointer_UTF8::isValidString (text, (int) length))
                    return std::nullopt;
                message.addString (juce::String::fromUTF8 (text, (int) length));
                break;
            }
            case 'b':
            {
                juce::MemoryBlock blob;
                if (! reader.readBlob (blob))
                    return std::nullopt;
                message.addBlob (std::move (blob));
                break;
            }
            case 'r':
                if (! reader.readWord (word))
                    return std::nullopt;
                message.addColour (juce::OSCColour::fromInt32 (word));
                break;
            default: return std::nullopt;
        }
    }

    // Bytes left over after the last argument reject the whole message.
    if (reader.position != size)
        return std::nullopt;
    return message;
}

// Eight bytes with the NUL: exactly the padded OSC string that opens a bundle.
constexpr char bundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0' };
// 8 + 8 = 16 bytes before the first element's size word.
constexpr size_t bundleHeaderBytes = sizeof (bundleTag) + 8; // the tag and a 64-bit time tag

bool isBundle (const unsigned char* bytes, size_t size) noexcept
{
    // Only the tag is compared; each caller checks separately that the full header fits.
    return size >= sizeof (bundleTag) && std::memcmp (bytes, bundleTag, sizeof (bundleTag)) == 0;
}

// The elements of a bundle of `size` bytes at nesting depth `depth`, appended to `out` until
// the end or the first malformed element.
void decodeBundle (const unsigned char* bytes, size_t size, int depth, std::vector<juce::OSCMessage>& out)
{
    // Starting at the end of the header skips the time tag without reading it.
    Reader reader { bytes, size, bundleHeaderBytes };
    while (reader.remaining() > 0)
    {
        juce::uint32 elementSize = 0;
        // A zero size is refused so that the loop always advances. A size past the remaining bytes
        // would let the element overrun its bundle.
        if (! reader.readWord (elementSize) || elementSize == 0 || elementSize % 4 != 0 ||
            (size_t) elementSize > reader.remaining())
            return;

        const auto* element = bytes + reader.position;
        // The outer reader moves past the element before it is decoded, so nothing the nested
        // decode does can shift the outer position.
        reader.position += elementSize;

        if (isBundle (element, elementSize))
        {
            // The datagram's own bundle is depth 1, so nested bundles are accepted up to depth 4.
            // A bundle element found inside a depth-4 bundle ends it.
            if (depth >= maxBundleDepth || elementSize < bundleHeaderBytes)
                return;
            // A malformed element inside the nested bundle stops only that bundle; this loop then
            // goes on with the next element.
            decodeBundle (element, elementSize, depth + 1, out);
        }
        else if (auto message = decodeMessage (element, elementSize))
            out.push_back (std::move (*message));
        else
            return;
    }
}
} // namespace

std::vector<juce::OSCMessage> decode (const void* data, size_t size)
{
    std::vector<juce::OSCMessage> messages;
    const auto* bytes = static_cast<const unsigned char*> (data);
    // Null or misaligned data gives an empty result.
    if (bytes == nullptr || size % 4 != 0)
        return messages;

    if (isBundle (bytes, size))
    {
        // A bundle tag without a complete time tag yields no messages.
        if (size >= bundleHeaderBytes)
            decodeBundle (bytes, size, 1, messages);
    }
    else if (auto message = decodeMessage (bytes, size))
        messages.push_back (std::move (*message));
    return messages;
}
} // namespace OscDatagramDecoder
