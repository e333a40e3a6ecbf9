/*
 * Checks StoredNumber's text parsing and its clamped conversions. parse turns stored text into an
 * optional double, and canonicalText rewrites such text in a short exponent form. toInt, toFloat,
 * readInt and readBool narrow a double or a juce::var into the target type, saturating at its
 * limits and using a default on NaN or unreadable input.
 */
#include "state/StoredNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

struct ParseCase
{
    const char* text;
    std::optional<double> value;
};

TEST (StoredNumber, ParsesStoredTextWithoutOverflow)
{
    // Surrounding spaces, a leading '+' and a dot with digits on one side only are accepted.
    // Out-of-range exponents saturate to infinity or zero however many digits they have, and a
    // zero mantissa stays 0. Trailing text, a bare 'e', a lone dot or a doubled sign gives no
    // value.
    const ParseCase cases[] = {
        { "0.5", 0.5 },
        { "  -12.25 ", -12.25 },
        { "+3", 3.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "0", 0.0 },
        { "000123", 123.0 },
        { "0.00123", 0.00123 },
        { "1e3", 1000.0 },
        { "2.5E-3", 0.0025 },
        { "0.300000011920929", 0.300000011920929 },
        { "20000", 20000.0 },
        { "123456789012345678901234567890", 1.2345678901234568e29 },
        { "1e300", 1e300 },
        { "1e999", inf },
        { "-1e999", -inf },
        { "1e9999999999", inf },
        { "-1e9999999999", -inf },
        { "1e-9999999999", 0.0 },
        { "1e00000000000000000003", 1000.0 },
        { "0e9999999999", 0.0 },
        { "-2147483648", -2147483648.0 },
        { "inf", inf },
        { "-Infinity", -inf },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "1x", std::nullopt },
        { "1e", std::nullopt },
        { ".", std::nullopt },
        { "--1", std::nullopt },
        { "1 2", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto parsed = StoredNumber::parse (c.text);
        ASSERT_EQ (parsed.has_value(), c.value.has_value()) << c.text;
        if (c.value)
        {
            EXPECT_DOUBLE_EQ (*parsed, *c.value) << c.text;
        }
    }

    EXPECT_TRUE (std::isnan (*StoredNumber::parse ("nan")));
}

TEST (StoredNumber, CanonicalTextIsShortAndReadsBackTheSameNumber)
{
    // Twenty significant digits are kept, an exponent past 999 becomes 999 (still read back as
    // infinity), zero loses its exponent, and a plain integer gets the "e0" form.
    EXPECT_EQ (StoredNumber::canonicalText ("12345678901234567890123"), juce::String ("1.2345678901234567890e22"));
    EXPECT_EQ (StoredNumber::canonicalText ("-1e9999999999"), juce::String ("-1e999"));
    EXPECT_EQ (StoredNumber::canonicalText ("0.000e5"), juce::String ("0"));
    EXPECT_EQ (StoredNumber::canonicalText ("5"), juce::String ("5.e0"));
    EXPECT_FALSE (StoredNumber::canonicalText ("nan"));
    EXPECT_FALSE (StoredNumber::canonicalText ("twelve"));
}

TEST (StoredNumber, ConversionsStayInsideTheirTypes)
{
    // Truncates toward zero and saturates at the int limits; the second argument is returned only
    // for NaN.
    EXPECT_EQ (StoredNumber::toInt (2.9, 7), 2);
    EXPECT_EQ (StoredNumber::toInt (-1.7, 7), -1);
    EXPECT_EQ (StoredNumber::toInt (1e300, 7), intMax);
    EXPECT_EQ (StoredNumber::toInt (-1e300, 7), intMin);
    EXPECT_EQ (StoredNumber::toInt (inf, 7), intMax);
    EXPECT_EQ (StoredNumber::toInt (std::nan (""), 7), 7);

    // Finite values beyond the float range clamp to the largest float, while infinity stays
    // infinite.
    EXPECT_EQ (StoredNumber::toFloat (1e300), std::numeric_limits<float>::max());
    EXPECT_EQ (StoredNumber::toFloat (-1e300), -std::numeric_limits<float>::max());
    EXPECT_EQ (StoredNumber::toFloat (-inf), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (StoredNumber::toFloat (0.25), 0.25f);

    // Values as a state holds them (text) and as a preset file holds them (numbers).
    EXPECT_EQ (StoredNumber::readInt ("-2147483648", 5), intMin);
    EXPECT_EQ (StoredNumber::readInt ("99999999999", 5), intMax);
    EXPECT_EQ (StoredNumber::readInt (juce::var (1e300), 5), intMax);
    // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits; the result saturates to intMax.
    EXPECT_EQ (StoredNumber::readInt (juce::var ((juce::int64) 4294967297), 5), intMax);
    EXPECT_EQ (StoredNumber::readInt ("four", 5), 5);
    EXPECT_EQ (StoredNumber::readInt (juce::var(), 5), 5);

    // Text is trimmed and matched without case, and a non-zero number is true. An empty var gives
    // the fallback, but "-2147483648x" gives false even with a true fallback.
    EXPECT_TRUE (StoredNumber::readBool ("1", false));
    EXPECT_TRUE (StoredNumber::readBool (" YES ", false));
    EXPECT_TRUE (StoredNumber::readBool (juce::var (2.5), false));
    EXPECT_FALSE (StoredNumber::readBool ("0", true));
    EXPECT_FALSE (StoredNumber::readBool ("-2147483648x", true));
    EXPECT_TRUE (StoredNumber::readBool (juce::var(), true));
}
} // namespace
