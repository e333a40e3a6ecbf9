#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"
#include "editor/PresetSaveOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The top bar's preset controls: the PRESET caption over the button that names the current
// preset and opens the menu of all presets by category, "<" and ">" that step through the
// menu order, and "Save", which asks for a name and stores the current settings as a user
// preset. Loading is the session controller's choosePreset (one undo step, "Load Preset");
// the button's text follows the session model's listener. Message thread only.
class PresetBrowserComponent : public juce::Component, private SessionModel::Listener
{
public:
    static constexpr int preferredWidth = 208;
    static constexpr int preferredHeight = 36;

    explicit PresetBrowserComponent (const EditorContext& context);
    ~PresetBrowserComponent() override;

    // Called after a preset was loaded from here.
    std::function<void()> onPresetLoaded;

    void showPresetMenu();
    // -1 back, +1 forward through the menu order.
    void stepPreset (int direction);
    void loadPreset (int presetIndex);
    void showSaveOverlay();

    // The menu of presets by category: within a category the factory presets, a separator and
    // the user's; a "User" category with a disabled "(empty)" when the user has none. Item ids
    // are preset indices + 1; the current preset is ticked.
    static juce::PopupMenu buildPresetMenu (const std::vector<CategorizedPreset>& presets, int currentPresetIndex);
    // The preset "<" (direction -1) or ">" (+1) loads; -1 when the order is empty.
    static int steppedPresetIndex (const std::vector<int>& menuOrder, int currentIndex, int direction);

    void resized() override;

    juce::TextButton& getPresetButton() noexcept { return presetButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    PresetSaveOverlay& getSaveOverlay() noexcept { return saveOverlay; }

private:
    void sessionChanged() override;
    void showPresetName();

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    juce::Label presetLabel;
    juce::TextButton presetButton, previousButton { "<" }, nextButton { ">" }, saveButton { "Save" };
    PresetSaveOverlay saveOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};
