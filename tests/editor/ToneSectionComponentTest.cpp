/*
 * Tests the tone section on a real processor: a static filter readout, the filter graph and toggle
 * following parameter changes, a graph handle drag that gives one host gesture for each parameter
 * of its handle's pair and one undo step, and the toggle flipping the filter. value reads each
 * parameter's raw value in its own units, such as hertz. The host is only told of a change when
 * the processor's timer runs, which the drag test checks.
 */
#include "editor/ToneSectionComponent.h"
#include "ComponentTestUtils.h"
#include "HostNoticeCounter.h"
#include "ProcessorTestUtils.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class ToneSectionTest : public ::testing::Test
{
protected:
    ToneSectionTest()
    {
        section.setBounds (0, 0, 232, ToneSectionComponent::preferredHeight);
        // Gives the history a first snapshot, so each test's action adds one on top and
        // lastUndoName always has a snapshot to read.
        processor.getSessionController().captureUndoState ("Initial State");
    }

    float value (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }

    juce::String lastUndoName() const
    {
        const auto& history = processor.getSessionController().getUndoManager();
        // The constructor's initial capture ensures at least one snapshot, so the index is never
        // -1.
        return history.getSnapshot (history.getNumSnapshots() - 1)[PluginUndoManager::transactionNameKey].toString();
    }

    CorvaneProcessor processor;
    ToneSectionComponent section { processor.getEditorContext() };
    // Declared after section, so section is built before this reference binds to its graph.
    FilterGraphComponent& graph = section.getFilterGraph();
};

// Records which parameters' gestures began and ended, as a host sees them.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Indices are appended in the order the gestures arrive, so the tests check order as well as
    // membership.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }
    juce::Array<int> begun, ended;
};
} // namespace

TEST (ToneSectionRules, FilterReadout)
{
    // Frequencies round to whole hertz below 1000 and show as kilohertz with one decimal from 1000
    // on (12500 to 12.5k, 1000 to 1.0k); 999.6 rounds to 1000 but stays in hertz because it is
    // below 1000. Resonance always shows two decimals.
    EXPECT_EQ (ToneSectionComponent::filterReadout (80.4f, 0.707f, 12500.0f, 1.5f),
               "HP 80  Res 0.71    LP 12.5k  Res 1.50");
    EXPECT_EQ (ToneSectionComponent::filterReadout (1000.0f, 2.0f, 999.6f, 0.1f),
               "HP 1.0k  Res 2.00    LP 1000  Res 0.10");
}

TEST_F (ToneSectionTest, TheGraphAndTheToggleShowEveryChangeWhoeverMakesIt)
{
    testutils::setParameter (processor, ParamIDs::filterHP, 120.0f);
    testutils::setParameter (processor, ParamIDs::filterLP, 9000.0f);
    testutils::setParameter (processor, ParamIDs::filterHPQ, 2.0f);
    testutils::setParameter (processor, ParamIDs::filterLPQ, 0.5f);
    EXPECT_NEAR (graph.getHighPassFrequency(), 120.0f, 0.01f);
    EXPECT_NEAR (graph.getLowPassFrequency(), 9000.0f, 0.5f);
    EXPECT_NEAR (graph.getHighPassQ(), 2.0f, 1.0e-3f);
    EXPECT_NEAR (graph.getLowPassQ(), 0.5f, 1.0e-3f);

    for (const auto on : { false, true })
    {
        testutils::setParameter (processor, ParamIDs::filterEnabled, on ? 1.0f : 0.0f);
        EXPECT_EQ (section.getFilterToggle().getToggleState(), on);
        EXPECT_EQ (graph.isFilterEnabled(), on);
    }
}

TEST_F (ToneSectionTest, AHandleDragIsOneGestureOnItsPairAndOneUndoStep)
{
    GestureLog log;
    processor.addListener (&log);
    const auto snapshots = processor.getSessionController().getUndoManager().getNumSnapshots();
    const auto indexOf = [this] (const char* id) {
        return processor.getParameterTree().getParameter (id)->getParameterIndex();
    };

    // The low-pass value still changes to 8000, yet only the high-pass frequency and its Q report
    // gestures, in that order, and the whole drag adds a single undo step.
    graph.onDragStart (true);
    graph.onFrequencyChange (250.0f, 8000.0f);
    graph.onHighPassQChange (1.5f);
    graph.onDragEnd (true);
    processor.removeListener (&log);

    EXPECT_NEAR (value (ParamIDs::filterHP), 250.0f, 0.01f);
    EXPECT_NEAR (value (ParamIDs::filterLP), 8000.0f, 0.5f);
    EXPECT_NEAR (value (ParamIDs::filterHPQ), 1.5f, 1.0e-3f);
    const juce::Array<int> pair { indexOf (ParamIDs::filterHP), indexOf (ParamIDs::filterHPQ) };
    EXPECT_EQ (log.begun, pair);
    EXPECT_EQ (log.ended, pair);
    EXPECT_EQ (processor.getSessionController().getUndoManager().getNumSnapshots(), snapshots + 1);
    EXPECT_EQ (lastUndoName(), "Adjust Filter");

    // The session's listener tells the host once the processor's timer runs.
    HostNoticeCounter host (processor);
    // One timer tick must give the host exactly one notice for the whole drag.
    processor.timerCallback();
    EXPECT_EQ (host.notices, 1);
}

TEST_F (ToneSectionTest, TheToggleFlipsTheFilterAsOneUndoStep)
{
    // The test reads the starting state first, so it holds whatever the filter's default is; one
    // click flips it and records one step named for the toggle.
    const auto before = value (ParamIDs::filterEnabled) >= 0.5f;
    section.getFilterToggle().onClick();
    EXPECT_EQ (value (ParamIDs::filterEnabled) >= 0.5f, ! before);
    EXPECT_EQ (section.getFilterToggle().getToggleState(), ! before);
    EXPECT_EQ (lastUndoName(), "Toggle Filter");
}
