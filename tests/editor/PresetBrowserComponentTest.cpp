/*
 * Tests the preset browser, built on the editor context of the EditorAreaFixture's processor.
 * Static rules for stepping through the menu order and for building the category menu are checked
 * without a component. The fixture's session controller holds the preset library, the current
 * preset index and the undo history. Tests change that state through the session and read it back
 * from the browser's buttons: their layout, steps that record undo, a label that follows every
 * kind of change, and saving. The save test builds a separate processor inside a TemporaryHome.
 */
#include "editor/PresetBrowserComponent.h"
#include "ComponentTestUtils.h"
#include "EditorAreaFixture.h"
#include "TemporaryHome.h"

namespace
{
class PresetBrowserTest : public EditorAreaFixture
{
protected:
    PresetBrowserTest()
    {
        // Child bounds are relative to the browser, so the 240, 8 offset does not affect the
        // layout test.
        browser.setBounds (240, 8, PresetBrowserComponent::preferredWidth, PresetBrowserComponent::preferredHeight);
    }

    const PresetLibrary& library() { return processor.getSessionController().getPresetLibrary(); }
    // Callers pass indices the library holds; there is no bounds check.
    juce::String presetName (int index) { return library().getPresets()[(size_t) index].name; }

    PresetBrowserComponent browser { processor.getEditorContext() };
};
} // namespace

TEST (PresetBrowserRules, PresetSteppingWrapsAtBothEnds)
{
    // Stepping follows positions in this order, not index values. From 7, the last entry, forward
    // wraps to 4; from 4, backward wraps to 7. An index not in the order, 99, steps as if it were
    // first: forward gives 2 and backward gives 7.
    const std::vector<int> order { 4, 2, 7 };
    struct Case
    {
        int current, direction, expected;
    };
    const Case cases[] = {
        { 7, 1, 4 }, { 4, -1, 7 }, { 4, 1, 2 }, { 2, -1, 4 }, { 99, 1, 2 }, { 99, -1, 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetBrowserComponent::steppedPresetIndex (order, c.current, c.direction), c.expected)
            << c.current << " " << c.direction;

    // An empty order gives -1. A single entry is returned whatever the current index is.
    EXPECT_EQ (PresetBrowserComponent::steppedPresetIndex ({}, 0, 1), -1);
    EXPECT_EQ (PresetBrowserComponent::steppedPresetIndex ({ 5 }, 3, 1), 5);
}

TEST (PresetBrowserRules, PresetMenuGroupsByCategoryAndEndsWithUser)
{
    const std::vector<CategorizedPreset> presets {
        { "Rhythmic", "A", 0, true },
        { "Rhythmic", "B", 1, true },
        { "Ambient", "C", 2, true },
        { "Ambient", "Mine", 5, false },
    };
    // Item IDs are the preset index plus one, and the current index 1 ticks B (ID 2) but not A.
    const auto menu = PresetBrowserComponent::buildPresetMenu (presets, 1);

    juce::StringArray top;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        top.add (it.getItem().text);
    // Categories appear in first-seen order, Rhythmic before Ambient rather than alphabetically,
    // with User always last.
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
    // The entry whose last field is false follows a separator inside its own category. Its ID is
    // 6, which is index 5 plus one.
    EXPECT_EQ (separators, juce::Array<bool> ({ false, true, false }));
    EXPECT_EQ (ids[2], 6);

    ASSERT_TRUE (it.next());
    juce::PopupMenu::MenuItemIterator user (*it.getItem().subMenu);
    ASSERT_TRUE (user.next());
    // Here the User submenu holds only a disabled "(empty)" placeholder with ID -1.
    EXPECT_EQ (user.getItem().text, "(empty)");
    EXPECT_EQ (user.getItem().itemID, -1);
    EXPECT_FALSE (user.getItem().isEnabled);
}

TEST_F (PresetBrowserTest, ControlsSitBesideThePresetButton)
{
    // The preset button is 120 wide. The two 22-pixel step buttons follow it after a 2-pixel gap,
    // then another 2-pixel gap and the 40-wide save button, all 22 high at y 14.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &browser.getPresetButton(), { 0, 14, 120, 22 } },
        { &browser.getPreviousButton(), { 122, 14, 22, 22 } },
        { &browser.getNextButton(), { 144, 14, 22, 22 } },
        { &browser.getSaveButton(), { 168, 14, 40, 22 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds);
}

TEST_F (PresetBrowserTest, StepButtonsWalkTheMenuOrderAndRecordOneStepEach)
{
    const auto& order = library().getPresetMenuOrder();
    // At least three entries are needed so that a wrap can be told apart from a plain step.
    ASSERT_GT (order.size(), 2u);

    // Starting at the last entry makes Next wrap to the front and Previous wrap back again.
    session().setCurrentPresetIndex (order.back());
    const auto before = undoSteps();
    // onClick runs synchronously, so no message dispatch is needed here.
    browser.getNextButton().onClick();
    EXPECT_EQ (session().getCurrentPresetIndex(), order.front());
    EXPECT_EQ (browser.getPresetButton().getButtonText(), presetName (order.front()));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (lastUndoName(), "Load Preset");

    browser.getPreviousButton().onClick();
    EXPECT_EQ (session().getCurrentPresetIndex(), order.back());
    EXPECT_EQ (undoSteps(), before + 2);
}

TEST_F (PresetBrowserTest, TheButtonNamesTheCurrentPresetWhoeverChangesIt)
{
    // An index equal to the preset count is one past the last preset, so no preset is current and
    // the placeholder text shows.
    session().setCurrentPresetIndex ((int) library().getPresets().size());
    EXPECT_EQ (browser.getPresetButton().getButtonText(), "Preset...");

    // A preset load, undo and a state restore show at once, with no timer.
    auto& controller = processor.getSessionController();
    controller.choosePreset (5);
    EXPECT_EQ (browser.getPresetButton().getButtonText(), presetName (5));
    juce::MemoryBlock stored;
    // The stored state has preset 5 current.
    processor.getStateInformation (stored);

    controller.choosePreset (7);
    EXPECT_EQ (browser.getPresetButton().getButtonText(), presetName (7));
    controller.performInternalUndo();
    EXPECT_EQ (browser.getPresetButton().getButtonText(), presetName (5));

    controller.choosePreset (9);
    // Restoring that state after choosing 9 brings back preset 5.
    processor.setStateInformation (stored.getData(), (int) stored.getSize());
    EXPECT_EQ (browser.getPresetButton().getButtonText(), presetName (5));
}

TEST_F (PresetBrowserTest, SavingOffersTheUserPresetsNameAndShowsTheSavedPreset)
{
    const TemporaryHome home;
    // The save overlay opens as a desktop window below.
    ComponentTestUtils::ignoreXProtocolErrors();
    CorvaneProcessor atHome;
    atHome.getSessionController().captureUndoState ("Initial State");
    PresetBrowserComponent saving (atHome.getEditorContext());

    // A factory preset is current: nothing is offered.
    saving.showSaveOverlay();
    auto& overlay = saving.getSaveOverlay();
    EXPECT_TRUE (overlay.isOnDesktop());
    EXPECT_EQ (overlay.getNameEditor().getText(), "");
    // showSaveOverlay installs onSave; calling it directly passes "Mine" straight to the browser's
    // save handling.
    ASSERT_TRUE (overlay.onSave != nullptr);
    overlay.onSave ("Mine");
    overlay.close();
    EXPECT_EQ (saving.getPresetButton().getButtonText(), "Mine");

    // The saved user preset is current now, so its name is offered.
    saving.showSaveOverlay();
    EXPECT_EQ (overlay.getNameEditor().getText(), "Mine");
    overlay.close();
}
