/*
 * Checks the text that parameters show in hosts and the parsing of typed text back to values,
 * through the real parameter tree. It also calls ParameterText's rounding helpers directly. Values
 * go in and come out in real units, converted through the parameter's normalised range on each
 * side.
 */
#include "vocabulary/ParameterText.h"
#include "ParameterTreeProcessor.h"
#include "vocabulary/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
struct ToTextCase
{
    const char* id;
    float value;
    const char* text;
};

struct FromTextCase
{
    const char* id;
    const char* text;
    float value;
};

juce::String utf8 (const char* s)
{
    // Expected strings are written as UTF-8 byte escapes and must be decoded as UTF-8 to compare
    // equal to the parameters' text.
    return juce::String (juce::CharPointer_UTF8 (s));
}
} // namespace

TEST (ParameterText, ValueToText)
{
    ParameterTreeProcessor processor;
    auto& tree = processor.tree;
    // Several cases sit on unit switch points. 999.6 rounds to "1000 ms" yet stays in
    // milliseconds, while 1000 switches to seconds. 999 Hz stays in hertz while 1000 shows kHz.
    // -99.9 and -100 give the floor text, while -99.8 still shows a number. Negative percentages
    // keep one decimal where positive whole ones do not.
    const ToTextCase cases[] = {
        { "delayTime", 500.0f, "500 ms" },
        { "delayTime", 999.6f, "1000 ms" },
        { "delayTime", 1000.0f, "1.00 s" },
        { "delayTime", 1500.0f, "1.50 s" },
        { "noteDivision", 3.0f, "3/16" },
        { "noteDivision", 24.0f, "24/16" },
        { "noteDivision", 0.5f, "1/32" },
        { "noteDivision", 4.0f, "1/4" },
        { "noteDivision", 32.0f, "2/1" },
        { "noteDivision", 1.0f, "1/16" },
        { "feedback", 0.3f, "30%" },
        { "filterLP", 999.0f, "999 Hz" },
        { "filterLP", 1000.0f, "1.0 kHz" },
        { "filterHP", 50.0f, "50 Hz" },
        { "filterHPQ", 0.707f, "0.71" },
        { "inputGain", -99.9f, "-\xe2\x88\x9e dB" },
        { "inputGain", -100.0f, "-\xe2\x88\x9e dB" },
        { "inputGain", -99.8f, "-99.8 dB" },
        { "outputGain", -6.0f, "-6.0 dB" },
        { "wobbleAmount", 25.0f, "25%" },
        { "wobbleAmount", 7.5f, "7.5%" },
        { "globalTapDoppler", -50.0f, "-50.0%" },
        { "globalTapDoppler", 50.0f, "50%" },
        { "globalTapAzimuth", -45.0f, "-45.0\xc2\xb0" },
        { "object1_elevation", 12.5f, "12.5\xc2\xb0" },
        { "object2_pitchShift", -7.0f, "-7 st" },
        { "object3_trajectorySpeed", 0.3f, "0.30 Hz" },
        { "object4_dopplerAmount", 0.5f, "50%" },
    };

    for (const auto& c : cases)
    {
        auto* p = tree.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // getText takes a normalised value, so the real value is converted to 0..1 first.
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.value), 4), utf8 (c.text)) << c.id << " " << c.value;
    }
}

TEST (ParameterText, TextToValue)
{
    ParameterTreeProcessor processor;
    auto& tree = processor.tree;
    const FromTextCase cases[] = {
        { "delayTime", "1.5 s", 1500.0f },
        { "delayTime", "250ms", 250.0f },
        { "delayTime", "2", 2.0f },
        { "delayTime", "1.2 S", 1200.0f },
        { "feedback", "45%", 0.45f },
        { "filterLP", "2.5 kHz", 2500.0f },
        { "filterLP", "800", 800.0f },
        { "inputGain", "-inf", -100.0f },
        { "inputGain", "-\xe2\x88\x9e dB", -100.0f },
        { "inputGain", "-12.5 dB", -12.5f },
        { "object1_dopplerAmount", "20%", 0.2f },
        // No parse rule: the framework's plain number reading.
        { "filterHPQ", "2.5", 2.5f },
        { "noteDivision", "8", 8.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = tree.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // The 0.051 tolerance absorbs snapping to each parameter's step. Suffixes are read
        // case-insensitively, so "1.2 S" is 1200 ms, and a bare "2" on delayTime is read as
        // milliseconds.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (utf8 (c.text))), c.value, 0.051f)
            << c.id << " '" << c.text << "'";
    }
}

TEST (ParameterText, RoundingSendsHalvesToTheEvenNeighbour)
{
    // Halves go to the even neighbour: 2.5 ms shows 2 and 3.5 ms shows 4. Likewise 12.5% shows 12,
    // -2.5 st shows -2, and a division of 0.75 rounded to one decimal shows 0.8.
    EXPECT_EQ (ParameterText::time (2.5f), "2 ms");
    EXPECT_EQ (ParameterText::time (3.5f), "4 ms");
    EXPECT_EQ (ParameterText::percent (0.125f), "12%");
    EXPECT_EQ (ParameterText::semitones (-2.5f), "-2 st");
    EXPECT_EQ (ParameterText::division (2.5f), "2/16");
    EXPECT_EQ (ParameterText::division (0.75f), "0.8/16");
}
