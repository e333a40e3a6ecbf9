/*
 * Shared styling and drawing helpers for the editor's sections. They make fonts from the look and
 * feel's typefaces, style labels and rotary knobs, paint the toggle pill background and section
 * headers, and show bubble messages. Every function is free and keeps no state of its own. The
 * ones that take a CRVLookAndFeel need it only for its typefaces, except styleRotaryKnob, which
 * also installs it on the knob. showBubble depends on windowOf to find the component it attaches
 * the bubble to.
 */
#include "editor/EditorWidgets.h"

#include "editor/CRVLookAndFeel.h"
#include "editor/Colours_CRV.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
}

void styleLabel (juce::Label& label, const juce::String& text, const CRVLookAndFeel& lookAndFeel)
{
    // dontSendNotification sets the caption without calling the label's listeners, so styling
    // never looks like a user edit.
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (lookAndFeel.getMonoMedium(), 10.0f, 0.12f));
    label.setColour (juce::Label::textColourId, Colours_CRV::textDim);
    label.setJustificationType (juce::Justification::centred);
}

void styleTopBarLabel (juce::Label& label, const juce::String& text, const CRVLookAndFeel& lookAndFeel)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (lookAndFeel.getMonoMedium(), 9.5f, 0.1f));
    label.setColour (juce::Label::textColourId, Colours_CRV::textDim);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBorderSize ({});
}

void styleRotaryKnob (juce::Slider& knob, CRVLookAndFeel& lookAndFeel)
{
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 12);
    knob.setColour (juce::Slider::textBoxTextColourId, Colours_CRV::textSecondary);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setScrollWheelEnabled (false);
}

void paintToggleButtonBg (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent, bool isOn,
                          bool isHighlighted)
{
    constexpr float cornerRadius = 4.0f;

    juce::Colour fill;
    // When on, the fill is a stronger accent wash than the faint wash of a highlighted off button;
    // a plain off button uses the recessed background instead.
    if (isOn)
        fill = accent.withAlpha ((juce::uint8) (isHighlighted ? 0x24 : 0x14));
    else
        fill = isHighlighted ? accent.withAlpha ((juce::uint8) 0x0a) : Colours_CRV::bgRecessed;

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerRadius);

    juce::Colour border;
    if (isOn)
        border = accent.withAlpha (isHighlighted ? 0.85f : 0.6f);
    else
        border = isHighlighted ? accent.withAlpha (0.3f) : Colours_CRV::borderSubtle;

    // The outline is inset by half a pixel so that the 1 px stroke falls inside the bounds. jmax
    // keeps the size at zero rather than negative for bounds under 1 px.
    const juce::Rectangle<float> outline (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                          juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                          juce::jmax (bounds.getHeight() - 1.0f, 0.0f));
    g.setColour (border);
    g.drawRoundedRectangle (outline, cornerRadius, 1.0f);
}

int textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The bounding box is taken with whitespace included, so trailing spaces widen the result
    // before it is rounded up.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
}

void drawSectionHeader (juce::Graphics& g, const CRVLookAndFeel& lookAndFeel, int x, int y, int width,
                        const juce::String& text)
{
    const auto font = makeFont (lookAndFeel.getMonoBold(), 11.0f, 0.15f);
    g.setFont (font);
    g.setColour (Colours_CRV::textDim);
    g.drawText (text, x, y, width, 12, juce::Justification::centredLeft, true);

    // The rule runs along the middle of the 12 px text row and starts 6 px after the text; for
    // example, x 10 and a 40 px name draw it from 56 to x + width.
    const auto tw = textWidth (font, text);
    g.setColour (Colours_CRV::borderSubtle);
    g.drawLine ((float) (x + tw + 6), (float) y + 6.0f, (float) (x + width), (float) y + 6.0f, 1.0f);
}

juce::Component& windowOf (juce::Component& part)
{
    // findParentComponentOfClass walks up the parent chain, so a part nested at any depth finds
    // its editor.
    if (auto* editor = part.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *part.getTopLevelComponent();
}

std::unique_ptr<juce::BubbleMessageComponent> showBubble (juce::Component& owner, juce::Rectangle<int> target,
                                                          const juce::AttributedString& text, int milliseconds)
{
    auto& host = windowOf (owner);
    // The constructor argument is the fade-out length in ms.
    auto bubble = std::make_unique<juce::BubbleMessageComponent> (250);
    bubble->setColour (juce::BubbleComponent::backgroundColourId, Colours_CRV::bgPanel);
    bubble->setColour (juce::BubbleComponent::outlineColourId, Colours_CRV::borderSubtle);
    bubble->setAllowedPlacement (juce::BubbleComponent::below);
    // The bubble is added as a child of the host but is not made visible here; showAt presents it.
    host.addChildComponent (*bubble);
    // target is converted from the owner's coordinates into the host's. The last two arguments
    // make the bubble close on a click without deleting itself, so the returned pointer owns it.
    bubble->showAt (host.getLocalArea (&owner, target), text, milliseconds, true, false);
    return bubble;
}
