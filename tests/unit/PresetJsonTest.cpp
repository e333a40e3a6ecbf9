/*
 * Unit tests for PresetJson, which turns JSON text into a PresetData record and writes records
 * back as JSON. parsePresetJson is lenient: keys that are missing or mistyped, and input that is
 * not an object, read as defaults. readPresetFile reports a problem for the same kinds of input.
 * toJson writes a fixed layout that must read back into an equal record. The cases pin down the
 * fallback rules, the legacy shape numbers, how tap arrays of the wrong length are read, numeric
 * limits, and the writer's exact text.
 */
#include <gtest/gtest.h>

#include "state/FactoryPresets.h"
#include "state/PresetJson.h"

#include <limits>
#include <string>

using PresetJson::parsePresetJson;

TEST (PresetJson, MissingKeysReadAsEmptyValuesExceptResonances)
{
    // Only "name" is given, so every other field shows what a missing key reads as: zero, false or
    // empty, except the two filter resonances, which fall back to 0.707.
    const auto p = parsePresetJson (R"({"name": "X"})");

    EXPECT_EQ (p.name, "X");
    EXPECT_EQ (p.category, "");
    EXPECT_EQ (p.delayTime, 0.0f);
    EXPECT_EQ (p.noteDivision, 0.0f);
    EXPECT_EQ (p.feedback, 0.0f);
    EXPECT_EQ (p.filterLP, 0.0f);
    EXPECT_EQ (p.filterHP, 0.0f);
    EXPECT_EQ (p.filterLPQ, 0.707f);
    EXPECT_EQ (p.filterHPQ, 0.707f);
    EXPECT_EQ (p.dryWet, 0.0f);
    EXPECT_EQ (p.algorithm, 0);
    EXPECT_FALSE (p.factory);

    for (const auto& tap : p.taps)
        EXPECT_EQ (tap, PresetTap {});
}

TEST (PresetJson, ResonancesFallBackOnlyWhenMissingOrNull)
{
    // A null value counts as missing, so LPQ takes the 0.707 fallback, while a number that is
    // present is kept as written.
    const auto nulls = parsePresetJson (R"({"filterLPQ": null, "filterHPQ": 2.5})");
    EXPECT_EQ (nulls.filterLPQ, 0.707f);
    EXPECT_EQ (nulls.filterHPQ, 2.5f);

    // The fallback applies only when the key is missing or null: an explicit 0 is kept, and a
    // wrong-typed value such as the string "x" reads as 0, not 0.707.
    const auto zeros = parsePresetJson (R"({"filterLPQ": 0, "filterHPQ": "x"})");
    EXPECT_EQ (zeros.filterLPQ, 0.0f);
    EXPECT_EQ (zeros.filterHPQ, 0.0f);
}

TEST (PresetJson, AnythingButAnObjectGivesTheDefaultRecord)
{
    // Covers empty and blank text, non-JSON, arrays (even one holding a valid preset object), bare
    // scalars and two malformed objects. Each must equal a default-constructed PresetData, and the
    // input is printed on failure.
    for (const char* text : { "", "   ", "not json", "[1, 2, 3]", "[{\"name\": \"X\"}]", "42", "\"text\"",
                              "{\"name\": \"X\"", "{\"name\" \"X\"}" })
        EXPECT_EQ (parsePresetJson (text), PresetData {}) << text;
}

TEST (PresetJson, ValuesAreTruncatedButNotClamped)
{
    // Fractions stored in int fields truncate toward zero, so 2.9 becomes 2 and -1.7 becomes -1.
    // Out-of-range values such as feedback 7.5, hrtfProfile 99, distance -0.5 and inputChannel 5
    // pass through unchanged, leaving limits to the parameter ranges.
    const auto p = parsePresetJson (R"({"syncMode": 2.9, "algorithm": -1.7, "noteDivision": 0,
                                        "feedback": 7.5, "tempoSync": true, "hrtfProfile": 99,
                                        "taps": [{"distance": -0.5, "inputChannel": 5, "enabled": true}]})");
    EXPECT_EQ (p.syncMode, 2);
    EXPECT_EQ (p.algorithm, -1);
    EXPECT_EQ (p.noteDivision, 0.0f);
    EXPECT_EQ (p.feedback, 7.5f);
    EXPECT_TRUE (p.tempoSync);
    EXPECT_EQ (p.hrtfProfile, 99);
    EXPECT_EQ (p.taps[0].distance, -0.5f);
    EXPECT_EQ (p.taps[0].inputChannel, 5);
    EXPECT_TRUE (p.taps[0].enabled);
}

TEST (PresetJson, TrajectoryShapeSpellingsAndLegacyNumbers)
{
    struct Case
    {
        const char* json;
        int shape;
    };
    // Names match exactly and case-sensitively, and "figure8" and "lissajous" are accepted
    // aliases. Numbers are legacy codes remapped through a table (1 to 11, 2 to 9, 3 to 1, 4 to 7,
    // 5 to 10), and 2.0 counts as 2. Unknown names, out-of-table numbers, booleans and null read
    // as 0.
    const Case cases[] = {
        { "\"none\"", 0 },
        { "\"bounce\"", 1 },
        { "\"figure_eight\"", 4 },
        { "\"infinity\"", 7 },
        { "\"orbit\"", 9 },
        { "\"triangle\"", 13 },
        { "\"figure8\"", 7 },
        { "\"lissajous\"", 13 },
        { "\"Orbit\"", 0 },
        { "\"Figure-8\"", 0 },
        { "\"\"", 0 },
        { "0", 0 },
        { "1", 11 },
        { "2", 9 },
        { "3", 1 },
        { "4", 7 },
        { "5", 10 },
        { "6", 0 },
        { "-1", 0 },
        { "2.0", 9 },
        { "true", 0 },
        { "null", 0 },
    };

    for (const auto& c : cases)
    {
        // Each case becomes the trajectoryShape of the first tap, so only that key varies between
        // cases.
        const auto text = juce::String (R"({"taps": [{"trajectoryShape": )") + c.json + "}]}";
        EXPECT_EQ (parsePresetJson (text).taps[0].trajectoryShape, c.shape) << c.json;
    }
}

TEST (PresetJson, TapArraysShorterOrLongerThanTwelve)
{
    // Builds a taps array of count enabled objects whose azimuthDeg runs 1..count, so each slot
    // can be matched to its position in the array.
    auto tapsJson = [] (int count) {
        juce::StringArray taps;
        for (int i = 0; i < count; ++i)
            taps.add (R"({"enabled": true, "azimuthDeg": )" + juce::String (i + 1) + "}");
        return "{\"taps\": [" + taps.joinIntoString (", ") + "]}";
    };

    // Fourteen objects: only the first twelve fill the record, and the extra two are dropped
    // without error.
    const auto longer = parsePresetJson (tapsJson (14));
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_TRUE (longer.taps[(size_t) i].enabled);
        EXPECT_EQ (longer.taps[(size_t) i].azimuthDeg, (float) (i + 1));
        EXPECT_EQ (longer.taps[(size_t) i].distance, 0.0f); // read tap keys that are missing give 0
    }

    // Three objects fill taps 0..2, and the other nine slots stay at PresetTap defaults.
    const auto shorter = parsePresetJson (tapsJson (3));
    EXPECT_TRUE (shorter.taps[2].enabled);
    for (int i = 3; i < 12; ++i)
        EXPECT_EQ (shorter.taps[(size_t) i], PresetTap {}) << "object " << i + 1;

    // Entries that are not objects leave their slot at defaults but still use up an index, so the
    // object at position 1 lands in taps[1].
    const auto mixed = parsePresetJson (R"({"taps": [5, {"enabled": true}, "x", [true]]})");
    EXPECT_EQ (mixed.taps[0], PresetTap {});
    EXPECT_TRUE (mixed.taps[1].enabled);
    EXPECT_EQ (mixed.taps[2], PresetTap {});
    EXPECT_EQ (mixed.taps[3], PresetTap {});

    // A taps value that is an object instead of an array is ignored as a whole.
    EXPECT_EQ (parsePresetJson (R"({"taps": {"enabled": true}})").taps[0], PresetTap {});
}

TEST (PresetJson, EveryFactoryPresetSurvivesAWriteAndRead)
{
    // Write then read must give back every factory record exactly, which relies on the writer's
    // float precision and on its shape names being read back.
    for (const auto& preset : factoryPresets())
        EXPECT_EQ (parsePresetJson (PresetJson::toJson (preset)), preset) << preset.name;
}

TEST (PresetJson, WriterMarksNothingAsFactoryAndNamesShapes)
{
    PresetData p;
    // toJson always writes "factory": false, so this flag must not survive a round trip and a
    // saved copy of a factory preset reads back as a user preset.
    p.factory = true;
    // Shapes are written by name, so 7 must appear as "infinity" and not as a number.
    p.taps[2].trajectoryShape = 7;

    const auto text = PresetJson::toJson (p);
    EXPECT_TRUE (text.contains ("\"factory\": false"));
    EXPECT_TRUE (text.contains ("\"trajectoryShape\": \"infinity\""));
    EXPECT_FALSE (parsePresetJson (text).factory);
}

TEST (PresetJson, WriterTextForOneRecord)
{
    // Golden-text check of the writer: two-space indentation, CRLF line endings, keys in a fixed
    // order, and twelve tap objects with a comma after every one but the last.
    PresetData p;
    p.name = "Wide Pad";
    p.category = "User";
    p.taps[0].enabled = true;
    p.taps[0].azimuthDeg = -45.0f;
    p.taps[0].dopplerAmount = 0.1f;
    p.taps[0].trajectorySpeed = 0.1876f;
    p.taps[2].trajectoryShape = 7;

    // Builds one tap object's lines. Only enabled, azimuth, doppler, shape name and speed vary,
    // and the other keys show PresetTap defaults as the writer prints them.
    auto tap = [] (const char* enabled, const char* azimuth, const char* doppler, const char* shape, const char* speed,
                   bool last) {
        return juce::StringArray { "    {",
                                   juce::String ("      \"enabled\": ") + enabled + ",",
                                   juce::String ("      \"azimuthDeg\": ") + azimuth + ",",
                                   "      \"elevationDeg\": 0.0,",
                                   "      \"distance\": 0.5,",
                                   juce::String ("      \"dopplerAmount\": ") + doppler + ",",
                                   "      \"pitchShift\": 0.0,",
                                   juce::String ("      \"trajectoryShape\": \"") + shape + "\",",
                                   juce::String ("      \"trajectorySpeed\": ") + speed + ",",
                                   "      \"trajectoryDirection\": 0,",
                                   "      \"inputChannel\": 0",
                                   last ? "    }" : "    }," };
    };

    // Floats are printed through double at full precision, so 0.3f appears as 0.300000011920929
    // and 0.707f as 0.7070000171661377. Whole numbers keep ".0". The values are the PresetData
    // defaults, such as delay 500, note division 4 and algorithm 1.
    juce::StringArray lines {
        "{",
        "  \"name\": \"Wide Pad\",",
        "  \"category\": \"User\",",
        "  \"factory\": false,",
        "  \"delayTime\": 500.0,",
        "  \"tempoSync\": false,",
        "  \"noteDivision\": 4.0,",
        "  \"syncMode\": 0,",
        "  \"feedback\": 0.300000011920929,",
        "  \"filterLP\": 20000.0,",
        "  \"filterHP\": 20.0,",
        "  \"filterLPQ\": 0.7070000171661377,",
        "  \"filterHPQ\": 0.7070000171661377,",
        "  \"dryWet\": 0.5,",
        "  \"inputGain\": 0.0,",
        "  \"outputGain\": 0.0,",
        "  \"airAbsorption\": false,",
        "  \"filterEnabled\": false,",
        "  \"wobbleEnabled\": false,",
        "  \"wobbleAmount\": 0.0,",
        "  \"wobbleMorph\": 0.0,",
        "  \"algorithm\": 1,",
        "  \"hrtfProfile\": 0,",
        "  \"taps\": [",
    };

    // Tap 0 carries the edits, where 0.1f and 0.1876f show the same double widening, and tap 2
    // shows shape 7 written as "infinity".
    lines.addArray (tap ("true", "-45.0", "0.1000000014901161", "none", "0.1876000016927719", false));
    lines.addArray (tap ("false", "0.0", "0.0", "none", "1.0", false));
    lines.addArray (tap ("false", "0.0", "0.0", "infinity", "1.0", false));
    // Taps 3..11 are defaults, and i == 11 marks the last object, which has no trailing comma.
    for (int i = 3; i < 12; ++i)
        lines.addArray (tap ("false", "0.0", "0.0", "none", "1.0", i == 11));
    lines.add ("  ]");
    lines.add ("}");

    EXPECT_EQ (PresetJson::toJson (p), lines.joinIntoString ("\r\n"));
}

TEST (PresetJson, NamesKeepTheirCharactersThroughAWriteAndRead)
{
    PresetData p;
    // The name mixes UTF-8 letters, a double quote, a slash and a backslash, which the writer must
    // escape so that the reader restores them exactly.
    p.name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \"Quote\" a/b \\ \xe2\x88\x9e"));
    p.category = "User / Live";

    const auto text = PresetJson::toJson (p);
    EXPECT_EQ (parsePresetJson (text).name, p.name);
    EXPECT_EQ (parsePresetJson (text).category, p.category);
}

// One readPresetFile input with a text that its problem message must contain.
struct FileCase
{
    std::string text;
    const char* problem; // empty when the file is a usable preset
};

TEST (PresetJson, FilesThatAreNotPresetsSayWhy)
{
    // Unlike parsePresetJson, the file reader reports wrong-typed values by key path, for example
    // "taps"[0]."distance". Nulls still count as missing, and lenient number forms (1 for a
    // boolean, 2.0 for an int, a legacy numeric shape) are accepted.
    const FileCase cases[] = {
        { R"({"name": "Fine", "delayTime": 250, "tempoSync": 1, "syncMode": 2.0, "taps": [{"trajectoryShape": 2}]})",
          "" },
        { R"({"name": null, "feedback": null, "taps": null})", "" },
        { R"({"name": "Truncated", "delayTime": 30)", "not JSON" },
        { "this is not JSON", "not JSON" },
        { "[{\"name\": \"X\"}]", "not a JSON object" },
        { R"({"name": {"a": 1}})", "\"name\" is not a string" },
        { R"({"category": 5})", "\"category\" is not a string" },
        { R"({"delayTime": "250"})", "\"delayTime\" is not a number" },
        { R"({"syncMode": true})", "\"syncMode\" is not an integer" },
        { R"({"tempoSync": "yes"})", "\"tempoSync\" is not a boolean" },
        { R"({"filterLP": [20000]})", "\"filterLP\" is not a number" },
        { R"({"taps": {"enabled": true}})", "\"taps\" is not an array" },
        { R"({"taps": [{}, 5]})", "\"taps\"[1] is not an object" },
        { R"({"taps": [{"distance": "far"}]})", "\"taps\"[0].\"distance\" is not a number" },
        { R"({"taps": [{"trajectoryShape": {}}]})", "\"taps\"[0].\"trajectoryShape\" is not a shape name" },
        { "{\"name\": \"Deep\", \"x\": " + std::string (100000, '[') + "}", "nested deeper" },
    };

    for (const auto& c : cases)
    {
        // Only a substring of the problem is checked, so the message may carry extra detail after
        // the expected text.
        const auto parsed = PresetJson::readPresetFile (juce::String (c.text));
        // An empty expected problem means the text must be accepted with no problem at all.
        if (juce::String (c.problem).isEmpty())
            EXPECT_TRUE (parsed.problem.isEmpty()) << c.text << ": " << parsed.problem;
        else
            EXPECT_TRUE (parsed.problem.contains (c.problem)) << c.text << ": " << parsed.problem;
    }
}

TEST (PresetJson, NumbersBeyondTheirFieldsAreLimitedWithoutOverflow)
{
    // Values that overflow even a double, such as 1e999, read as signed infinity, while a finite
    // double beyond float range, such as 1e300, is limited to the largest float. Integers saturate
    // at INT_MAX or INT_MIN instead of wrapping, so 4294967297 does not become 1. A shape of 1e300
    // matches no legacy code and reads as 0.
    const auto p = parsePresetJson (R"({"filterLP": 1e999, "filterHP": -1e999, "filterLPQ": 1e9999999999,
        "delayTime": 1e300, "syncMode": 1e300, "algorithm": 123456789012345678901234, "hrtfProfile": -2147483648,
        "noteDivision": -99999999999999999999,
        "taps": [{"inputChannel": -1e300, "trajectoryDirection": 4294967297, "trajectoryShape": 1e300}]})");

    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (p.filterLP, inf);
    EXPECT_EQ (p.filterHP, -inf);
    EXPECT_EQ (p.filterLPQ, inf);
    EXPECT_EQ (p.delayTime, std::numeric_limits<float>::max());
    EXPECT_EQ (p.syncMode, std::numeric_limits<int>::max());
    EXPECT_EQ (p.algorithm, std::numeric_limits<int>::max());
    EXPECT_EQ (p.hrtfProfile, std::numeric_limits<int>::min());
    EXPECT_FLOAT_EQ (p.noteDivision, -1e20f);
    EXPECT_EQ (p.taps[0].inputChannel, std::numeric_limits<int>::min());
    EXPECT_EQ (p.taps[0].trajectoryDirection, std::numeric_limits<int>::max());
    EXPECT_EQ (p.taps[0].trajectoryShape, 0);
}
