#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CRVLookAndFeel;

// A font from one of the look and feel's typefaces, at a height in px and with an extra
// kerning factor (a fraction of the height added between letters). A null typeface gives
// the framework's default font at that height.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning = 0.0f);

// The small caption style under knobs: centred, spaced JetBrains Mono Medium 10 in textDim.
void styleLabel (juce::Label& label, const juce::String& text, const CRVLookAndFeel& lookAndFeel);

// The rotary knob style of every knob in the editor: vertical drag, an editable 48 x 12 value
// box below in textSecondary without outline or background, no wheel. The look and feel is
// set first, so the value box is created by it.
void styleRotaryKnob (juce::Slider& knob, CRVLookAndFeel& lookAndFeel);

// The pill background shared by the editor's toggle-like buttons: an accent wash and a
// brighter accent border when on, a recessed pill with a subtle border when off.
void paintToggleButtonBg (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent, bool isOn,
                          bool isHighlighted);

// The width of a line of text in a font, rounded up to whole pixels.
int textWidth (const juce::Font& font, const juce::String& text);

// A sidebar section's header: its name in JetBrains Mono Bold 11, then a rule to the right end.
void drawSectionHeader (juce::Graphics& g, const CRVLookAndFeel& lookAndFeel, int x, int y, int width,
                        const juce::String& text);
