/*
 * Tests PresetParameters. makeLoadPlan turns a PresetData record into an ordered list of parameter
 * writes, per-object positions and an HRTF profile, and captureFromParameters builds a record back
 * from parameter values. The cases check write order and values for factory presets, that the
 * parameter tree clamps values the plan passes through raw, and that capturing what a plan writes
 * gives back the original record.
 */
#include <gtest/gtest.h>

#include "ParameterTreeProcessor.h"
#include "state/FactoryPresets.h"
#include "state/PresetParameters.h"
#include "vocabulary/ParameterIds.h"

#include <map>

namespace
{
// Finds a factory preset by name. If there is no match, it records a non-fatal failure and returns
// the first preset so the test can continue.
const PresetData& factoryNamed (const juce::String& name)
{
    for (const auto& p : factoryPresets())
        if (p.name == name)
            return p;

    ADD_FAILURE() << "no factory preset " << name;
    return factoryPresets().front();
}
} // namespace

TEST (PresetParameters, WritesGlobalsThenTenPerObjectInLoadingOrder)
{
    const auto plan = PresetParameters::makeLoadPlan (factoryNamed ("Broken Record"));
    // 17 global writes, then 10 per object for 12 objects, 137 in all.
    ASSERT_EQ (plan.writes.size(), 17u + 12u * 10u);

    const char* globals[] = { "delayTime",    "tempoSync",  "noteDivision",  "syncMode",      "feedback",
                              "filterLP",     "filterHP",   "filterLPQ",     "filterHPQ",     "dryWet",
                              "inputGain",    "outputGain", "airAbsorption", "filterEnabled", "wobbleEnabled",
                              "wobbleAmount", "wobbleMorph" };
    const float globalValues[] = { 500.0f, 1.0f, 0.0f, 0.0f, 0.75f, 4000.0f, 300.0f, 0.707f, 0.707f,
                                   0.45f,  0.0f, 0.0f, 0.0f, 1.0f,  1.0f,    100.0f, 40.0f };

    for (size_t i = 0; i < 17; ++i)
    {
        EXPECT_EQ (plan.writes[i].parameterID, globals[i]);
        EXPECT_EQ (plan.writes[i].value, globalValues[i]) << globals[i];
    }

    const char* perObject[] = { "enabled",         "azimuth",         "elevation",
                                "distance",        "dopplerAmount",   "pitchShift",
                                "trajectoryShape", "trajectorySpeed", "trajectoryDirection",
                                "inputChannel" };
    // IDs are "object<n>_<field>" with n counted from 1, and object n's block starts at 17 + (n -
    // 1) * 10.
    for (size_t n = 0; n < 12; ++n)
        for (size_t k = 0; k < 10; ++k)
            EXPECT_EQ (plan.writes[17 + n * 10 + k].parameterID, "object" + juce::String (n + 1) + "_" + perObject[k]);

    // Object 1: -30/0/0.4, input R; object 3 is off with the tap defaults.
    const float object1[] = { 1.0f, -30.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f };
    const float object3[] = { 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    for (size_t k = 0; k < 10; ++k)
    {
        EXPECT_EQ (plan.writes[17 + k].value, object1[k]) << perObject[k];
        // Object 3's block starts 20 writes after object 1's.
        EXPECT_EQ (plan.writes[17 + 20 + k].value, object3[k]) << perObject[k];
    }

    EXPECT_EQ (plan.hrtfProfile, 0);
}

TEST (PresetParameters, ChoicesAreWrittenAsIndices)
{
    const auto plan = PresetParameters::makeLoadPlan (factoryNamed ("Spiral Descent"));
    std::map<juce::String, float> values;
    for (const auto& w : plan.writes)
        values[w.parameterID] = w.value;

    EXPECT_EQ (values["object1_trajectoryShape"], 11.0f); // Spiral
    EXPECT_EQ (values["object1_trajectoryDirection"], 1.0f);
    EXPECT_EQ (values["object1_trajectorySpeed"], 0.1407f);
    EXPECT_EQ (values["object1_dopplerAmount"], 1.0f);
    EXPECT_EQ (values["filterLPQ"], 1.75f);
    // writes[3] is syncMode, written as its choice index 2.
    EXPECT_EQ (PresetParameters::makeLoadPlan (factoryNamed ("Dotted Eighth")).writes[3].value, 2.0f);
}

TEST (PresetParameters, ApplyingThePlanLetsTheRangesClamp)
{
    ParameterTreeProcessor processor;
    auto preset = factoryNamed ("Broken Record");
    // Values outside the parameter ranges, to show that clamping happens in the tree and not in
    // the plan.
    preset.taps[1].distance = -0.5f;
    preset.taps[1].inputChannel = 7;

    const auto plan = PresetParameters::makeLoadPlan (preset);
    for (const auto& w : plan.writes)
    {
        // Every ID in the plan must exist in the parameter tree.
        ASSERT_NE (processor.tree.getParameter (w.parameterID), nullptr) << w.parameterID;
        processor.set (w.parameterID, w.value);
    }

    // noteDivision 0 in the record is raised to 0.5 by the range. Distance -0.5 clamps to 0 and
    // input 7 clamps to 2.
    EXPECT_EQ (processor.get ("noteDivision"), 0.5f);
    EXPECT_EQ (processor.get ("tempoSync"), 1.0f);
    EXPECT_EQ (processor.get ("object2_distance"), 0.0f);
    EXPECT_EQ (processor.get ("object2_inputChannel"), 2.0f);
    EXPECT_EQ (processor.get ("object1_inputChannel"), 2.0f);
    EXPECT_EQ (processor.get ("object3_enabled"), 0.0f);
    // Compared with a tolerance because the value goes through the parameter's normalised range.
    EXPECT_NEAR (processor.get ("feedback"), 0.75f, 1.0e-6f);
}

TEST (PresetParameters, PositionsAreRadiansAndDistance)
{
    const auto plan = PresetParameters::makeLoadPlan (factoryNamed ("Rising Spiral"));

    // Angles are degrees times 0.017453292 (pi / 180 as a float), and distance is copied as it is.
    EXPECT_EQ (plan.positions[0].azimuth, 0.0f);
    EXPECT_EQ (plan.positions[0].elevation, -20.0f * 0.017453292f);
    EXPECT_EQ (plan.positions[0].distance, 0.7f);
    EXPECT_EQ (plan.positions[5].azimuth, -135.0f * 0.017453292f);
    EXPECT_EQ (plan.positions[5].elevation, 30.0f * 0.017453292f);
    EXPECT_EQ (plan.positions[5].distance, 0.4f);
    EXPECT_EQ (plan.positions[11].azimuth, 0.0f); // an object that is off keeps its record position
    EXPECT_EQ (plan.positions[11].distance, 0.5f);
}

TEST (PresetParameters, CapturingWhatAPlanWritesGivesTheRecordBack)
{
    for (auto preset : factoryPresets())
    {
        std::map<juce::String, float> values;
        for (const auto& w : PresetParameters::makeLoadPlan (preset).writes)
            values[w.parameterID] = w.value;

        // map::at throws for an ID the plan did not write. Algorithm and HRTF profile are passed
        // in directly, and name and category are not captured, so they are copied in before
        // comparing.
        auto captured = PresetParameters::captureFromParameters (
            [&values] (const juce::String& id) { return values.at (id); },
            RenderAlgorithm::fromStoredIndex (preset.algorithm), preset.hrtfProfile);
        captured.name = preset.name;
        captured.category = preset.category;

        EXPECT_EQ (captured, preset) << preset.name;
    }
}

TEST (PresetParameters, CaptureReadsSwitchesAboveHalfAndTruncatesChoices)
{
    std::map<juce::String, float> values { { ParamIDs::tempoSync, 0.5f },
                                           { ParamIDs::filterEnabled, 0.51f },
                                           { ParamIDs::syncMode, 1.9f },
                                           { "object4_trajectoryShape", 12.7f },
                                           { "object4_enabled", 1.0f } };
    // Any ID that is not set reads as 0.
    auto valueOf = [&values] (const juce::String& id) { return values.count (id) > 0 ? values[id] : 0.0f; };

    const auto p = PresetParameters::captureFromParameters (valueOf, Panner::knn, 2);
    // Switches are on only above 0.5, so 0.5 is off and 0.51 is on. Choices truncate, so 1.9
    // becomes 1 and 12.7 becomes 12.
    EXPECT_FALSE (p.tempoSync);
    EXPECT_TRUE (p.filterEnabled);
    EXPECT_EQ (p.syncMode, 1);
    EXPECT_EQ (p.taps[3].trajectoryShape, 12);
    EXPECT_TRUE (p.taps[3].enabled);
    // Panner::knn is stored as algorithm index 3, and a captured record is never marked as
    // factory.
    EXPECT_EQ (p.algorithm, 3);
    EXPECT_EQ (p.hrtfProfile, 2);
    EXPECT_FALSE (p.factory);
}
