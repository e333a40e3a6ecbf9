#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class CRVLookAndFeel;

// A font from one of the look and feel's typefaces, at a height in px and with an extra
// kerning factor (a fraction of the height added between letters). A null typeface gives
// the framework's default font at that height.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning = 0.0f);

// The small caption style under knobs: centred, spaced JetBrains Mono Medium 10 in textDim.
void styleLabel (juce::Label& label, const juce::String& text, const CRVLookAndFeel& lookAndFeel);

// The caption style over the top bar's controls: left-aligned JetBrains Mono Medium 9.5 in
// textDim, without a border.
void styleTopBarLabel (juce::Label& label, const juce::String& text, const CRVLookAndFeel& lookAndFeel);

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

// The window a part of the editor belongs to: the plug-in editor holding `part`, else (a part
// shown on its own) its top-level component.
juce::Component& windowOf (juce::Component& part);

// A word for the user in a bubble below a control, in the editor's panel colours. The bubble is
// a child of the owner's window, so it may reach over the window's other areas; it points at
// `target`, given in owner's coordinates, and hides itself after `milliseconds` (0: when
// clicked elsewhere).
std::unique_ptr<juce::BubbleMessageComponent> showBubble (juce::Component& owner, juce::Rectangle<int> target,
                                                          const juce::AttributedString& text, int milliseconds);
