#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// One colour per object (ARGB), around the hue circle from red to pink; the map, the object
// buttons and the object strip all draw object i in entry i.
namespace ObjectColours
{
inline const std::array<juce::Colour, 12> table {
    juce::Colour (0xffed5e5e), juce::Colour (0xffeda65e), juce::Colour (0xffacd435), juce::Colour (0xff3bce6c),
    juce::Colour (0xff3cdda7), juce::Colour (0xff52e0e0), juce::Colour (0xff4db3e6), juce::Colour (0xff6390e9),
    juce::Colour (0xff6767e4), juce::Colour (0xffa667e4), juce::Colour (0xffe467e4), juce::Colour (0xffe963a6)
};

// The colour of object `index` (0..11); indices outside the range are clamped.
inline juce::Colour forObject (int index)
{
    return table[(size_t) juce::jlimit (0, (int) table.size() - 1, index)];
}
} // namespace ObjectColours
