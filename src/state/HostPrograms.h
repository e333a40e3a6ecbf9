#pragma once

#include "state/CategorizedPreset.h"

#include <vector>

// The factory presets as a host sees them: the VST3 program list and the LV2 presets. They come
// in the editor menu's order and are labelled "Category / Name", since hosts show a flat list.
// User presets vary from machine to machine and stay in the editor's menu only.
class HostPrograms
{
public:
    struct Program
    {
        int presetIndex = 0; // index into the preset list
        juce::String category, name;

        juce::String label() const { return category + " / " + name; }
    };

    HostPrograms() = default;
    explicit HostPrograms (const std::vector<CategorizedPreset>& menu);

    int size() const noexcept { return (int) programs.size(); }

    // The program at index, or nullptr when the index is out of range.
    const Program* get (int program) const noexcept;

    // The program that loads this preset, or -1 when the preset is no program (a user preset).
    int programOfPreset (int presetIndex) const noexcept;

private:
    std::vector<Program> programs;
};
