#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "ProcessorTestUtils.h"
#include "editor/Colours_CRV.h"
#include "editor/CorvaneEditor.h"
#include "editor/ObjectColours.h"
#include "plugin/PluginProcessor.h"
#include "spatial/BinauralRenderer.h"

#include <memory>

namespace
{
float valueOf (CorvaneProcessor& p, const juce::String& id)
{
    auto* param = p.getParameterTree().getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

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
    return transactionName (p, p.getSessionController().getUndoManager().getNumSnapshots() - 1);
}

class CorvaneEditorTest : public ::testing::Test
{
protected:
    CorvaneEditorTest()
    {
        editor = std::make_unique<CorvaneEditor> (processor.getEditorContext());
        editor->clock = [this] { return now; };
    }

    int snapshots() const { return processor.getSessionController().getUndoManager().getNumSnapshots(); }

    CorvaneProcessor processor;
    std::unique_ptr<CorvaneEditor> editor;
    double now = 1000.0;
};
} // namespace

//==============================================================================
TEST_F (CorvaneEditorTest, FrameLayout)
{
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 580);

    const auto& frame = editor->getFrameLayout();
    EXPECT_EQ (frame.sidebarX, 572);
    EXPECT_EQ (frame.sidebarWidth, 232);
    EXPECT_EQ (frame.stripTop, 460);
    EXPECT_EQ (frame.delayHeaderY, 58);
    EXPECT_EQ (frame.modHeaderY, 190);
    EXPECT_EQ (frame.toneHeaderY, 274);
    EXPECT_EQ (frame.mixHeaderY, 424);
    EXPECT_EQ (frame.oscHeaderY, 514);
    EXPECT_EQ (frame.mapArea, juce::Rectangle<int> (0, 52, 556, 408));
}

TEST_F (CorvaneEditorTest, SidebarControlsSitAtTheirPlaces)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &editor->getGlobalKnob ("inputGain"), { 572, 88, 72, 54 } },
        { &editor->getGlobalKnob ("delayTime"), { 652, 88, 72, 54 } },
        { &editor->getGlobalKnob ("noteDivision"), { 652, 88, 72, 54 } },
        { &editor->getGlobalKnob ("feedback"), { 732, 88, 72, 54 } },
        { &editor->getGlobalKnobLabel ("feedback"), { 732, 76, 72, 12 } },
        { &editor->getTempoSyncButton(), { 663, 144, 50, 18 } },
        { &editor->getDottedButton(), { 663, 164, 24, 18 } },
        { &editor->getTripletButton(), { 689, 164, 24, 18 } },
        { &editor->getWobbleAmountKnob(), { 612, 216, 72, 54 } },
        { &editor->getWobbleMorphKnob(), { 692, 216, 72, 54 } },
        { &editor->getGlobalKnob ("dryWet"), { 612, 450, 72, 54 } },
        { &editor->getGlobalKnobLabel ("outputGain"), { 692, 438, 72, 12 } },
        { &editor->getGlobalKnob ("outputGain"), { 692, 450, 72, 54 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // Sections that are components of their own, and what they hold, in editor coordinates.
    const auto inEditor = [this] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
    auto& tone = editor->getToneSection();
    EXPECT_EQ (tone.getBounds(), juce::Rectangle<int> (572, 272, 232, 140));
    EXPECT_EQ (inEditor (tone.getFilterGraph()), juce::Rectangle<int> (572, 294, 232, 104));

    // Header toggles end at the sidebar's right edge, 2 px above their header.
    for (auto* toggle : { &editor->getModToggle(), &tone.getFilterToggle(), &editor->getAirToggle() })
    {
        EXPECT_EQ (inEditor (*toggle).getRight(), 804);
        EXPECT_EQ (toggle->getHeight(), 18);
    }
    EXPECT_EQ (editor->getModToggle().getY(), 188);
    EXPECT_EQ (inEditor (tone.getFilterToggle()).getY(), 272);
    EXPECT_EQ (editor->getAirToggle().getY(), 422);

    // The OSC panel spans the sidebar from its header to the send row.
    EXPECT_EQ (editor->getOscPanel().getBounds(), juce::Rectangle<int> (572, 514, 232, 60));
}

TEST_F (CorvaneEditorTest, TopBarAndObjectButtonsSitAtTheirPlaces)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &editor->getPresetButton(), { 240, 22, 120, 22 } },
        { &editor->getPreviousPresetButton(), { 362, 22, 22, 22 } },
        { &editor->getNextPresetButton(), { 384, 22, 22, 22 } },
        { &editor->getSavePresetButton(), { 408, 22, 40, 22 } },
        { &editor->getUndoButton(), { 456, 22, 22, 22 } },
        { &editor->getRedoButton(), { 478, 22, 22, 22 } },
        { &editor->getInputModeBox(), { 510, 22, 70, 22 } },
        { &editor->getOutputFormatBox(), { 586, 22, 110, 22 } },
        { &editor->getAlgorithmBox(), { 702, 22, 110, 22 } },
        { &editor->getProfileBox(), { 702, 22, 110, 22 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds);

    EXPECT_EQ (editor->getLinkButton().getX(), 10);
    EXPECT_EQ (editor->getLinkButton().getBounds().getCentreY(), 26);
    EXPECT_EQ (editor->getLinkButton().getHeight(), 17);

    const int xs[] = { 8, 54, 100, 146, 191, 236, 281, 326, 371, 416, 461, 506 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (editor->getObjectButton (i).getBounds(), juce::Rectangle<int> (xs[i], 468, i < 3 ? 43 : 42, 22));

    EXPECT_EQ (editor->getDrawer().getBounds(),
               juce::Rectangle<int> (0, 52, editor->getDrawer().getCurrentWidth(), 408));
    EXPECT_EQ (editor->getObjectStrip().getBounds(), juce::Rectangle<int> (0, 460, 556, 120));
}

//==============================================================================
TEST_F (CorvaneEditorTest, KnobClicksShorterThan20MsAddNoUndoStep)
{
    for (const auto* id : { "inputGain", "delayTime", "noteDivision", "feedback", "dryWet", "outputGain" })
    {
        auto& knob = editor->getGlobalKnob (id);
        const auto before = snapshots();

        now += 100.0;
        knob.onDragStart();
        knob.setValue (knob.getMinimum() + 0.5 * (knob.getMaximum() - knob.getMinimum()), juce::sendNotificationSync);
        now += 20.0;
        knob.onDragEnd();
        EXPECT_EQ (snapshots(), before) << id;

        now += 100.0;
        knob.onDragStart();
        knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
        now += 21.0;
        knob.onDragEnd();
        EXPECT_EQ (snapshots(), before + 1) << id;
        EXPECT_EQ (lastTransactionName (processor), juce::String ("Adjust ") + id);
        EXPECT_FLOAT_EQ (valueOf (processor, id), (float) knob.getMinimum()) << id;
    }

    for (auto [knob, name] : { std::pair { &editor->getWobbleAmountKnob(), "Adjust wobbleAmount" },
                               std::pair { &editor->getWobbleMorphKnob(), "Adjust wobbleMorph" } })
    {
        const auto before = snapshots();
        knob->onDragStart();
        now += 50.0;
        knob->onDragEnd();
        EXPECT_EQ (snapshots(), before + 1);
        EXPECT_EQ (lastTransactionName (processor), name);
    }
}

TEST_F (CorvaneEditorTest, TogglesFlipTheirParameterAndRecordTheirUndoName)
{
    struct Case
    {
        juce::Button* button;
        const char* parameterId;
        const char* undoName;
    };
    const Case cases[] = {
        { &editor->getTempoSyncButton(), "tempoSync", "Toggle Tempo Sync" },
        { &editor->getToneSection().getFilterToggle(), "filterEnabled", "Toggle Filter" },
        { &editor->getModToggle(), "wobbleEnabled", "Toggle Modulation" },
        { &editor->getAirToggle(), "airAbsorption", "Toggle Air Absorption" },
    };
    for (const auto& c : cases)
    {
        const auto before = valueOf (processor, c.parameterId);
        for (int click = 0; click < 2; ++click)
        {
            const auto count = snapshots();
            c.button->onClick();
            const auto expected = click == 0 ? (before >= 0.5f ? 0.0f : 1.0f) : before;
            EXPECT_FLOAT_EQ (valueOf (processor, c.parameterId), expected) << c.parameterId;
            EXPECT_EQ (c.button->getToggleState(), expected > 0.5f) << c.parameterId;
            EXPECT_EQ (snapshots(), count + 1);
            EXPECT_EQ (lastTransactionName (processor), c.undoName);
        }
    }
}

TEST_F (CorvaneEditorTest, TempoSyncSwapsTheTimeKnobsAndShowsTheNoteButtons)
{
    testutils::setParameter (processor, "tempoSync", 1.0f);
    editor->timerCallback();
    EXPECT_FALSE (editor->getGlobalKnob ("delayTime").isVisible());
    EXPECT_TRUE (editor->getGlobalKnob ("noteDivision").isVisible());
    EXPECT_TRUE (editor->getDottedButton().isVisible());
    EXPECT_EQ (editor->getTempoSyncButton().getButtonText(), "SYNC");
    EXPECT_EQ (editor->getGlobalKnob ("noteDivision").findColour (juce::Slider::thumbColourId),
               Colours_CRV::accentSync);

    testutils::setParameter (processor, "tempoSync", 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (editor->getGlobalKnob ("delayTime").isVisible());
    EXPECT_FALSE (editor->getTripletButton().isVisible());
    EXPECT_EQ (editor->getTempoSyncButton().getButtonText(), "TIME");
}

TEST_F (CorvaneEditorTest, NoteValueButtonsSetTheSyncModeAndExcludeEachOther)
{
    editor->getDottedButton().onClick();
    EXPECT_FLOAT_EQ (valueOf (processor, "syncMode"), 1.0f);
    EXPECT_EQ (lastTransactionName (processor), "Change Sync Mode");

    editor->getTripletButton().onClick();
    EXPECT_FLOAT_EQ (valueOf (processor, "syncMode"), 2.0f);
    EXPECT_FALSE (editor->getDottedButton().getToggleState());
    EXPECT_TRUE (editor->getTripletButton().getToggleState());

    editor->getTripletButton().onClick();
    EXPECT_FLOAT_EQ (valueOf (processor, "syncMode"), 0.0f);
}

//==============================================================================
//==============================================================================
TEST_F (CorvaneEditorTest, CommandZUndoesAndCommandShiftZRedoes)
{
    editor->getToneSection().getFilterToggle().onClick();
    const auto afterToggle = processor.getSessionController().getUndoManager().getHistoryIndex();

    using MK = juce::ModifierKeys;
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

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', MK (MK::commandModifier), 0)));
    EXPECT_EQ (processor.getSessionController().getUndoManager().getHistoryIndex(), afterToggle - 1);
    EXPECT_FALSE (editor->getRedoButton().getAlpha() < 1.0f);

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', MK (MK::commandModifier | MK::shiftModifier), 0)));
    EXPECT_EQ (processor.getSessionController().getUndoManager().getHistoryIndex(), afterToggle);
}

TEST (CorvaneEditorLifecycle, UndoIsDisabledRightAfterOpening)
{
    CorvaneProcessor processor;
    CorvaneEditor editor (processor.getEditorContext());

    EXPECT_EQ (processor.getSessionController().getUndoManager().getNumSnapshots(), 1);
    EXPECT_EQ (lastTransactionName (processor), "Initial State");
    EXPECT_FALSE (editor.getUndoButton().isEnabled());
    EXPECT_NEAR (editor.getUndoButton().getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE (editor.getRedoButton().isEnabled());
    EXPECT_NEAR (editor.getRedoButton().getAlpha(), 0.3f, 0.01f);
}

TEST (CorvaneEditorLifecycle, OpeningAndClosingTwentyTimesKeepsTheHistoryAndReleasesEverything)
{
    juce::SharedResourcePointer<CRVLookAndFeel> sharedLookAndFeel;
    auto& defaultLookAndFeelBefore = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();

    CorvaneProcessor processor;
    for (int opening = 0; opening < 20; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<CorvaneEditor*> (editor.get()), nullptr);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &sharedLookAndFeel.get());
        EXPECT_GT (sharedLookAndFeel.getReferenceCount(), 1);

        // As a plug-in wrapper does before deleting its editor.
        processor.editorBeingDeleted (editor.get());
    }

    EXPECT_EQ (sharedLookAndFeel.getReferenceCount(), 1);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLookAndFeelBefore);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    ASSERT_EQ (processor.getSessionController().getUndoManager().getNumSnapshots(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (transactionName (processor, i), "Initial State");
}

//==============================================================================
TEST (CorvaneEditorRules, PresetSteppingWrapsAtBothEnds)
{
    const std::vector<int> order { 4, 2, 7 };
    struct Case
    {
        int current, direction, expected;
    };
    const Case cases[] = {
        { 7, 1, 4 }, { 4, -1, 7 }, { 4, 1, 2 }, { 2, -1, 4 }, { 99, 1, 2 }, { 99, -1, 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CorvaneEditor::steppedPresetIndex (order, c.current, c.direction), c.expected)
            << c.current << " " << c.direction;

    EXPECT_EQ (CorvaneEditor::steppedPresetIndex ({}, 0, 1), -1);
    EXPECT_EQ (CorvaneEditor::steppedPresetIndex ({ 5 }, 3, 1), 5);
}

TEST_F (CorvaneEditorTest, StepButtonsWalkTheMenuOrder)
{
    const auto& order = processor.getSessionController().getPresetLibrary().getPresetMenuOrder();
    ASSERT_GT (order.size(), 2u);

    processor.getSession().setCurrentPresetIndex (order.back());
    editor->getNextPresetButton().onClick();
    EXPECT_EQ (processor.getSession().getCurrentPresetIndex(), order.front());
    EXPECT_EQ (editor->getPresetButton().getButtonText(),
               processor.getSessionController().getPresetLibrary().getPresets()[(size_t) order.front()].name);

    editor->getPreviousPresetButton().onClick();
    EXPECT_EQ (processor.getSession().getCurrentPresetIndex(), order.back());
}

TEST_F (CorvaneEditorTest, LoadingAPresetRecordsOneStepAndZeroesTheGlobalOffsets)
{
    for (int offset = 0; offset < 6; ++offset)
        testutils::setParameter (processor, ParamIDs::globalOffsetIds[offset], 0.5f);
    processor.applySessionRules();
    editor->timerCallback();
    ASSERT_FLOAT_EQ ((float) editor->getDrawer().getKnob (2).getValue(), 0.5f);

    const auto azimuthBefore = valueOf (processor, "object1_azimuth");
    const auto before = snapshots();
    editor->loadPresetFromEditor (processor.getSessionController().getPresetLibrary().getPresetMenuOrder()[1]);

    EXPECT_EQ (snapshots(), before + 1);
    EXPECT_EQ (lastTransactionName (processor), "Load Preset");
    EXPECT_EQ (processor.getSession().getCurrentPresetIndex(),
               processor.getSessionController().getPresetLibrary().getPresetMenuOrder()[1]);
    for (int offset = 0; offset < 6; ++offset)
    {
        EXPECT_FLOAT_EQ (valueOf (processor, ParamIDs::globalOffsetIds[offset]), 0.0f);
        EXPECT_FLOAT_EQ ((float) editor->getDrawer().getKnob (offset).getValue(), 0.0f);
        EXPECT_FLOAT_EQ (editor->getDrawer().getLastValue (offset), 0.0f);
        EXPECT_FLOAT_EQ (processor.getGlobalOffsets().getLastApplied (offset), 0.0f);
    }
    juce::ignoreUnused (azimuthBefore);
}

TEST (CorvaneEditorRules, PresetMenuGroupsByCategoryAndEndsWithUser)
{
    const std::vector<CategorizedPreset> presets {
        { "Rhythmic", "A", 0, true },
        { "Rhythmic", "B", 1, true },
        { "Ambient", "C", 2, true },
        { "Ambient", "Mine", 5, false },
    };
    const auto menu = CorvaneEditor::buildPresetMenu (presets, 1);

    juce::StringArray top;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        top.add (it.getItem().text);
    EXPECT_EQ (top, juce::StringArray ({ "Rhythmic", "Ambient", "User" }));

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    const auto* rhythmic = it.getItem().subMenu.get();
    juce::PopupMenu::MenuItemIterator items (*rhythmic);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_FALSE (items.getItem().isTicked);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 2);
    EXPECT_TRUE (items.getItem().isTicked);

    ASSERT_TRUE (it.next());
    juce::PopupMenu::MenuItemIterator ambient (*it.getItem().subMenu);
    juce::Array<int> ids;
    juce::Array<bool> separators;
    while (ambient.next())
    {
        ids.add (ambient.getItem().itemID);
        separators.add (ambient.getItem().isSeparator);
    }
    EXPECT_EQ (separators, juce::Array<bool> ({ false, true, false }));
    EXPECT_EQ (ids[2], 6);

    ASSERT_TRUE (it.next());
    juce::PopupMenu::MenuItemIterator user (*it.getItem().subMenu);
    ASSERT_TRUE (user.next());
    EXPECT_EQ (user.getItem().text, "(empty)");
    EXPECT_EQ (user.getItem().itemID, -1);
    EXPECT_FALSE (user.getItem().isEnabled);
}

//==============================================================================
TEST_F (CorvaneEditorTest, ObjectButtonsShowSelectionAndEnabledState)
{
    testutils::setParameter (processor, "object2_enabled", 1.0f);
    testutils::setParameter (processor, "object7_enabled", 0.0f);
    editor->getObjectButton (6).onClick();
    EXPECT_EQ (editor->getSelectedObject(), 6);
    EXPECT_EQ (editor->getObjectStrip().getSelectedObject(), 6);

    const auto fill = [this] (int i) {
        return editor->getObjectButton (i).findColour (juce::TextButton::buttonColourId);
    };
    const auto text = [this] (int i) {
        return editor->getObjectButton (i).findColour (juce::TextButton::textColourOffId);
    };

    EXPECT_EQ (fill (1), ObjectColours::forObject (1).withAlpha ((juce::uint8) 0x40));
    EXPECT_EQ (text (1), ObjectColours::forObject (1));
    EXPECT_EQ (fill (6), Colours_CRV::bgRecessed);
    EXPECT_EQ (text (6), ObjectColours::forObject (6));
    EXPECT_EQ (text (11), Colours_CRV::textDim);

    testutils::setParameter (processor, "object7_enabled", 1.0f);
    editor->timerCallback();
    EXPECT_EQ (fill (6), ObjectColours::forObject (6).withAlpha ((juce::uint8) 0x66));
    EXPECT_EQ (text (6), Colours_CRV::textPrimary);
    EXPECT_TRUE (editor->getObjectButton (6).getToggleState());
    EXPECT_FALSE (editor->getObjectButton (0).getToggleState());
}

TEST_F (CorvaneEditorTest, ConfigurationCombosWriteTheProcessorWithoutUndo)
{
    const auto before = snapshots();
    processor.getSession().takeHostNotificationRequest();

    editor->getInputModeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.getSession().getSettings().inputFormat, 0);
    EXPECT_TRUE (processor.getSession().takeHostNotificationRequest());

    editor->getProfileBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.getSession().getSettings().hrtfProfile, 3);
    EXPECT_TRUE (processor.getSession().takeHostNotificationRequest());

    EXPECT_EQ (snapshots(), before);
}

TEST_F (CorvaneEditorTest, OutputItemsFollowTheHostChannelCount)
{
    processor.getSession().setHostOutputChannels (8);
    editor->timerCallback();
    auto& box = editor->getOutputFormatBox();
    const std::pair<int, bool> cases[] = { { 1, true }, { 2, true },  { 3, true },   { 7, true },  { 8, false },
                                           { 9, true }, { 10, true }, { 16, false }, { 18, true }, { 19, false } };
    for (const auto& [id, enabled] : cases)
        EXPECT_EQ (box.isItemEnabled (id), enabled) << id;
}

TEST_F (CorvaneEditorTest, ModulationOffGreysTheWobbleKnobs)
{
    testutils::setParameter (processor, "wobbleEnabled", 0.0f);
    editor->timerCallback();
    EXPECT_FALSE (editor->getWobbleAmountKnob().isEnabled());
    EXPECT_NEAR (editor->getWobbleMorphKnob().getAlpha(), 0.3f, 0.01f);

    testutils::setParameter (processor, "wobbleEnabled", 1.0f);
    editor->timerCallback();
    EXPECT_TRUE (editor->getWobbleAmountKnob().isEnabled());
    EXPECT_FLOAT_EQ (editor->getWobbleMorphKnob().getAlpha(), 1.0f);
    EXPECT_TRUE (editor->getModToggle().getToggleState());
}

TEST_F (CorvaneEditorTest, DrawerDeltaMovesEnabledObjectsAndRecordsOneStep)
{
    testutils::setParameter (processor, "object1_enabled", 1.0f);
    testutils::setParameter (processor, "object12_enabled", 0.0f);
    testutils::setParameter (processor, "object1_azimuth", 170.0f);
    const auto disabledAzimuth = valueOf (processor, "object12_azimuth");
    const auto before = snapshots();

    auto& drawer = editor->getDrawer();
    drawer.onDragStart (0);
    drawer.getKnob (0).setValue (20.0, juce::sendNotificationSync);
    drawer.onDragEnd (0);

    EXPECT_NEAR (valueOf (processor, "object1_azimuth"), -170.0f, 0.01f);
    EXPECT_FLOAT_EQ (valueOf (processor, "object12_azimuth"), disabledAzimuth);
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
    processor.timerCallback();
    editor->timerCallback();
    processor.timerCallback();

    EXPECT_FLOAT_EQ ((float) editor->getDrawer().getKnob (3).getValue(), 5.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "object1_pitchShift"), pitch + 5.0f);
}

TEST_F (CorvaneEditorTest, LinkButtonShowsTheAboutBubbleWhileNoAddressIsSet)
{
    ASSERT_STREQ (CorvaneEditor::makerWebPage, "");
    editor->getLinkButton().onClick();
    ASSERT_NE (editor->getAboutBubble(), nullptr);
    EXPECT_TRUE (editor->getAboutBubble()->isVisible());
    EXPECT_EQ (editor->getAboutBubble()->getParentComponent(), editor.get());
    EXPECT_TRUE (editor->getLocalBounds().contains (editor->getAboutBubble()->getBounds()));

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

TEST_F (CorvaneEditorTest, HistoryButtonsKeepTheirArrowTextAndTooltips)
{
    EXPECT_EQ (editor->getUndoButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xa9")));
    EXPECT_EQ (editor->getRedoButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xaa")));
    EXPECT_EQ (editor->getUndoButton().getTooltip(), "Undo");
    EXPECT_EQ (editor->getRedoButton().getTooltip(), "Redo");

    // The redo arrow is the undo arrow mirrored about the box's vertical centre line.
    const auto undo = HistoryButton::arrowPath (HistoryButton::Direction::undo).getBounds();
    const auto redo = HistoryButton::arrowPath (HistoryButton::Direction::redo).getBounds();
    EXPECT_NEAR (undo.getX(), 10.0f - redo.getRight(), 1.0e-4f);
    EXPECT_NEAR (undo.getY(), redo.getY(), 1.0e-4f);
}

TEST_F (CorvaneEditorTest, AlgorithmAndProfileSelectorsFollowTheOutputFormat)
{
    processor.getSession().setHostOutputChannels (16);
    auto& output = editor->getOutputFormatBox();
    auto& algorithm = editor->getAlgorithmBox();

    processor.getSession().setAlgorithm (Panner::knn);
    output.setSelectedId (2, juce::sendNotificationSync); // Stereo
    editor->timerCallback();
    EXPECT_EQ (processor.getSession().getSettings().algorithm, StereoEncoding::equalPower);
    EXPECT_TRUE (algorithm.isVisible());
    EXPECT_FALSE (editor->getProfileBox().isVisible());
    EXPECT_EQ (algorithm.getNumItems(), 5);
    EXPECT_EQ (algorithm.getSelectedId(), 8);
    EXPECT_EQ (algorithm.getText(), "Equal Power");

    output.setSelectedId (5, juce::sendNotificationSync); // 5.1 Surround
    editor->timerCallback();
    EXPECT_EQ (processor.getSession().getSettings().algorithm, Panner::constantPower);
    EXPECT_EQ (algorithm.getNumItems(), 7);
    EXPECT_EQ (algorithm.getText(), "Constant Power");

    algorithm.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (processor.getSession().getSettings().algorithm, Panner::vbap);

    output.setSelectedId (18, juce::sendNotificationSync); // 1st Order Ambi
    editor->timerCallback();
    EXPECT_FALSE (algorithm.isEnabled());
    EXPECT_NEAR (algorithm.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (algorithm.getText(), "Ambisonics Encode");

    output.setSelectedId (1, juce::sendNotificationSync); // Binaural
    editor->timerCallback();
    EXPECT_TRUE (editor->getProfileBox().isVisible());
    EXPECT_FALSE (algorithm.isVisible());
    EXPECT_EQ (processor.getSession().getSettings().outputFormat, 0);
}

//==============================================================================
TEST_F (CorvaneEditorTest, MapSitsUnderTheDrawer)
{
    auto& map = editor->getSpatialMap();
    EXPECT_EQ (map.getBounds(), juce::Rectangle<int> (0, 52, 556, 408));
    EXPECT_GT (editor->getIndexOfChildComponent (&editor->getDrawer()), editor->getIndexOfChildComponent (&map));
}

TEST_F (CorvaneEditorTest, DraggingOnTheMapMovesTheObjectAndRecordsOneStep)
{
    auto& map = editor->getSpatialMap();
    const auto elevation = valueOf (processor, "object3_elevation");
    const auto before = snapshots();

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
    EXPECT_TRUE (editor->getUndoButton().isEnabled());
}

TEST_F (CorvaneEditorTest, ClickingAnObjectOnTheMapSelectsIt)
{
    editor->objectSelected (4);
    EXPECT_EQ (editor->getSelectedObject(), 4);
    EXPECT_EQ (editor->getSpatialMap().getSelectedObject(), 4);
    EXPECT_EQ (editor->getObjectStrip().getSelectedObject(), 4);
    EXPECT_EQ (editor->getObjectStrip().getObjectColour(), juce::Colour (0xff3cdda7));
    EXPECT_TRUE (editor->getObjectButton (4).getToggleState());
}

TEST_F (CorvaneEditorTest, TimerShowsParameterPositionsOnTheMap)
{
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

TEST_F (CorvaneEditorTest, PresetButtonReadsPresetWhenTheIndexIsOutsideTheList)
{
    processor.getSession().setCurrentPresetIndex (
        (int) processor.getSessionController().getPresetLibrary().getPresets().size());
    editor->updatePresetButtonText();
    EXPECT_EQ (editor->getPresetButton().getButtonText(), "Preset...");
}

TEST_F (CorvaneEditorTest, OutputFormatFallsBackToWhatTheHostBusCarries)
{
    struct Case
    {
        int hostChannels, itemId;
        OutputFormat expected;
    };
    const Case cases[] = {
        { 8, 16, OutputFormat::surround71 }, // 9.1.6 Atmos on 8 channels
        { 8, 2, OutputFormat::stereo },        { 8, 1, OutputFormat::binaural },
        { 8, 9, OutputFormat::octaphonic },    // fits as chosen
        { 2, 7, OutputFormat::binaural },      // 7.1 Surround on a stereo bus
        { 4, 19, OutputFormat::quadraphonic }, // 2nd order Ambisonics needs 9
        { 6, 13, OutputFormat::surround51 },   { 12, 19, OutputFormat::ambisonic2 },
    };
    for (const auto& c : cases)
    {
        processor.getSession().setHostOutputChannels (c.hostChannels);
        editor->getOutputFormatBox().setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (processor.getSession().getSettings().outputFormat, c.itemId - 1);
        EXPECT_EQ (processor.getSession().getActiveOutputFormat(), (int) c.expected)
            << c.hostChannels << " " << c.itemId;
    }
}

TEST_F (CorvaneEditorTest, TheProfileMenuLoadsASofaFileAndShowsWhyOneIsRefused)
{
    auto& box = editor->getProfileBox();
    ASSERT_EQ (box.getNumItems(), 8);
    EXPECT_EQ (box.getItemText (6), "Custom SOFA");
    EXPECT_EQ (box.getItemText (7), juce::String::fromUTF8 ("Load SOFA file\xe2\x80\xa6"));
    EXPECT_EQ (box.getItemId (7), CorvaneEditor::loadSofaItemId);

    // The menu follows the session. (Choosing the last item opens the system's file chooser,
    // which a test cannot drive; the chooser hands its file to loadSofaFile.)
    processor.getSession().setHrtfProfile (2);
    editor->timerCallback();
    EXPECT_EQ (box.getSelectedId(), 3);

    const auto folder = juce::File::createTempFile ("sofa-editor");
    ASSERT_TRUE (folder.createDirectory());
    const auto notSofa = folder.getChildFile ("notes.sofa");
    ASSERT_TRUE (notSofa.replaceWithText ("not a SOFA file"));
    editor->loadSofaFile (notSofa);
    EXPECT_EQ (processor.getSession().getSettings().hrtfProfile, 2);
    ASSERT_NE (editor->getHrtfNoticeBubble(), nullptr);
    EXPECT_TRUE (editor->getHrtfNoticeBubble()->isVisible());
    EXPECT_TRUE (box.getTooltip().contains ("not a whole SOFA file")) << box.getTooltip();

    // A set the built-in profile 3 holds, as a user's file, loads and is selected.
    int size = 0;
    const char* data = BinauralRenderer::profileData (3, size);
    const auto precise = folder.getChildFile ("precise.sofa");
    ASSERT_TRUE (precise.replaceWithData (data, (size_t) size));
    editor->loadSofaFile (precise);
    EXPECT_EQ (box.getSelectedId(), 7);
    EXPECT_EQ (box.getTooltip(), "");
    EXPECT_EQ (editor->getHrtfNoticeBubble(), nullptr);
    folder.deleteRecursively();
}
