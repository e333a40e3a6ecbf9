/*
 * Checks BoundedJson::parse, which refuses text that is too long or nested too deeply before any
 * parsing and reads very long numbers as the double they denote. Brackets inside strings are not
 * counted toward nesting. Each number case is checked in two positions, as an object value and as
 * an array element. Malformed long numbers and bare minus signs are refused, while short malformed
 * numbers are left to the underlying parser.
 */
#include "state/BoundedJson.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Opening brackets followed by the same count of closing ones, so depth 3 gives "[[[]]]" and the
// nesting equals depth exactly.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}

TEST (BoundedJson, RefusesTextTooLargeOrTooDeepBeforeParsing)
{
    juce::var result;
    // maxDepth is the deepest level accepted; the loop below shows one more level is refused.
    EXPECT_TRUE (BoundedJson::parse (nested (BoundedJson::maxDepth), result).wasOk());

    // 100,000 levels overflow the parser's stack; they are refused unparsed, in linear time.
    for (const int depth : { BoundedJson::maxDepth + 1, 100000 })
    {
        const auto refused = BoundedJson::parse (nested (depth), result);
        EXPECT_TRUE (refused.failed()) << depth;
        // The message must mention nesting, which tells a depth refusal apart from a syntax error.
        EXPECT_TRUE (refused.getErrorMessage().contains ("nested")) << depth;
    }
    // Openers that never close, and chains of object keys, are refused just like balanced
    // brackets.
    EXPECT_TRUE (BoundedJson::parse (juce::String::repeatedString ("[", 100000), result).failed());
    EXPECT_TRUE (BoundedJson::parse (juce::String::repeatedString ("{\"a\":", 100000), result).failed());

    // Brackets inside strings do not count.
    EXPECT_TRUE (
        BoundedJson::parse ("{\"a\": \"" + juce::String::repeatedString ("[", 1000) + "\", \"b\": '{{{'}", result)
            .wasOk());
    // The escaped quote must not end the string, or the brackets after it would be counted as
    // nesting.
    EXPECT_TRUE (BoundedJson::parse (R"({"a": "\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", result).wasOk());

    // The payload alone is maxTextBytes long, so the whole text exceeds the limit although it is
    // only two levels deep.
    const auto large = "{\"name\": \"" + juce::String::repeatedString ("x", BoundedJson::maxTextBytes) + "\"}";
    EXPECT_TRUE (BoundedJson::parse (large, result).failed());
}

struct NumberCase
{
    const char* json;
    double value;
};

TEST (BoundedJson, NumbersTheParserCannotAddUpAreReadAsTheSameNumber)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A space between the minus and the digits still reads as negative, and a 23-digit integer
    // rounds to the nearest double.
    const NumberCase cases[] = {
        { "0.5", 0.5 },
        { "-7", -7.0 },
        { "1e999", inf },
        { "1e9999999999", inf },
        { "-1e9999999999", -inf },
        { "- 1e9999999999", -inf },
        { "1e-9999999999", 0.0 },
        { "12345678901234567890123", 1.2345678901234567e22 },
        { "-99999999999999999999", -1e20 },
        { "123456789012345678901234567890.5e-10", 1.2345678901234568e19 },
        { "1.5e00000000000000000002", 150.0 },
    };

    for (const auto& c : cases)
    {
        juce::var result;
        ASSERT_TRUE (
            BoundedJson::parse (juce::String ("{\"x\": ") + c.json + ", \"y\": [" + c.json + "]}", result).wasOk())
            << c.json;
        // EXPECT_DOUBLE_EQ compares within a few ULPs, and two infinities of the same sign compare
        // equal.
        EXPECT_DOUBLE_EQ ((double) result["x"], c.value) << c.json;
        EXPECT_DOUBLE_EQ ((double) result["y"][0], c.value) << c.json;
    }
}

TEST (BoundedJson, MalformedLongNumbersAndBareMinusSignsAreRefused)
{
    // Each case has a long digit or exponent run with junk after it, or a minus with no number,
    // and must fail rather than be read as a guessed value.
    for (const char* json :
         { "[1e99999999999x]", "[12345678901234567890-5]", "[1.2.3e999999]", "[-x]", "[-]", "[- .5]" })
    {
        juce::var result;
        EXPECT_TRUE (BoundedJson::parse (json, result).failed()) << json;
    }

    // Short malformed numbers are the parser's to refuse.
    juce::var result;
    EXPECT_TRUE (BoundedJson::parse ("[1-2]", result).failed());
    // This is a control: a well-formed list of short numbers still parses.
    EXPECT_TRUE (BoundedJson::parse ("[1, 2]", result).wasOk());
}
} // namespace
