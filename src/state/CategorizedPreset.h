#pragma once

#include <juce_core/juce_core.h>

// One entry of the preset menu.
struct CategorizedPreset
{
    juce::String category;
    juce::String name;
    int presetIndex = 0; // index into the preset list
    bool isFactory = false;
};
