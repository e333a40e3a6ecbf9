#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small "SAVE PRESET" window: a name field with Save and Cancel. It is shown as its own
// temporary, always-on-top desktop window in a modal state (no modal loop: show() returns at
// once and the buttons, keys or a click elsewhere end it). Confirming hands the trimmed name
// to onSave; an empty or blank name keeps the window open.
class PresetSaveOverlay : public juce::Component
{
public:
    static constexpr int overlayWidth = 260;
    static constexpr int overlayHeight = 130;

    PresetSaveOverlay();
    ~PresetSaveOverlay() override;

    std::function<void (const juce::String& name)> onSave;

    // Centres the window on the editor's bounds (screen coordinates), fills in the name and
    // gives the field keyboard focus with its text selected.
    void show (juce::Rectangle<int> editorScreenBounds, const juce::String& defaultName,
               juce::LookAndFeel& lookAndFeelToUse);
    // Leaves the modal state, takes the window off the desktop and empties the field.
    void close();

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;

private:
    void confirm();

    juce::TextEditor nameEditor;
    juce::TextButton saveButton { "Save" };
    juce::TextButton cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveOverlay)
};
