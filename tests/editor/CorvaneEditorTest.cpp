/*
 * Tests the plug-in editor against a real processor. It checks the fixed pixel layout of every
 * area and sidebar control, object selection kept in step across the buttons, strip and map,
 * keyboard undo and redo, and the undo history each gesture leaves. The fixture builds the
 * processor first and then an editor on its editor context, so each test starts with the one
 * "Initial State" snapshot that opening adds. Timer-driven paths are stepped by calling processor
 * and editor timerCallback by hand in a set order, since nothing else drives them here. Two tests
 * also write PNG snapshots two folders above the test executable.
 */
#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "ProcessorTestUtils.h"
#include "editor/CorvaneEditor.h"
#include "plugin/PluginProcessor.h"

#include <memory>

namespace
{
// Reads a parameter in its real units: the tree holds a 0..1 normalised value, which
// convertFrom0to1 maps back through the parameter's own range.
float valueOf (CorvaneProcessor& p, const juce::String& id)
{
    auto* param = p.getParameterTree().getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

// Returns the name stored with the undo snapshot at index, under the transaction-name key; index 0
// is the oldest snapshot.
juce::String transactionName (const CorvaneProcessor& p, int index)
{
    return p.getSessionController()
        .getUndoManager()
        .getSnapshot (index)
        .getProperty (PluginUndoManager::transactionNameKey)
        .toString();
}

juce::String lastTransactionName (const CorvaneProcessor& p)
{
    // The newest snapshot sits at count − 1; right after an editor opens the count is 1, so this
    // reads "Initial State".
    return transactionName (p, p.getSessionController().getUndoManager().getNumSnapshots() - 1);
}

class CorvaneEditorTest : public ::testing::Test
{
protected:
    // Built in the body, after both members exist, so the editor receives a context from an
    // already constructed processor.
    CorvaneEditorTest() { editor = std::make_unique<CorvaneEditor> (processor.getEditorContext()); }

    // Each recorded undo step adds one snapshot, so tests compare this count before and after a
    // gesture.
    int snapshots() const { return processor.getSessionController().getUndoManager().getNumSnapshots(); }

    // A part's bounds in the editor's coordinates.
    juce::Rectangle<int> inEditor (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); }

    CorvaneProcessor processor;
    // Declared after processor, so it is destroyed first and never outlives the processor whose
    // context it holds.
    std::unique_ptr<CorvaneEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (CorvaneEditorTest, AreasSitAtTheirPlaces)
{
    // The window is 820 × 580. A 52 px top bar comes first, then the 408 px map and drawer row
    // ending at y 460, then the 120 px object strip reaching 580. The 232 px sidebar at x 572 ends
    // at 804, leaving 16 px on the right.
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 580);

    // The drawer's expected width is read from its current width, so this entry holds whether the
    // drawer is open or closed.
    const std::pair<juce::Component*, juce::Rectangle<int>> areas[] = {
        { &editor->getTopBar(), { 0, 0, 820, 52 } },
        { &editor->getSpatialMap(), { 0, 52, 556, 408 } },
        { &editor->getDrawer(), { 0, 52, editor->getDrawer().getCurrentWidth(), 408 } },
        // Sections start at their header (DELAY, OSC) or at the switch 2 px above it.
        { &editor->getDelaySection(), { 572, 58, 232, 130 } },
        { &editor->getModSection(), { 572, 188, 232, 84 } },
        { &editor->getToneSection(), { 572, 272, 232, 140 } },
        { &editor->getMixSection(), { 572, 422, 232, 84 } },
        { &editor->getOscPanel(), { 572, 514, 232, 60 } },
        { &editor->getObjectStrip(), { 0, 460, 556, 120 } },
        { &editor->getObjectButtons(), { 8, 468, 540, 22 } },
    };
    for (const auto& [area, bounds] : areas)
        EXPECT_EQ (area->getBounds(), bounds) << area->getName();
}

TEST_F (CorvaneEditorTest, SidebarControlsSitAtTheirPlaces)
{
    auto& delay = editor->getDelaySection();
    auto& mod = editor->getModSection();
    auto& mix = editor->getMixSection();
    auto& tone = editor->getToneSection();
    // Positions are in editor coordinates: the delay section's local (0, 30) lands at (572, 88).
    // Knobs step by 80 px (572, 652, 732, ending at 804), and delay time and note division share
    // one slot since only one shows at a time. Two-knob rows are centred: 2 × 72 + 8 = 152 px
    // leaves 40 px each side of 232, so they start at 612.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &delay.getInputGainKnob(), { 572, 88, 72, 54 } },
        { &delay.getDelayTimeKnob(), { 652, 88, 72, 54 } },
        { &delay.getNoteDivisionKnob(), { 652, 88, 72, 54 } },
        { &delay.getFeedbackKnob(), { 732, 88, 72, 54 } },
        { &delay.getFeedbackLabel(), { 732, 76, 72, 12 } },
        { &delay.getTempoSyncButton(), { 663, 144, 50, 18 } },
        { &delay.getDottedButton(), { 663, 164, 24, 18 } },
        { &delay.getTripletButton(), { 689, 164, 24, 18 } },
        { &mod.getKnob (0), { 612, 216, 72, 54 } },
        { &mod.getKnob (1), { 692, 216, 72, 54 } },
        { &mix.getKnob (0), { 612, 450, 72, 54 } },
        { &mix.getKnobLabel (1), { 692, 438, 72, 12 } },
        { &mix.getKnob (1), { 692, 450, 72, 54 } },
        { &tone.getFilterGraph(), { 572, 294, 232, 104 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (inEditor (*component), bounds) << component->getName();

    // Header switches end at the sidebar's right edge, 2 px above their header.
    const std::pair<juce::Component*, int> switches[] = {
        { &mod.getSwitch(), 188 },
        { &tone.getFilterToggle(), 272 },
        { &mix.getSwitch(), 422 },
    };
    // For a switch of width w this expects x = 804 − w, the section's top y and height 18, so a
    // wider label grows the switch leftwards.
    for (const auto& [toggle, y] : switches)
        EXPECT_EQ (inEditor (*toggle), juce::Rectangle<int> (804 - toggle->getWidth(), y, toggle->getWidth(), 18));
}

TEST_F (CorvaneEditorTest, ObjectButtonsSelectTheObjectInEveryView)
{
    // Calling onClick runs the button's handler without the button being on screen; selecting
    // index 6 must reach the editor, strip and map and light only that button.
    editor->getObjectButtons().getButton (6).onClick();
    EXPECT_EQ (editor->getSelectedObject(), 6);
    EXPECT_EQ (editor->getObjectStrip().getSelectedObject(), 6);
    EXPECT_EQ (editor->getSpatialMap().getSelectedObject(), 6);
    EXPECT_TRUE (editor->getObjectButtons().getButton (6).getToggleState());
    EXPECT_FALSE (editor->getObjectButtons().getButton (0).getToggleState());
    // The last of the twelve buttons ends at 506 + 42 = 548, the right edge of the 540 px row that
    // starts at x 8.
    EXPECT_EQ (inEditor (editor->getObjectButtons().getButton (11)), juce::Rectangle<int> (506, 468, 42, 22));
}

//==============================================================================
TEST_F (CorvaneEditorTest, CommandZUndoesAndCommandShiftZRedoes)
{
    // Toggling the filter records a step, so there is something to undo; afterToggle is the
    // history index to come back to.
    editor->getToneSection().getFilterToggle().onClick();
    const auto afterToggle = processor.getSessionController().getUndoManager().getHistoryIndex();

    using MK = juce::ModifierKeys;
    // Undo and redo answer only to command with z and no alt; each key here must come back
    // unhandled and leave the history index where it was.
    const juce::KeyPress ignored[] = {
        juce::KeyPress ('z', MK (MK::commandModifier | MK::altModifier), 0),
        juce::KeyPress ('z', MK (MK::commandModifier | MK::shiftModifier | MK::altModifier), 0),
        juce::KeyPress ('z', MK (MK::shiftModifier), 0),
        juce::KeyPress ('z', MK (MK::altModifier), 0),
        juce::KeyPress ('z', MK(), 0),
        juce::KeyPress ('y', MK (MK::commandModifier), 0),
    };
    for (const auto& key : ignored)
    {
        EXPECT_FALSE (editor->keyPressed (key)) << key.getTextDescription();
        EXPECT_EQ (processor.getSessionController().getUndoManager().getHistoryIndex(), afterToggle);
    }

    // The undo press uses the upper-case code 'Z' while the ignored list uses lower case, so the
    // editor must accept it; undo moves the index back by exactly one.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', MK (MK::commandModifier), 0)));
    EXPECT_EQ (processor.getSessionController().getUndoManager().getHistoryIndex(), afterToggle - 1);
    // Disabled buttons are drawn at alpha 0.3, so full alpha shows redo became available after the
    // undo.
    EXPECT_FALSE (editor->getTopBar().getRedoButton().getAlpha() < 1.0f);

    // Command-shift-z redoes the step, bringing the index back to afterToggle.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', MK (MK::commandModifier | MK::shiftModifier), 0)));
    EXPECT_EQ (processor.getSessionController().getUndoManager().getHistoryIndex(), afterToggle);
}

TEST (CorvaneEditorLifecycle, UndoIsDisabledRightAfterOpening)
{
    CorvaneProcessor processor;
    CorvaneEditor editor (processor.getEditorContext());

    // Opening adds a single snapshot, so there is nothing to undo or redo and both buttons stay
    // disabled at alpha 0.3.
    EXPECT_EQ (processor.getSessionController().getUndoManager().getNumSnapshots(), 1);
    EXPECT_EQ (lastTransactionName (processor), "Initial State");
    auto& topBar = editor.getTopBar();
    EXPECT_FALSE (topBar.getUndoButton().isEnabled());
    EXPECT_NEAR (topBar.getUndoButton().getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE (topBar.getRedoButton().isEnabled());
    EXPECT_NEAR (topBar.getRedoButton().getAlpha(), 0.3f, 0.01f);
}

TEST (CorvaneEditorLifecycle, OpeningAndClosingTwentyTimesKeepsTheHistoryAndReleasesEverything)
{
    // Holding the shared look and feel here keeps one reference of its own. A count above 1 shows
    // an open editor also holds it, and a count back at 1 shows each editor let go.
    juce::SharedResourcePointer<CRVLookAndFeel> sharedLookAndFeel;
    auto& defaultLookAndFeelBefore = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();

    CorvaneProcessor processor;
    for (int opening = 0; opening < 20; ++opening)
    {
        // createEditorIfNeeded builds a new editor each round because editorBeingDeleted cleared
        // the previous active one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<CorvaneEditor*> (editor.get()), nullptr);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &sharedLookAndFeel.get());
        EXPECT_GT (sharedLookAndFeel.getReferenceCount(), 1);

        // As a plug-in wrapper does before deleting its editor.
        processor.editorBeingDeleted (editor.get());
    }

    // After every close, the look and feel count, the default look and feel and the number of
    // desktop windows are back where they started, and the processor has no active editor.
    EXPECT_EQ (sharedLookAndFeel.getReferenceCount(), 1);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLookAndFeelBefore);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // Each opening records its own "Initial State" snapshot and closing removes none, so twenty
    // openings leave exactly twenty.
    ASSERT_EQ (processor.getSessionController().getUndoManager().getNumSnapshots(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (transactionName (processor, i), "Initial State");
}

TEST_F (CorvaneEditorTest, LoadingAPresetRecordsOneStepAndZeroesTheGlobalOffsets)
{
    // All six global offsets are set to 0.5 in real units, and knob 2 is checked to show it, so
    // the zeroing below is a real change.
    for (int offset = 0; offset < 6; ++offset)
        testutils::setParameter (processor, ParamIDs::globalOffsetIds[offset], 0.5f);
    processor.applySessionRules();
    ASSERT_FLOAT_EQ ((float) editor->getDrawer().getKnob (2).getValue(), 0.5f);

    const auto before = snapshots();
    // Loads the entry at position 1 in menu order, the same index the session is expected to
    // remember.
    editor->getTopBar().getPresetBrowser().loadPreset (
        processor.getSessionController().getPresetLibrary().getPresetMenuOrder()[1]);

    // The load adds exactly one step, named "Load Preset".
    EXPECT_EQ (snapshots(), before + 1);
    EXPECT_EQ (lastTransactionName (processor), "Load Preset");
    EXPECT_EQ (processor.getSession().getCurrentPresetIndex(),
               processor.getSessionController().getPresetLibrary().getPresetMenuOrder()[1]);
    // Each offset must read zero in four places: the parameter, the drawer knob, the drawer's last
    // value and the processor's last-applied value.
    for (int offset = 0; offset < 6; ++offset)
    {
        EXPECT_FLOAT_EQ (valueOf (processor, ParamIDs::globalOffsetIds[offset]), 0.0f);
        EXPECT_FLOAT_EQ ((float) editor->getDrawer().getKnob (offset).getValue(), 0.0f);
        EXPECT_FLOAT_EQ (editor->getDrawer().getLastValue (offset), 0.0f);
        EXPECT_FLOAT_EQ (processor.getGlobalOffsets().getLastApplied (offset), 0.0f);
    }
    EXPECT_TRUE (editor->getTopBar().getUndoButton().isEnabled());
}

TEST_F (CorvaneEditorTest, DrawerDeltaMovesEnabledObjectsAndRecordsOneStep)
{
    // Object 1 is enabled at azimuth 170 and object 12 is disabled, so one drag shows both the
    // wrap and the skip.
    testutils::setParameter (processor, "object1_enabled", 1.0f);
    testutils::setParameter (processor, "object12_enabled", 0.0f);
    testutils::setParameter (processor, "object1_azimuth", 170.0f);
    const auto disabledAzimuth = valueOf (processor, "object12_azimuth");
    const auto before = snapshots();

    auto& drawer = editor->getDrawer();
    // The drag is bracketed by start and end so its changes collapse into one step; a sync
    // notification runs the knob's handler at once.
    drawer.onDragStart (0);
    drawer.getKnob (0).setValue (20.0, juce::sendNotificationSync);
    drawer.onDragEnd (0);

    // 170 + 20 = 190, wrapped into the ±180 range as −170, while the disabled object keeps its
    // azimuth.
    EXPECT_NEAR (valueOf (processor, "object1_azimuth"), -170.0f, 0.01f);
    EXPECT_FLOAT_EQ (valueOf (processor, "object12_azimuth"), disabledAzimuth);
    // Knob 0 also writes globalTapAzimuth and records 20 as the last applied offset.
    EXPECT_NEAR (valueOf (processor, "globalTapAzimuth"), 20.0f, 0.01f);
    EXPECT_NEAR (processor.getGlobalOffsets().getLastApplied ((int) 0), 20.0f, 0.01f);
    EXPECT_EQ (snapshots(), before + 1);
    EXPECT_EQ (lastTransactionName (processor), "Adjust Global Tap");
}

TEST_F (CorvaneEditorTest, HostAutomationOfAGlobalOffsetMovesTheKnobAndTheObjectsOnce)
{
    testutils::setParameter (processor, "object1_enabled", 1.0f);
    const auto pitch = valueOf (processor, "object1_pitchShift");
    testutils::setParameter (processor, "globalTapPitch", 5.0f);
    // The ticks run processor, editor, processor, so the host's pitch offset of 5 reaches drawer
    // knob 3 and then the objects.
    processor.timerCallback();
    editor->timerCallback();
    processor.timerCallback();

    EXPECT_FLOAT_EQ ((float) editor->getDrawer().getKnob (3).getValue(), 5.0f);
    // Object 1's pitch rises by 5 once, not by 10, despite two processor ticks.
    EXPECT_FLOAT_EQ (valueOf (processor, "object1_pitchShift"), pitch + 5.0f);
}

TEST_F (CorvaneEditorTest, LinkButtonShowsTheAboutBubbleWhileNoAddressIsSet)
{
    editor->getTopBar().getLinkButton().onClick();
    // The click opens an about bubble, added as a child of the editor and lying fully inside its
    // bounds.
    auto* bubble = editor->getTopBar().getAboutBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), editor.get());
    EXPECT_TRUE (editor->getLocalBounds().contains (bubble->getBounds()));

    // A snapshot with the bubble open goes to editor-about.png, two folders above the test
    // executable, replacing any older file.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getParentDirectory()
                          .getChildFile ("editor-about.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

//==============================================================================
TEST_F (CorvaneEditorTest, WritesSnapshots)
{
    // Made visible so ticks advance the map clock, as the visibility test below shows; three ticks
    // move it past zero before snapshotting.
    editor->setVisible (true);
    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();
    const auto buildDir =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (820 * scale));
        const auto file = buildDir.getChildFile ("editor@" + juce::String ((int) scale) + "x.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}

//==============================================================================
TEST_F (CorvaneEditorTest, MapSitsUnderTheDrawer)
{
    auto& map = editor->getSpatialMap();
    EXPECT_EQ (map.getBounds(), juce::Rectangle<int> (0, 52, 556, 408));
    // A higher child index is painted later, so the drawer draws over the map where both start at
    // (0, 52).
    EXPECT_GT (editor->getIndexOfChildComponent (&editor->getDrawer()), editor->getIndexOfChildComponent (&map));
}

TEST_F (CorvaneEditorTest, DraggingOnTheMapMovesTheObjectAndRecordsOneStep)
{
    auto& map = editor->getSpatialMap();
    const auto elevation = valueOf (processor, "object3_elevation");
    const auto before = snapshots();

    // Index 2 is object3 in parameter names, which count from 1. Moves inside the drag set values
    // but add no snapshot until onDragEnd, which records one "Move Object" step. The last position
    // wins and elevation is untouched.
    map.onDragStart (2);
    editor->objectPositionChanged (2, 120.0f, 0.8f);
    editor->objectPositionChanged (2, -150.0f, 0.25f);
    EXPECT_EQ (snapshots(), before);
    map.onDragEnd (2);

    EXPECT_NEAR (valueOf (processor, "object3_azimuth"), -150.0f, 0.01f);
    EXPECT_NEAR (valueOf (processor, "object3_distance"), 0.25f, 0.001f);
    EXPECT_FLOAT_EQ (valueOf (processor, "object3_elevation"), elevation);
    EXPECT_EQ (snapshots(), before + 1);
    EXPECT_EQ (lastTransactionName (processor), "Move Object");
    EXPECT_TRUE (editor->getTopBar().getUndoButton().isEnabled());
}

TEST_F (CorvaneEditorTest, ClickingAnObjectOnTheMapSelectsIt)
{
    // Selecting from the map reaches the same views as the object buttons and gives the strip that
    // object's colour.
    editor->objectSelected (4);
    EXPECT_EQ (editor->getSelectedObject(), 4);
    EXPECT_EQ (editor->getSpatialMap().getSelectedObject(), 4);
    EXPECT_EQ (editor->getObjectStrip().getSelectedObject(), 4);
    EXPECT_EQ (editor->getObjectStrip().getObjectColour(), juce::Colour (0xff3cdda7));
    EXPECT_TRUE (editor->getObjectButtons().getButton (4).getToggleState());
}

TEST_F (CorvaneEditorTest, TimerShowsParameterPositionsOnTheMap)
{
    // Object2 is map index 1 and object9 is index 8; one editor tick copies parameter positions
    // and enabled states onto the map.
    testutils::setParameter (processor, "object2_enabled", 1.0f);
    testutils::setParameter (processor, "object2_azimuth", 75.0f);
    testutils::setParameter (processor, "object2_elevation", 30.0f);
    testutils::setParameter (processor, "object2_distance", 0.9f);
    testutils::setParameter (processor, "object9_enabled", 0.0f);
    editor->timerCallback();

    const auto& shown = editor->getSpatialMap().getObject (1);
    EXPECT_TRUE (shown.enabled);
    EXPECT_NEAR (shown.azimuth, 75.0f, 0.01f);
    EXPECT_NEAR (shown.elevation, 30.0f, 0.01f);
    EXPECT_NEAR (shown.distance, 0.9f, 0.001f);
    EXPECT_FALSE (editor->getSpatialMap().getObject (8).enabled);
}

TEST_F (CorvaneEditorTest, MapClockRunsOnlyWhileTheEditorIsVisible)
{
    // Hiding switches the timer to hiddenTimerMs, and a tick then leaves map time at 0. Showing
    // again restores visibleTimerMs, and each tick adds 1/30 s, so two ticks give 2/30.
    editor->setVisible (true);
    editor->setVisible (false);
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->getSpatialMap().getTime(), 0.0f);
    EXPECT_EQ (editor->getTimerInterval(), CorvaneEditor::hiddenTimerMs);

    editor->setVisible (true);
    EXPECT_EQ (editor->getTimerInterval(), CorvaneEditor::visibleTimerMs);
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_NEAR (editor->getSpatialMap().getTime(), 2.0f / 30.0f, 1.0e-6f);
}

TEST_F (CorvaneEditorTest, AnOscGlobalOffsetMovesTheEnabledObjectsOnce)
{
    // Azimuth 10 plus an OSC offset of 30 gives 40; two rounds of processor-then-editor ticks
    // carry the OSC value to the parameter, the objects and drawer knob 0.
    testutils::setParameter (processor, "object1_enabled", 1.0f);
    testutils::setParameter (processor, "object1_azimuth", 10.0f);

    auto& osc = processor.getOsc();
    osc.handleOSCParam ("globalTapAzimuth", 30.0f);
    processor.timerCallback();
    editor->timerCallback();
    processor.timerCallback();
    editor->timerCallback();

    EXPECT_NEAR (valueOf (processor, "object1_azimuth"), 40.0f, 0.01f);
    EXPECT_NEAR (editor->getDrawer().getKnob (0).getValue(), 30.0, 0.01);
}
