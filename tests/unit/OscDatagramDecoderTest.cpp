#include "osc/OscDatagramDecoder.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace
{
std::optional<juce::OSCMessage> decode (const std::string& bytes)
{
    return OscDatagramDecoder::decode (bytes.data(), bytes.size());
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

TEST (OscDatagramDecoder, RejectsBundlesAndMalformedDatagrams)
{
    const std::string cases[] = {
        ""s,
        "/a\0\0"s,                                                    // no type tags
        "/adm/obj/1/azim\0,f\0\0"s,                                   // float missing
        "/adm/obj/1/azim\0,f\0\0\x42\x34\0"s,                         // short float
        "/adm/obj/1/azim\0,f\0\0\x42\x34\0\0\0\0\0\0"s,               // trailing bytes
        "/adm/obj/1/azim\0f\0\0\0"s,                                  // type tags without comma
        "/adm/obj/1/azim\0,d\0\0\0\0\0\0\0\0\0\0"s,                   // unsupported type
        "/adm/obj/1/azim"s,                                           // no terminator
        "/abcd\0\0,\0\0\0\0"s,                                        // address padding cut short
        "/a\0x,\0\0\0"s,                                              // non-zero padding
        "adm\0,\0\0\0"s,                                              // no leading slash
        "/a b\0\0\0\0,\0\0\0"s,                                       // space
        "/a#b\0\0\0\0,\0\0\0"s,                                       // hash
        "/adm/obj/1/\xf0\x9f\0\0\0,\0\0\0"s,                          // not ASCII: the bytes that crash JUCE's parser
        "/s\0\0,s\0\0\xc3\x28\0\0"s,                                  // string that is not UTF-8
        "/s\0\0,s\0\0abcd"s,                                          // unterminated string
        "/b\0\0,b\0\0\0\0\0\x08\x01\x02\x03\x04"s,                    // blob longer than the datagram
        "/b\0\0,b\0\0\xff\xff\xff\xf0\0\0\0\0"s,                      // negative blob size
        "#bundle\0\0\0\0\0\0\0\0\x01\0\0\0\x0c/a\0\0,f\0\0\0\0\0\0"s, // bundles are ignored
    };
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        EXPECT_FALSE (decode (bytes).has_value());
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
