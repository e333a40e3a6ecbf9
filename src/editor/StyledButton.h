#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A pill button with a caption, an optional vector icon, or both (SYNC, the note-value
// buttons, the input-channel button, the link button). An always-lit button draws as on
// whatever its toggle state.
class StyledButton : public juce::Button
{
public:
    StyledButton (const juce::String& buttonText, juce::Colour accent, juce::Typeface::Ptr typeface);

    void setAccent (juce::Colour newAccent);
    juce::Colour getAccent() const noexcept { return accent; }

    void setAlwaysLit (bool shouldBeAlwaysLit);
    bool isAlwaysLit() const noexcept { return alwaysLit; }

    // The icon is drawn only while its scale is above 0; its drawn size follows from the
    // icon height alone (0 = button height - 6 px).
    void setIcon (const juce::Path& path, float scale);
    void setIconHeight (float heightPx);
    float getIconScale() const noexcept { return iconScale; }
    float getIconHeight() const noexcept { return iconHeight; }

    void setFontHeight (float heightPx);
    float getFontHeight() const noexcept { return fontHeight; }

    // The height the owner lays the button out at; 0 when the owner's default applies.
    void setPreferredHeight (int heightPx) noexcept { preferredHeight = heightPx; }
    int getPreferredHeight() const noexcept { return preferredHeight; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Colour accent;
    juce::Typeface::Ptr typeface;
    bool alwaysLit = false;
    juce::Path icon;
    juce::Rectangle<float> iconBounds;
    float iconScale = 0.0f;
    float iconHeight = 0.0f;
    float fontHeight = 11.5f;
    int preferredHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledButton)
};
