#include "MessageQueue.h"
#include "ProcessorTestUtils.h"
#include "TemporaryHome.h"
#include "editor/CorvaneEditor.h"
#include "plugin/PluginProcessor.h"
#include "spatial/OutputFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// The session does not depend on the window: what the window does through its controls, host
// automation and OSC do with the window closed, and a session saved with the window open
// equals one saved with it closed.
namespace
{
juce::MemoryBlock save (CorvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Three enabled objects away from every edge and one disabled object, which no offset moves.
void placeObjects (CorvaneProcessor& p)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto id = [i] (const char* name) { return ParamIDs::objectParam (i, name); };
        testutils::setParameter (p, id (ParamIDs::enabled), i < 3 ? 1.0f : 0.0f);
        testutils::setParameter (p, id (ParamIDs::azimuth), 170.0f - 60.0f * (float) i);
        testutils::setParameter (p, id (ParamIDs::elevation), 10.0f * (float) i);
        testutils::setParameter (p, id (ParamIDs::distance), 0.3f + 0.1f * (float) i);
        testutils::setParameter (p, id (ParamIDs::pitchShift), (float) i - 2.0f);
        testutils::setParameter (p, id (ParamIDs::dopplerAmount), 0.2f + 0.1f * (float) i);
        testutils::setParameter (p, id (ParamIDs::trajectorySpeed), 0.5f + (float) i);
    }
}

struct OffsetCase
{
    int offset;   // index into ParamIDs::globalOffsetIds
    float value;  // the offset's parameter (and knob) value
    float moveTo; // where it takes object 1 (which starts at 170 degrees, 0, 0.3, -2, 0.2, 0.5)
    const char* osc;
};

const OffsetCase offsetCases[] = {
    { 0, 30.0f, -160.0f, "/crv/global/tapazimuth" }, // wraps round
    { 1, -15.0f, -15.0f, "/crv/global/tapelevation" },
    { 2, 0.25f, 0.55f, "/crv/global/tapdistance" },
    { 3, 3.0f, 1.0f, "/crv/global/tappitch" },
    { 4, 40.0f, 0.6f, "/crv/global/tapdoppler" }, // percent on the knob
    { 5, -0.25f, 0.25f, "/crv/global/tapspeed" },
};
} // namespace

TEST (SessionWithoutWindow, AutomationOscAndTheDrawerMoveTheObjectsAlike)
{
    const TemporaryHome home;
    for (const auto& c : offsetCases)
    {
        SCOPED_TRACE (c.osc);
        const auto objectParameter = GlobalOffsetDelta::parameterNameOf (c.offset);

        // Host automation, no window: the processor's timer applies the change.
        CorvaneProcessor automated;
        placeObjects (automated);
        const auto before = testutils::realValues (automated);
        testutils::setParameter (automated, ParamIDs::globalOffsetIds[c.offset], c.value);
        automated.timerCallback();
        automated.timerCallback();

        // OSC, no window.
        CorvaneProcessor remote;
        placeObjects (remote);
        remote.getOsc().oscMessageReceived (juce::OSCMessage (c.osc, c.value));
        remote.timerCallback();
        remote.timerCallback();

        // The drawer, one gesture.
        CorvaneProcessor drawn;
        placeObjects (drawn);
        CorvaneEditor editor (drawn.getEditorContext());
        auto& drawer = editor.getDrawer();
        const auto undoSteps = drawn.getSessionController().getUndoManager().getNumSnapshots();
        drawer.onDragStart (c.offset);
        drawer.getKnob (c.offset).setValue (c.value, juce::sendNotificationSync);
        drawer.onDragEnd (c.offset);
        editor.timerCallback();
        drawn.timerCallback();
        EXPECT_EQ (drawn.getSessionController().getUndoManager().getNumSnapshots(), undoSteps + 1);

        const auto expected = testutils::realValues (automated);
        EXPECT_EQ (testutils::realValues (remote), expected);
        EXPECT_EQ (testutils::realValues (drawn), expected);

        EXPECT_NEAR (expected.at (ParamIDs::objectParam (0, objectParameter)), c.moveTo, 1.0e-4f);
        const auto disabled = ParamIDs::objectParam (3, objectParameter);
        EXPECT_EQ (expected.at (disabled), before.at (disabled));
    }
}

TEST (SessionWithoutWindow, ASessionSavedWithTheWindowOpenEqualsOneSavedWithItClosed)
{
    const TemporaryHome home;
    CorvaneProcessor closed;
    CorvaneProcessor open;
    auto editor = std::make_unique<CorvaneEditor> (open.getEditorContext());

    for (auto* p : { &closed, &open })
    {
        placeObjects (*p);
        // A loudspeaker panner is kept while the output turns stereo: it becomes an encoding.
        p->getSession().setAlgorithm (Panner::mdap);
        p->getSession().setOutputFormat (1);
        testutils::setParameter (*p, ParamIDs::globalTapElevation, 20.0f);
        p->getOsc().oscMessageReceived (juce::OSCMessage ("/crv/global/tapazimuth", -45.0f));
        for (int tick = 0; tick < 3; ++tick)
        {
            p->timerCallback();
            if (p == &open)
                editor->timerCallback();
        }
    }

    EXPECT_EQ (closed.getSession().getSettings().algorithm, StereoEncoding::equalPower);
    EXPECT_EQ (testutils::realValues (open), testutils::realValues (closed));
    EXPECT_EQ (save (open), save (closed));

    // The host's bus narrows under a wide loudspeaker layout: the processor falls back, and
    // the open window's selectors, which hear of it, only show it.
    for (auto* p : { &closed, &open })
    {
        p->getSession().setAlgorithm (Panner::vbap);
        p->getSession().setHostOutputChannels (8);
        p->getSession().setOutputFormat ((int) OutputFormat::atmos916);
        messagequeue::drain();
        for (int tick = 0; tick < 2; ++tick)
        {
            p->timerCallback();
            if (p == &open)
                editor->timerCallback();
        }
    }
    EXPECT_EQ (open.getSession().getActiveOutputFormat(), (int) OutputFormat::surround71);
    EXPECT_EQ (open.getSession().getSettings(), closed.getSession().getSettings());
    EXPECT_EQ (save (open), save (closed));

    // A preset load zeroes the offsets in both, without moving the objects back.
    for (auto* p : { &closed, &open })
    {
        p->getSessionController().loadPreset (3);
        p->timerCallback();
        if (p == &open)
            editor->timerCallback();
        p->timerCallback();
    }
    EXPECT_EQ (testutils::realValues (open), testutils::realValues (closed));
    EXPECT_EQ (save (open), save (closed));
}
