#include "OscTestPeer.h"

#include "osc/OscDatagramDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
// Decoded from a heap block of exactly the datagram's size, so that a sanitizer sees any read
// beyond its end.
std::vector<juce::OSCMessage> decodeAll (const std::string& bytes)
{
    const auto copy = std::make_unique<char[]> (bytes.size());
    std::memcpy (copy.get(), bytes.data(), bytes.size());
    return OscDatagramDecoder::decode (copy.get(), bytes.size());
}

// The datagram's message when it is exactly one.
std::optional<juce::OSCMessage> decode (const std::string& bytes)
{
    auto messages = decodeAll (bytes);
    if (messages.size() != 1)
        return std::nullopt;
    return std::move (messages.front());
}

// Address and first float of each message, "/a=1 /b=2".
std::string summary (const std::vector<juce::OSCMessage>& messages)
{
    juce::StringArray parts;
    for (const auto& m : messages)
        parts.add (m.getAddressPattern().toString() + "=" +
                   (m.size() > 0 && m[0].isFloat32() ? juce::String (m[0].getFloat32()) : juce::String ("?")));
    return parts.joinIntoString (" ").toStdString();
}
} // namespace

TEST (OscDatagramDecoder, DecodesWellFormedMessages)
{
    // 45.0f is 0x42340000; -2 is 0xfffffffe.
    auto m = decode ("/adm/obj/3/aed\0\0,fis\0\0\0\0\x42\x34\0\0\xff\xff\xff\xfe"
                     "caf\xc3\xa9\0\0\0"s);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->getAddressPattern().toString(), "/adm/obj/3/aed");
    ASSERT_EQ (m->size(), 3);
    EXPECT_TRUE ((*m)[0].isFloat32());
    EXPECT_FLOAT_EQ ((*m)[0].getFloat32(), 45.0f);
    EXPECT_EQ ((*m)[1].getInt32(), -2);
    EXPECT_EQ ((*m)[2].getString(), juce::String::fromUTF8 ("caf\xc3\xa9"));

    m = decode ("/x\0\0,\0\0\0"s);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->size(), 0);

    m = decode ("/b\0\0,br\0\0\0\0\x03\x01\x02\x03\0\x11\x22\x33\x44"s);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ ((*m)[0].getBlob().getSize(), 3u);
    EXPECT_TRUE ((*m)[1].isColour());
}

TEST (OscDatagramDecoder, RejectsMalformedDatagrams)
{
    const std::string cases[] = {
        ""s,
        "/a\0\0"s,                                      // no type tags
        "/adm/obj/1/azim\0,f\0\0"s,                     // float missing
        "/adm/obj/1/azim\0,f\0\0\x42\x34\0"s,           // short float
        "/adm/obj/1/azim\0,f\0\0\x42\x34\0\0\0\0\0\0"s, // trailing bytes
        "/adm/obj/1/azim\0f\0\0\0"s,                    // type tags without comma
        "/adm/obj/1/azim\0,d\0\0\0\0\0\0\0\0\0\0"s,     // unsupported type
        "/adm/obj/1/azim"s,                             // no terminator
        "/abcd\0\0,\0\0\0\0"s,                          // address padding cut short
        "/a\0x,\0\0\0"s,                                // non-zero padding
        "adm\0,\0\0\0"s,                                // no leading slash
        "/a b\0\0\0\0,\0\0\0"s,                         // space
        "/a#b\0\0\0\0,\0\0\0"s,                         // hash
        "/adm/obj/1/\xf0\x9f\0\0\0,\0\0\0"s,            // not ASCII: the bytes that crash JUCE's parser
        "/s\0\0,s\0\0\xc3\x28\0\0"s,                    // string that is not UTF-8
        "/s\0\0,s\0\0abcd"s,                            // unterminated string
        "/b\0\0,b\0\0\0\0\0\x08\x01\x02\x03\x04"s,      // blob longer than the datagram
        "/b\0\0,b\0\0\xff\xff\xff\xf0\0\0\0\0"s,        // negative blob size
        "#bundle\0"s,                                   // bundle without its time tag
        "#bundle\0\0\0\0\0"s,                           // time tag cut short
    };
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        EXPECT_TRUE (decodeAll (bytes).empty());
    }
}

TEST (OscDatagramDecoder, UnpacksBundlesUpToTheFirstMalformedElement)
{
    using namespace osctest;
    const auto a = floatMessage ("/a", 1.0f), b = floatMessage ("/b", 2.0f), c = floatMessage ("/c", 3.0f);
    // Bundles nested to the given depth around one message, the outermost being depth 1.
    const auto nested = [] (int depth, const std::string& inner) {
        auto bytes = inner;
        for (int d = 0; d < depth; ++d)
            bytes = bundle ({ bytes });
        return bytes;
    };
    const auto depthLimit = OscDatagramDecoder::maxBundleDepth;

    struct Case
    {
        const char* name;
        std::string datagram;
        std::string messages;
    };
    const Case cases[] = {
        { "one message", bundle ({ a }), "/a=1" },
        { "messages in order", bundle ({ c, a, b }), "/c=3 /a=1 /b=2" },
        { "no elements", bundleHeader(), "" },
        { "nested between messages", bundle ({ a, bundle ({ b, bundle ({ c }) }), a }), "/a=1 /b=2 /c=3 /a=1" },
        { "nested to the limit", nested (depthLimit, a), "/a=1" },
        { "nested beyond the limit", nested (depthLimit + 1, a), "" },
        { "too deep ends only the bundle holding it", bundle ({ a, bundle ({ b, nested (depthLimit - 1, c), a }), b }),
          "/a=1 /b=2 /a=1 /b=2" },
        { "element size beyond the datagram", bundleHeader() + element (a) + bigEndian (0x7fffffff) + b, "/a=1" },
        { "negative element size", bundleHeader() + element (a) + bigEndian (0xfffffff0u) + b, "/a=1" },
        { "element size not a multiple of four",
          bundleHeader() + element (a) + bigEndian ((juce::uint32) b.size() - 2) + b, "/a=1" },
        { "element of no bytes", bundleHeader() + element (a) + bigEndian (0) + element (b), "/a=1" },
        { "malformed message element", bundle ({ a, "/b\0\0,f\0\0"s, c }), "/a=1" },
        { "malformed first element", bundle ({ "/b\0\0,x\0\0"s, a }), "" },
        // The nested bundle's own size is sound, so only the nested bundle ends.
        { "malformed element of a nested bundle", bundle ({ a, bundle ({ b, "/x\0\0,f\0\0"s, a }), c }),
          "/a=1 /b=2 /c=3" },
        { "nested size beyond its bundle",
          bundle ({ a, bundleHeader() + element (b) + bigEndian ((juce::uint32) c.size() + 4) + c }) + element (c),
          "/a=1 /b=2 /c=3" },
        { "nested bundle without its time tag", bundle ({ a, "#bundle\0"s, b }), "/a=1" },
        { "element shorter than its message", bundleHeader() + bigEndian (8) + a, "" },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        EXPECT_EQ (summary (decodeAll (test.datagram)), test.messages);
    }
}

TEST (OscDatagramDecoder, SurvivesRandomBytes)
{
    juce::Random random (99);
    std::string bytes;
    int decoded = 0;
    for (int n = 0; n < 20000; ++n)
    {
        bytes.resize ((size_t) random.nextInt (96));
        for (auto& b : bytes)
            b = (char) random.nextInt (256);
        if (n % 2 == 0 && bytes.size() >= 8)
            bytes.replace (0, 8, "/adm/o\0\0"s); // a valid address, random type tags and arguments
        if (decode (bytes).has_value())
            ++decoded;
    }
    EXPECT_LT (decoded, 20000);
}

namespace
{
// A random bundle at nesting depth `depth` (within the limit) of float messages and bundles;
// the summary of each message it holds is appended to `expected` in order.
std::string randomBundle (juce::Random& random, int depth, std::vector<std::string>& expected)
{
    auto bytes = osctest::bundleHeader();
    for (int k = random.nextInt (4); --k >= 0;)
    {
        if (depth < OscDatagramDecoder::maxBundleDepth && random.nextInt (3) == 0)
        {
            bytes += osctest::element (randomBundle (random, depth + 1, expected));
            continue;
        }
        const auto address = "/m" + std::to_string (expected.size());
        const auto value = (float) random.nextInt (1000);
        bytes += osctest::element (osctest::floatMessage (address, value));
        expected.push_back (summary ({ juce::OSCMessage (juce::OSCAddressPattern (juce::String (address)), value) }));
    }
    return bytes;
}
} // namespace

TEST (OscDatagramDecoder, SurvivesDamagedBundles)
{
    juce::Random random (2024);
    for (int n = 0; n < 3000; ++n)
    {
        std::vector<std::string> expected;
        const auto whole = randomBundle (random, 1, expected);
        const auto summaries = [] (const std::vector<juce::OSCMessage>& messages) {
            std::vector<std::string> result;
            for (const auto& m : messages)
                result.push_back (summary ({ m }));
            return result;
        };
        ASSERT_EQ (summaries (decodeAll (whole)), expected);

        // Cut anywhere, a bundle gives the messages of its complete elements: a leading part.
        for (size_t size = 4; size < whole.size(); size += 4)
        {
            const auto got = summaries (decodeAll (whole.substr (0, size)));
            ASSERT_LE (got.size(), expected.size());
            ASSERT_TRUE (std::equal (got.begin(), got.end(), expected.begin())) << size;
        }

        // Flipped bits and sizes that lie: no read outside the datagram (the sanitizer builds
        // see it), and never more messages than the bytes can hold.
        for (int m = 0; m < 10; ++m)
        {
            auto damaged = whole;
            const auto at = (size_t) random.nextInt ((int) damaged.size());
            if (m % 2 == 0)
                damaged[at] = (char) (damaged[at] ^ (1 << random.nextInt (8)));
            else
            {
                const juce::uint32 lies[] = { 0, 2, 4, 8, 0x7fffffffu, 0xfffffffcu, (juce::uint32) whole.size() };
                damaged.replace (at & ~(size_t) 3, 4, osctest::bigEndian (lies[random.nextInt (7)]));
            }
            EXPECT_LE (decodeAll (damaged).size(), damaged.size() / 12);
        }
    }
}
