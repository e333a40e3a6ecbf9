/*
 * Draws the toggle as a pill background from paintToggleButtonBg, an indicator dot and its
 * caption. The constructor makes each click flip the toggle state, and setAccent repaints in the
 * new colour.
 */
#include "editor/IndicatorToggle.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

namespace
{
constexpr float captionHeight = 10.0f;
constexpr float captionKerning = 0.08f;
constexpr int textLeft = 15;
} // namespace

IndicatorToggle::IndicatorToggle (const juce::String& buttonText, juce::Colour accentColour, juce::Typeface::Ptr face) :
    juce::Button (buttonText),
    accent (accentColour),
    typeface (std::move (face))
{
    setClickingTogglesState (true);
}

int IndicatorToggle::getPreferredWidth (const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    // Measures with the same font, height and kerning that paintButton uses, so the caption fits
    // the width returned.
    return juce::roundToInt (makeFont (typeface, captionHeight, captionKerning).getStringWidthFloat (text)) + 22;
}

void IndicatorToggle::setAccent (juce::Colour newAccent)
{
    accent = newAccent;
    repaint();
}

void IndicatorToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Nothing is drawn into a zero-width button.
    if (getWidth() < 1)
        return;

    const auto on = getToggleState();
    const auto h = (float) getHeight();

    paintToggleButtonBg (g, getLocalBounds().toFloat(), accent, on, highlighted);

    if (on)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (4.0f, h * 0.5f - 4.5f, 9.0f, 9.0f);
        g.setColour (accent);
    }
    else
    {
        // When off, the dot uses the dim text colour, drawn a little stronger under the mouse.
        g.setColour (Colours_CRV::textDim.withAlpha ((juce::uint8) (highlighted ? 0x99 : 0x66)));
    }
    g.fillEllipse (6.0f, h * 0.5f - 2.5f, 5.0f, 5.0f);

    g.setColour (on ? accent : (highlighted ? Colours_CRV::textSecondary : Colours_CRV::textDim));
    g.setFont (makeFont (typeface, captionHeight, captionKerning));
    g.drawText (getButtonText(), juce::Rectangle<int> (textLeft, 0, juce::jmax (getWidth() - textLeft, 0), getHeight()),
                juce::Justification::centredLeft, false);
}
