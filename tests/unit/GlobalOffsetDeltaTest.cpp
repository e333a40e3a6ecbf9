/*
 * Tests GlobalOffsetDelta, which adds one delta to a single per-object parameter of every enabled
 * object and writes the results back through a ParameterAccess of get, range and set callbacks.
 * The offset index picks the parameter: 0 azimuth, 1 elevation, 2 distance, 3 pitch shift, 4
 * doppler amount and 5 trajectory speed. Azimuth wraps by whole turns and the others clamp to
 * their ranges. The first tests drive apply through an in-memory table; the last one uses
 * accessFor on a real parameter tree.
 */
#include <gtest/gtest.h>

#include "ParameterTreeProcessor.h"
#include "state/GlobalOffsetDelta.h"
#include "vocabulary/ParameterIds.h"

#include <map>

namespace
{
using ParamIDs::objectParam;

// Twelve objects in a plain table; objects 1, 2 and 4 (indices 0, 1, 3) are enabled.
struct ParameterTable
{
    ParameterTable()
    {
        // Each parameter's range; apply clamps to these, so the expected values below sit at these
        // bounds.
        const std::pair<const char*, juce::Range<float>> parameterRanges[] = {
            { ParamIDs::enabled, { 0.0f, 1.0f } },          { ParamIDs::azimuth, { -180.0f, 180.0f } },
            { ParamIDs::elevation, { -90.0f, 90.0f } },     { ParamIDs::distance, { 0.0f, 1.0f } },
            { ParamIDs::pitchShift, { -12.0f, 12.0f } },    { ParamIDs::dopplerAmount, { 0.0f, 1.0f } },
            { ParamIDs::trajectorySpeed, { -5.0f, 5.0f } },
        };
        for (int object = 0; object < ParamIDs::numObjects; ++object)
            for (const auto& [name, range] : parameterRanges)
            {
                // Every parameter of every object starts at 0, so an untouched object still reads
                // as 0 after apply.
                ranges[objectParam (object, name)] = range;
                values[objectParam (object, name)] = 0.0f;
            }

        for (const int object : { 0, 1, 3 })
            values[objectParam (object, ParamIDs::enabled)] = 1.0f;

        // The callbacks capture this, so a table must stay where it was built: a copy's access
        // would still read and write the original's maps.
        access.getValue = [this] (const juce::String& id) { return values.at (id); };
        access.getRange = [this] (const juce::String& id) { return ranges.at (id); };
        access.setValue = [this] (const juce::String& id, float value) {
            values.at (id) = value;
            // Counts set calls, so a test can check that disabled objects get none.
            ++writes;
        };
    }

    // Goes through map::at, so a misspelt parameter name throws instead of adding an entry.
    float& at (int object, const char* name) { return values.at (objectParam (object, name)); }

    std::map<juce::String, float> values;
    std::map<juce::String, juce::Range<float>> ranges;
    GlobalOffsetDelta::ParameterAccess access;
    int writes = 0;
};
} // namespace

// A delta of 10 on the doppler knob adds 0.1: 0.95 becomes 1.05, clamped to 1.0; 0.5 becomes 0.6;
// 0 becomes 0.1. There are three writes, one per enabled object, and the clamped object is written
// too.
TEST (GlobalOffsetDelta, DopplerKnobWorksInPercentAndClampsAtTheTop)
{
    ParameterTable t;
    t.at (0, ParamIDs::dopplerAmount) = 0.95f;
    t.at (1, ParamIDs::dopplerAmount) = 0.5f;
    t.at (2, ParamIDs::dopplerAmount) = 0.5f; // disabled

    GlobalOffsetDelta::apply (4, 10.0f, t.access);

    EXPECT_FLOAT_EQ (t.at (0, ParamIDs::dopplerAmount), 1.0f);
    EXPECT_FLOAT_EQ (t.at (1, ParamIDs::dopplerAmount), 0.6f);
    EXPECT_FLOAT_EQ (t.at (2, ParamIDs::dopplerAmount), 0.5f);
    EXPECT_FLOAT_EQ (t.at (3, ParamIDs::dopplerAmount), 0.1f);
    EXPECT_EQ (t.writes, 3);
}

TEST (GlobalOffsetDelta, EachTapMovesItsOwnParameterOfEnabledObjectsOnly)
{
    const struct
    {
        int offset;
        const char* name;
        float start, delta, expected;
    } cases[] = {
        { 0, ParamIDs::azimuth, 175.0f, 10.0f, -175.0f }, // wraps past the back
        { 0, ParamIDs::azimuth, -170.0f, -20.0f, 170.0f },     { 0, ParamIDs::azimuth, 30.0f, -45.5f, -15.5f },
        { 1, ParamIDs::elevation, 80.0f, 20.0f, 90.0f }, // clamped, no wrap
        { 2, ParamIDs::distance, 0.2f, -0.5f, 0.0f },          { 3, ParamIDs::pitchShift, 5.0f, 3.0f, 8.0f },
        { 5, ParamIDs::trajectorySpeed, -4.5f, -1.0f, -5.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh table per case, so one case's writes can't leak into the next.
        ParameterTable t;
        // Disabled objects get the start value as well, so an unchanged value shows that apply
        // skipped them.
        for (int object = 0; object < ParamIDs::numObjects; ++object)
            t.at (object, c.name) = c.start;

        GlobalOffsetDelta::apply (c.offset, c.delta, t.access);

        for (int object = 0; object < ParamIDs::numObjects; ++object)
        {
            // Must match the objects the table's constructor enables.
            const bool enabled = object == 0 || object == 1 || object == 3;
            EXPECT_NEAR (t.at (object, c.name), enabled ? c.expected : c.start, 1.0e-4f)
                << "offset " << c.offset << ", object " << object;
        }
    }
}

// Whole turns are removed only while the angle lies outside [-180, 180], so both ends survive: 540
// loses one turn to 180, and 900.5 loses two to -179.5.
TEST (GlobalOffsetDelta, WrapDegreesStepsByWholeTurns)
{
    const struct
    {
        float in, out;
    } cases[] = { { 0.0f, 0.0f },      { 180.0f, 180.0f },   { -180.0f, -180.0f },
                  { 190.0f, -170.0f }, { -190.0f, 170.0f },  { 540.0f, 180.0f },
                  { 541.0f, -179.0f }, { -540.0f, -180.0f }, { 900.5f, 180.5f - 360.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (GlobalOffsetDelta::wrapDegrees (c.in), c.out, 1.0e-3f) << c.in;
}

// Only objects 0 and 1 are enabled. Azimuth 175 + 10 wraps to -175, 20 becomes 30, and disabled
// object 2 stays at 175. Doppler 0.97 clamps to 1.0, and object 1's doppler becomes 0.1.
TEST (GlobalOffsetDelta, WorksOnTheParameterTree)
{
    ParameterTreeProcessor processor;
    for (int object = 0; object < ParamIDs::numObjects; ++object)
        processor.set (objectParam (object, ParamIDs::enabled), object < 2 ? 1.0f : 0.0f);
    processor.set (objectParam (0, ParamIDs::azimuth), 175.0f);
    processor.set (objectParam (1, ParamIDs::azimuth), 20.0f);
    processor.set (objectParam (2, ParamIDs::azimuth), 175.0f);
    processor.set (objectParam (0, ParamIDs::dopplerAmount), 0.97f);

    // One access serves both apply calls, so the second call sees the tree as the first one left
    // it.
    const auto access = GlobalOffsetDelta::accessFor (processor.tree);
    GlobalOffsetDelta::apply (0, 10.0f, access);
    GlobalOffsetDelta::apply (4, 10.0f, access);

    EXPECT_NEAR (processor.get (objectParam (0, ParamIDs::azimuth)), -175.0f, 1.0e-3f);
    EXPECT_NEAR (processor.get (objectParam (1, ParamIDs::azimuth)), 30.0f, 1.0e-3f);
    EXPECT_NEAR (processor.get (objectParam (2, ParamIDs::azimuth)), 175.0f, 1.0e-3f);
    EXPECT_NEAR (processor.get (objectParam (0, ParamIDs::dopplerAmount)), 1.0f, 1.0e-6f);
    EXPECT_NEAR (processor.get (objectParam (1, ParamIDs::dopplerAmount)), 0.1f, 1.0e-6f);
}
