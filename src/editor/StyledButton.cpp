/*
 * Paints a pill-shaped button: the background comes from the accent and the lit state, then either
 * a caption centred over the whole button or an icon and caption centred together as one group.
 * Each setter stores its value and repaints.
 */
#include "editor/StyledButton.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

namespace
{
constexpr float captionKerning = 0.08f;
constexpr float iconTextGap = 3.0f;
} // namespace

StyledButton::StyledButton (const juce::String& buttonText, juce::Colour accentColour, juce::Typeface::Ptr face) :
    juce::Button (buttonText),
    accent (accentColour),
    typeface (std::move (face))
{
}

void StyledButton::setAccent (juce::Colour newAccent)
{
    accent = newAccent;
    repaint();
}

void StyledButton::setAlwaysLit (bool shouldBeAlwaysLit)
{
    alwaysLit = shouldBeAlwaysLit;
    repaint();
}

void StyledButton::setIcon (const juce::Path& path, float scale)
{
    icon = path;
    iconBounds = path.getBounds();
    iconScale = scale;
    repaint();
}

void StyledButton::setIconHeight (float heightPx)
{
    iconHeight = heightPx;
    repaint();
}

void StyledButton::setFontHeight (float heightPx)
{
    fontHeight = heightPx;
    repaint();
}

void StyledButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // A zero-width button has nothing to draw.
    if (getWidth() < 1)
        return;

    // The button counts as lit when it is always-lit or toggled on, and a lit caption takes the
    // accent colour.
    const auto on = alwaysLit || getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    paintToggleButtonBg (g, bounds, accent, on, highlighted);

    const auto textColour = on ? accent : (highlighted ? Colours_CRV::textSecondary : Colours_CRV::textDim);
    const auto font = makeFont (typeface, fontHeight, captionKerning);
    const auto caption = getButtonText();
    g.setColour (textColour);
    g.setFont (font);

    // With a zero scale or a path of zero height there is no icon, so only the caption is drawn,
    // centred over the full bounds.
    if (iconScale <= 0.0f || iconBounds.getHeight() <= 0.0f)
    {
        g.drawText (caption, getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    // The drawn size depends only on the height, and iconScale is used only as an on/off gate.
    // Example: a 24 px button with a 12 px tall path gives drawnHeight 18 and scale 1.5.
    const auto drawnHeight = iconHeight > 0.0f ? iconHeight : bounds.getHeight() - 6.0f;
    const auto scale = drawnHeight / iconBounds.getHeight();
    const auto drawnWidth = scale * iconBounds.getWidth();
    const auto textWidth = caption.isEmpty() ? 0.0f : font.getStringWidthFloat (caption);
    // The icon, gap and text are centred as one unit. Example: an 18 px icon with 30 px of text
    // gives a 51 px group, which starts at x 24.5 in a 100 px button.
    const auto groupWidth = caption.isEmpty() ? drawnWidth : drawnWidth + iconTextGap + textWidth;

    const auto iconX = bounds.getCentreX() - groupWidth * 0.5f;
    const auto iconY = bounds.getCentreY() - drawnHeight * 0.5f;
    // Moves the path's bounds to the origin, scales it, then places it at the group's left edge,
    // vertically centred.
    g.fillPath (icon,
                juce::AffineTransform::translation (-iconBounds.getX(), -iconBounds.getY())
                    .scaled (scale)
                    .translated (iconX, iconY));

    if (caption.isNotEmpty())
    {
        // The text runs left-justified from just after the icon to the right edge, and its width
        // is clamped at 0 when the group overflows.
        const juce::Rectangle<float> textArea (
            iconX + drawnWidth + iconTextGap, 0.0f,
            juce::jmax (bounds.getRight() - (iconX + drawnWidth + iconTextGap), 0.0f), bounds.getHeight());
        g.drawText (caption, textArea, juce::Justification::centredLeft, false);
    }
}
