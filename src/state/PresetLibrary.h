#pragma once

#include "CategorizedPreset.h"
#include "PresetData.h"

#include <vector>

// The preset list: the 70 factory presets, then the user presets found below the preset
// directory's "User" folder. Message thread only.
class PresetLibrary
{
public:
    // The menu categories in menu order; "User" is last.
    static const juce::StringArray& categoryNames();

    // The per-user preset location: ~/Library/Audio/Presets/Corvane on macOS,
    // ~/.local/share/Corvane/Presets elsewhere. Not created here.
    static juce::File defaultPresetDirectory();

    // A preset name or category as a file or folder name: path separators, control characters
    // and characters that file systems reject become '_'. Empty when nothing usable remains
    // (an empty name, or one of only dots and spaces), so a typed name can never point
    // outside its folder.
    static juce::String toSafeFileName (const juce::String& name);

    explicit PresetLibrary (juce::File presetDirectory);

    const juce::File& getPresetDirectory() const { return presetDirectory; }
    juce::File getUserFolder() const { return presetDirectory.getChildFile ("User"); }

    // Rebuilds the list from the factory table and the user folder, then the menu order.
    // User files are read only when they are regular files (links followed) of at most
    // BoundedJson::maxTextBytes, so a FIFO or a link to a device can neither block nor
    // exhaust memory. Files that are empty, unreadable, not a JSON object or have a key of
    // the wrong type are left out and listed in getSkippedFiles().
    void loadAllPresets();

    const std::vector<PresetData>& getPresets() const { return presets; }

    // A file of the user folder that the last rebuild left out, and why.
    struct SkippedFile
    {
        juce::File file;
        juce::String reason;
    };
    const std::vector<SkippedFile>& getSkippedFiles() const { return skippedFiles; }
    int size() const { return (int) presets.size(); }

    // The preset at index, or nullptr when the index is out of range.
    const PresetData* getPreset (int index) const;

    // Index of the first preset with this name, or -1.
    int indexOf (const juce::String& name) const;

    std::vector<CategorizedPreset> getCategorizedPresets() const;

    // Preset indices in menu order, as the previous and next buttons step through them.
    const std::vector<int>& getPresetMenuOrder() const { return presetMenuOrder; }

    // Writes record as name + ".crvpreset" into the category's folder (category "User" when
    // empty), replacing any file of that name, and rebuilds the list. Returns the list index
    // of the first preset with that name and category afterwards, or -1 when there is none
    // (nothing is written when the name or category has no usable file name).
    int saveUserPreset (const juce::String& name, const juce::String& category, PresetData record);

private:
    void appendUserPresets (const juce::File& folder, const juce::String& category);

    juce::File presetDirectory;
    std::vector<PresetData> presets;
    std::vector<int> presetMenuOrder;
    std::vector<SkippedFile> skippedFiles;
};
