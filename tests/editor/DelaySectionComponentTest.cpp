/*
 * Tests the delay section on its own against a processor. It covers control placement under its
 * header and the rule that a knob drag adds an undo step only when it lasts more than 20 ms. It
 * also checks the tempo-sync switch that swaps the time knob for the note-division knob, and the
 * dotted and triplet buttons sharing one sync-mode parameter. The fixture's clock returns nowMs,
 * so tests set a drag's length by advancing that number between onDragStart and onDragEnd. Changes
 * made from outside the section must show in its controls at once, with no timer tick.
 */
#include "editor/DelaySectionComponent.h"
#include "EditorAreaFixture.h"
#include "ProcessorTestUtils.h"
#include "editor/Colours_CRV.h"

namespace
{
class DelaySectionTest : public EditorAreaFixture
{
protected:
    DelaySectionTest()
    {
        // The section asks this clock for the time, so drag lengths depend only on how far nowMs
        // is moved.
        section.setClock ([this] { return nowMs; });
        // Same place and width as in the editor, so these local bounds plus (572, 58) match the
        // editor's layout test.
        section.setBounds (572, 58, 232, DelaySectionComponent::preferredHeight);
    }

    DelaySectionComponent section { processor.getEditorContext() };
};
} // namespace

TEST_F (DelaySectionTest, ControlsSitUnderTheHeader)
{
    // In the editor the section starts at (572, 58).
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &section.getInputGainKnob(), { 0, 30, 72, 54 } },     { &section.getDelayTimeKnob(), { 80, 30, 72, 54 } },
        { &section.getNoteDivisionKnob(), { 80, 30, 72, 54 } }, { &section.getFeedbackKnob(), { 160, 30, 72, 54 } },
        { &section.getFeedbackLabel(), { 160, 18, 72, 12 } },   { &section.getTempoSyncButton(), { 91, 86, 50, 18 } },
        { &section.getDottedButton(), { 91, 106, 24, 18 } },    { &section.getTripletButton(), { 117, 106, 24, 18 } },
    };
    // Bounds are local: the feedback label at y 18 sits 12 px above its knob at y 30.
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds);
}

TEST_F (DelaySectionTest, KnobClicksShorterThan20MsAddNoUndoStep)
{
    const std::pair<juce::Slider*, const char*> knobs[] = {
        { &section.getInputGainKnob(), ParamIDs::inputGain },
        { &section.getDelayTimeKnob(), ParamIDs::delayTime },
        { &section.getNoteDivisionKnob(), ParamIDs::noteDivision },
        { &section.getFeedbackKnob(), ParamIDs::feedback },
    };
    for (auto [knob, id] : knobs)
    {
        const auto before = undoSteps();

        // A 100 ms gap keeps drags apart. A 20 ms drag to the midpoint adds no step, but a 21 ms
        // drag to the minimum adds one named "Adjust " plus the id, so the cut is strictly above
        // 20 ms.
        nowMs += 100.0;
        knob->onDragStart();
        knob->setValue (knob->getMinimum() + 0.5 * (knob->getMaximum() - knob->getMinimum()),
                        juce::sendNotificationSync);
        nowMs += 20.0;
        knob->onDragEnd();
        EXPECT_EQ (undoSteps(), before) << id;

        nowMs += 100.0;
        knob->onDragStart();
        knob->setValue (knob->getMinimum(), juce::sendNotificationSync);
        nowMs += 21.0;
        knob->onDragEnd();
        EXPECT_EQ (undoSteps(), before + 1) << id;
        EXPECT_EQ (lastUndoName(), juce::String ("Adjust ") + id);
        // The stored value is the knob's minimum in real units, showing the short-drag rule
        // touches only history, not the value.
        EXPECT_FLOAT_EQ (value (id), (float) knob->getMinimum()) << id;
    }
}

TEST_F (DelaySectionTest, TempoSyncFlipsItsParameterAndSwapsTheTimeKnobs)
{
    auto& sync = section.getTempoSyncButton();
    const auto before = undoSteps();
    // One click sets tempoSync to 1 and records one "Toggle Tempo Sync" step; note division
    // replaces delay time, with the dotted button and the sync accent.
    sync.onClick();
    EXPECT_FLOAT_EQ (value (ParamIDs::tempoSync), 1.0f);
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (lastUndoName(), "Toggle Tempo Sync");
    EXPECT_FALSE (section.getDelayTimeKnob().isVisible());
    EXPECT_TRUE (section.getNoteDivisionKnob().isVisible());
    EXPECT_TRUE (section.getDottedButton().isVisible());
    EXPECT_EQ (sync.getButtonText(), "SYNC");
    EXPECT_EQ (section.getNoteDivisionKnob().findColour (juce::Slider::thumbColourId), Colours_CRV::accentSync);

    // Host automation swaps them back at once.
    testutils::setParameter (processor, ParamIDs::tempoSync, 0.0f);
    EXPECT_TRUE (section.getDelayTimeKnob().isVisible());
    EXPECT_FALSE (section.getTripletButton().isVisible());
    EXPECT_EQ (sync.getButtonText(), "TIME");
    EXPECT_FALSE (sync.getToggleState());
    EXPECT_EQ (section.getDelayTimeKnob().findColour (juce::Slider::thumbColourId), Colours_CRV::accentStellar);
}

TEST_F (DelaySectionTest, NoteValueButtonsSetTheSyncModeAndExcludeEachOther)
{
    auto& dotted = section.getDottedButton();
    auto& triplet = section.getTripletButton();

    // Dotted sets mode 1 and triplet sets 2, clearing dotted; clicking the lit triplet again
    // returns to 0 with neither lit.
    dotted.onClick();
    EXPECT_FLOAT_EQ (value (ParamIDs::syncMode), 1.0f);
    EXPECT_TRUE (dotted.getToggleState());
    EXPECT_EQ (lastUndoName(), "Change Sync Mode");

    triplet.onClick();
    EXPECT_FLOAT_EQ (value (ParamIDs::syncMode), 2.0f);
    EXPECT_FALSE (dotted.getToggleState());
    EXPECT_TRUE (triplet.getToggleState());

    triplet.onClick();
    EXPECT_FLOAT_EQ (value (ParamIDs::syncMode), 0.0f);
    EXPECT_FALSE (triplet.getToggleState());

    // A change from elsewhere (automation, undo) lights the matching button at once.
    testutils::setParameter (processor, ParamIDs::syncMode, 1.0f);
    EXPECT_TRUE (dotted.getToggleState());
    EXPECT_FALSE (triplet.getToggleState());
}
