/*
 * Pins the plugin's parameter list against hand-written tables: the ids, version hints, names,
 * labels, ranges and defaults. It also checks the choice texts, the number of switches, and which
 * parameters lose automation when the processor is built for Live. Index order is checked too. The
 * globals come first, then numObjects blocks of numPerObjectParameters each, then the three
 * listener parameters last. ParameterTreeProcessor provides both the flat parameter list that
 * hosts index and the tree that is looked up by id.
 */
#include "vocabulary/ParameterLayout.h"
#include "ParameterTreeProcessor.h"
#include "vocabulary/ParameterIds.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Reads the flat list in the order hosts see it. The entry at `index` must derive from
// RangedAudioParameter, since the cast result is dereferenced directly.
juce::RangedAudioParameter& param (const juce::AudioProcessor& p, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
}

// One expected global or listener parameter. liveRestricted marks a parameter that must not be
// automatable in the Live build.
struct GlobalRow
{
    const char* id;
    int version;
    const char* name;
    float min, max, step, skew, def;
    const char* label;
    bool liveRestricted;
};

// Row i is checked against parameter index i. Version hints run from 1 to 24 with no 18, and the
// table holds 23 rows, the same 23 used as the first object index at the end of the per-object
// test.
const GlobalRow globals[] = {
    { "delayTime", 1, "Delay Time", 1, 2000, 0.1f, 0.3f, 500, "", false },
    { "tempoSync", 2, "Delay Sync", 0, 1, 1, 1, 0, "", true },
    { "noteDivision", 3, "Delay Division", 0.5f, 32, 0.5f, 1, 4, "", false },
    { "syncMode", 4, "Sync Mode", 0, 2, 1, 1, 0, "", true },
    { "feedback", 5, "Feedback", 0, 1, 0.01f, 1, 0.3f, "%", false },
    { "filterEnabled", 6, "Filter On", 0, 1, 1, 1, 0, "", true },
    { "filterHP", 7, "High-Pass Frequency", 20, 20000, 1, 0.3f, 50, "", false },
    { "filterHPQ", 8, "High-Pass Resonance", 0.1f, 8, 0.01f, 0.4f, 0.707f, "", false },
    { "filterLP", 9, "Low-Pass Frequency", 20, 20000, 1, 0.3f, 5000, "", false },
    { "filterLPQ", 10, "Low-Pass Resonance", 0.1f, 8, 0.01f, 0.4f, 0.707f, "", false },
    { "dryWet", 11, "Dry/Wet", 0, 1, 0.01f, 1, 0.5f, "%", false },
    { "inputGain", 12, "Input Gain", -100, 40, 0.1f, 3, 0, "", false },
    { "outputGain", 13, "Output Gain", -100, 12, 0.1f, 3, 0, "", false },
    { "airAbsorption", 14, "Air Absorption", 0, 1, 1, 1, 0, "", true },
    { "wobbleEnabled", 15, "Wobble On", 0, 1, 1, 1, 0, "", true },
    { "wobbleAmount", 16, "Wobble Amount", 0, 100, 0.1f, 1, 0, "%", false },
    { "wobbleMorph", 17, "Wobble Morph", 0, 100, 0.1f, 1, 0, "%", false },
    { "globalTapAzimuth", 19, "Global Tap Azimuth", -180, 180, 0.1f, 1, 0, "", false },
    { "globalTapElevation", 20, "Global Tap Elevation", -90, 90, 0.1f, 1, 0, "", false },
    { "globalTapDistance", 21, "Global Tap Distance", -1, 1, 0.01f, 1, 0, "", false },
    { "globalTapPitch", 22, "Global Tap Pitch", -12, 12, 1, 1, 0, "", false },
    { "globalTapDoppler", 23, "Global Tap Doppler", -100, 100, 0.1f, 1, 0, "%", true },
    { "globalTapSpeed", 24, "Global Tap Speed", -5, 5, 0.01f, 1, 0, "Hz", true },
};

// After the objects' parameters, so that every earlier index stays where hosts stored it.
const GlobalRow listeners[] = {
    { "listenerYaw", 25, "Listener Yaw", -180, 180, 0.1f, 1, 0, "", false },
    { "listenerPitch", 26, "Listener Pitch", -90, 90, 0.1f, 1, 0, "", false },
    { "listenerRoll", 27, "Listener Roll", -180, 180, 0.1f, 1, 0, "", false },
};
// With 23 globals, 10 parameters per object and the 12 objects implied by the Live counts, this is
// 23 + 120 = 143.
constexpr int firstListenerIndex =
    ParamIDs::numGlobalParameters + ParamIDs::numObjects * ParamIDs::numPerObjectParameters;

// name becomes the id suffix after "objectN_", label follows "Tap NN " in the display name, and
// unit is what getLabel must return.
struct ObjectRow
{
    const char* name;
    const char* label;
    float min, max, step, def;
    const char* unit;
    bool liveRestricted;
};

// Defaults shared by every object; "enabled" (on for objects 1..4) and "azimuth" (the start
// azimuths) differ per object.
const ObjectRow objectRows[] = {
    { "enabled", "On", 0, 1, 1, 0, "", true },
    { "azimuth", "Azimuth", -180, 180, 0.1f, 0, "", false },
    { "elevation", "Elevation", -90, 90, 0.1f, 0, "", false },
    { "distance", "Distance", 0, 1, 0.01f, 0.5f, "", false },
    { "dopplerAmount", "Doppler Amount", 0, 1, 0.01f, 0, "%", true },
    { "pitchShift", "Pitch Shift", -12, 12, 1, 0, "", false },
    { "trajectoryShape", "Trajectory Shape", 0, 13, 1, 0, "", true },
    { "trajectorySpeed", "Trajectory Speed", 0, 5, 0.01f, 0.3f, "Hz", true },
    { "trajectoryDirection", "Trajectory Direction", 0, 1, 1, 0, "", true },
    { "inputChannel", "Input Channel", 0, 2, 1, 0, "", true },
};
} // namespace

TEST (ParameterLayout, GlobalAndListenerParametersInOrder)
{
    ParameterTreeProcessor tree;
    // A const view, so the const getParameters overload and the param helper are exercised.
    const auto& p = tree;
    ASSERT_EQ (p.getParameters().size(), ParamIDs::numParameters);

    std::vector<std::pair<int, GlobalRow>> rows;
    for (int i = 0; i < (int) std::size (globals); ++i)
        rows.emplace_back (i, globals[i]);
    for (int k = 0; k < (int) std::size (listeners); ++k)
        rows.emplace_back (firstListenerIndex + k, listeners[k]);
    // The listener parameters must be the last entries, so the list ends right after them.
    ASSERT_EQ (firstListenerIndex + (int) std::size (listeners), ParamIDs::numParameters);

    for (const auto& [index, row] : rows)
    {
        auto& param = ::param (p, index);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (param.getParameterID(), row.id);
        EXPECT_EQ (param.getVersionHint(), row.version);
        EXPECT_EQ (param.getName (100), row.name);
        EXPECT_EQ (param.getLabel(), row.label);
        const auto& range = param.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // Only the global table carries a skew. Per-object ranges are checked without one.
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // A fresh tree holds the default, snapped to the step like every value (0.707 -> 0.71).
        EXPECT_NEAR (tree.tree.getRawParameterValue (row.id)->load(), range.snapToLegalValue (row.def), 1e-4f);
    }
}

TEST (ParameterLayout, PerObjectParametersIdsNamesAndHints)
{
    ParameterTreeProcessor tree;
    const auto& p = tree;

    for (int object = 0; object < ParamIDs::numObjects; ++object)
        for (int k = 0; k < ParamIDs::numPerObjectParameters; ++k)
        {
            const auto& row = objectRows[k];
            auto& param = ::param (p, ParamIDs::numGlobalParameters + object * ParamIDs::numPerObjectParameters + k);
            SCOPED_TRACE (param.getParameterID());
            EXPECT_EQ (param.getParameterID(), "object" + juce::String (object + 1) + "_" + row.name);
            // Each object gets its own block of 20 hints. For example, object 3 (index 2) distance
            // (k = 3) gets 100 + 40 + 3 = 143.
            EXPECT_EQ (param.getVersionHint(), 100 + 20 * object + k);
            // %02d zero-pads the object number, so object 9 reads "Tap 09 On".
            EXPECT_EQ (param.getName (100), juce::String::formatted ("Tap %02d ", object + 1) + row.label);
            EXPECT_EQ (param.getLabel(), row.unit);
            const auto& range = param.getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, row.min);
            EXPECT_FLOAT_EQ (range.end, row.max);
            EXPECT_FLOAT_EQ (range.interval, row.step);
            // Enabled defaults to on only for the first four objects, and azimuth takes that
            // object's start azimuth. getDefaultValue is normalised, so it is converted back to
            // real units before comparing.
            const float expectedDefault = k == 0 ? (object < 4 ? 1.0f : 0.0f)
                : k == 1                         ? ParameterLayout::startAzimuths[(size_t) object]
                                                 : row.def;
            EXPECT_NEAR (range.convertFrom0to1 (param.getDefaultValue()), expectedDefault, 1e-4f);
        }

    // Index 23 + 80 = 103 is the first parameter of the ninth object, and 23 + 90 is the first of
    // the tenth.
    EXPECT_EQ (::param (p, 23 + 8 * 10).getName (100), "Tap 09 On");
    EXPECT_EQ (::param (p, 23 + 9 * 10).getParameterID(), "object10_enabled");
}

TEST (ParameterLayout, ChoiceTexts)
{
    ParameterTreeProcessor tree;
    // The 14 shape choices match the shape's 0..13 range in the object table.
    auto* shape = dynamic_cast<juce::AudioParameterChoice*> (tree.tree.getParameter ("object3_trajectoryShape"));
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->choices.joinIntoString (","),
               "None,Bounce,Circle,Cross,Figure-8,Heart,Helix,Infinity,Line,Orbit,Random,Spiral,Square,Triangle");
    EXPECT_EQ (
        dynamic_cast<juce::AudioParameterChoice*> (tree.tree.getParameter ("syncMode"))->choices.joinIntoString (","),
        "Straight,Dotted,Triplet");
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (tree.tree.getParameter ("object1_trajectoryDirection"))
                   ->choices.joinIntoString (","),
               "Forward,Reverse");
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (tree.tree.getParameter ("object12_inputChannel"))
                   ->choices.joinIntoString (","),
               "L+R,L,R");
}

TEST (ParameterLayout, AutomationFlagOnlyInLive)
{
    for (const bool ableton : { false, true })
    {
        // The constructor flag builds the Live variant, in which flagged parameters stop being
        // automatable.
        ParameterTreeProcessor tree (ableton);
        int restrictedGlobals = 0, restrictedObjects = 0;
        for (int i = 0; i < ParamIDs::numParameters; ++i)
        {
            auto& param = ::param (tree, i);
            // Maps an index back to its table row. Below the globals it uses that global row, and
            // from firstListenerIndex on it uses the listener row. Anything else uses the object
            // row at the offset modulo the per-object count, so index 57 gives (57 - 23) % 10 = 4,
            // dopplerAmount.
            const bool expectRestricted = i < ParamIDs::numGlobalParameters ? globals[i].liveRestricted
                : i >= firstListenerIndex
                ? listeners[i - firstListenerIndex].liveRestricted
                : objectRows[(i - ParamIDs::numGlobalParameters) % ParamIDs::numPerObjectParameters].liveRestricted;
            EXPECT_EQ (param.isAutomatable(), ! (ableton && expectRestricted)) << param.getParameterID();
            if (! param.isAutomatable())
                (i < ParamIDs::numGlobalParameters ? restrictedGlobals : restrictedObjects)++;
            EXPECT_FALSE (param.isMetaParameter());
        }
        // Seven global rows are flagged. The 72 is 6 flagged per-object rows times 12 objects.
        EXPECT_EQ (restrictedGlobals, ableton ? 7 : 0);
        EXPECT_EQ (restrictedObjects, ableton ? 72 : 0);
    }
}

TEST (ParameterLayout, EverySwitchIsASwitch)
{
    ParameterTreeProcessor tree;
    juce::StringArray switches;
    for (auto* param : tree.getParameters())
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (param))
            switches.add (b->getParameterID());

    // Sixteen is four global switches (tempoSync, filterEnabled, airAbsorption, wobbleEnabled)
    // plus one enabled switch for each of 12 objects. trajectoryDirection is a choice, not a
    // switch.
    EXPECT_EQ (switches.size(), 16);
    for (const auto* id : { "tempoSync", "filterEnabled", "airAbsorption", "wobbleEnabled", "object12_enabled" })
        EXPECT_TRUE (switches.contains (id)) << id;
    EXPECT_EQ (tree.tree.getParameter (ParamIDs::filterEnabled)->getText (1.0f, 16), "On");
}
