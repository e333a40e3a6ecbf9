#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small on/off pill with an indicator dot and a short caption (FLT, MOD, AIR, RECEIVE...).
// Clicking toggles its state unless the owner turns that off.
class IndicatorToggle : public juce::Button
{
public:
    IndicatorToggle (const juce::String& buttonText, juce::Colour accent, juce::Typeface::Ptr typeface);

    // The width that fits the caption: text width plus 22 px for the dot and the margins.
    static int getPreferredWidth (const juce::Typeface::Ptr& typeface, const juce::String& text);

    void setAccent (juce::Colour newAccent);
    juce::Colour getAccent() const noexcept { return accent; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Colour accent;
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndicatorToggle)
};
