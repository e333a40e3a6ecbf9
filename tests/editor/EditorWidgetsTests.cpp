/*
 * Tests for the shared editor widgets: font building, caption styling, the indicator toggle's size
 * and drawing, and the reversed slider's value mapping. Each test gets the look-and-feel through a
 * SharedResourcePointer, so every font is built from the same typeface object the toggle and label
 * use. Drawing is checked by rendering a component to an image and reading single pixels, with no
 * window involved.
 */
#include <gtest/gtest.h>

#include "editor/CRVLookAndFeel.h"
#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "editor/IndicatorToggle.h"
#include "editor/ReverseSlider.h"

namespace
{
// Renders the whole component to an image and returns one pixel, so a test can check what paint
// drew at a point.
juce::Colour renderedPixel (juce::Component& component, int x, int y)
{
    return component.createComponentSnapshot (component.getLocalBounds()).getPixelAt (x, y);
}
} // namespace

TEST (EditorWidgets, MakeFontUsesTheTypefaceHeightAndKerning)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lf;

    const auto font = makeFont (lf->getMonoMedium(), 10.0f, 0.12f);
    EXPECT_EQ (font.getTypefacePtr(), lf->getMonoMedium());
    EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.12f);

    // With no typeface, makeFont falls back to the default sans-serif font but still applies the
    // requested height.
    const auto fallback = makeFont (nullptr, 13.0f, 0.0f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 13.0f);
}

TEST (EditorWidgets, StyleLabelSetsTheCaptionStyle)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lf;
    juce::Label label;

    styleLabel (label, "FEEDBACK", *lf);

    EXPECT_EQ (label.getText(), "FEEDBACK");
    // The caption font must match makeFont with the mono typeface at 10 px and 0.12 kerning.
    EXPECT_EQ (label.getFont(), makeFont (lf->getMonoMedium(), 10.0f, 0.12f));
    EXPECT_EQ (label.findColour (juce::Label::textColourId), Colours_CRV::textDim);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
}

TEST (EditorWidgets, IndicatorTogglePreferredWidthLeavesRoomForTheDot)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lf;
    const auto textWidth = makeFont (lf->getMonoMedium(), 10.0f, 0.08f).getStringWidthFloat ("ON");

    // Requires real text width, so the check below shows more than the fixed margin.
    EXPECT_GT (textWidth, 10.0f);
    // Preferred width is the rounded text width at 0.08 kerning plus 22 px for the dot and
    // padding. For example, a text width of 14.6 px gives 15 + 22 = 37.
    EXPECT_EQ (IndicatorToggle::getPreferredWidth (lf->getMonoMedium(), "ON"), juce::roundToInt (textWidth) + 22);
}

TEST (EditorWidgets, IndicatorToggleShowsItsState)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lf;
    const juce::Colour accent = Colours_CRV::accentViolet;
    IndicatorToggle toggle ("FLT", accent, lf->getMonoMedium());
    toggle.setSize (44, 18);

    // Off: recessed pill with a subtle border; the right end holds no text.
    EXPECT_EQ (renderedPixel (toggle, 41, 9), Colours_CRV::bgRecessed);
    // Row 0 at mid-width lies on the pill's top edge, where the border is drawn.
    EXPECT_EQ (renderedPixel (toggle, 22, 0), Colours_CRV::borderSubtle);

    EXPECT_TRUE (toggle.getClickingTogglesState());
    // The state is set without a notification, so only painting reacts.
    toggle.setToggleState (true, juce::dontSendNotification);

    // On: the dot is drawn in the accent over its glow.
    const auto dot = renderedPixel (toggle, 8, 9);
    // The dot pixel is blended with its glow, so only its RGB is compared with the accent.
    EXPECT_EQ (dot.withAlpha (1.0f), accent);
    EXPECT_NE (renderedPixel (toggle, 41, 9), Colours_CRV::bgRecessed);
}

TEST (EditorWidgets, ReverseSliderMirrorsTheMapping)
{
    struct Case
    {
        double minimum, maximum, skew;
    };
    // A linear range, a strong skew over an audio-frequency range, and a skew above 1 over a range
    // with a negative minimum.
    const Case cases[] = { { 0.0, 10.0, 1.0 }, { 20.0, 20000.0, 0.25 }, { -24.0, 12.0, 2.0 } };

    for (const auto& c : cases)
    {
        ReverseSlider reversed;
        juce::Slider plain;
        // Both sliders get the same range and skew, so the plain one serves as the reference
        // mapping.
        for (auto* s : { static_cast<juce::Slider*> (&reversed), &plain })
        {
            s->setRange (c.minimum, c.maximum);
            s->setSkewFactor (c.skew);
        }
        reversed.setReversed (true);

        EXPECT_DOUBLE_EQ (reversed.proportionOfLengthToValue (0.0), c.maximum);
        EXPECT_DOUBLE_EQ (reversed.proportionOfLengthToValue (1.0), c.minimum);

        for (const double p : { 0.0, 0.2, 0.5, 0.9, 1.0 })
        {
            const auto value = reversed.proportionOfLengthToValue (p);
            // Reversed at p equals plain at 1 − p. For example, with range 0..10 and skew 1, p =
            // 0.2 gives 8.
            EXPECT_NEAR (value, plain.proportionOfLengthToValue (1.0 - p), 1e-9);
            // The inverse must undo the forward mapping, so dragging and display agree.
            EXPECT_NEAR (reversed.valueToProportionOfLength (value), p, 1e-9);
        }

        // Switching reversal off restores the standard mapping, where the maximum sits at
        // proportion 1.
        reversed.setReversed (false);
        EXPECT_DOUBLE_EQ (reversed.proportionOfLengthToValue (0.3), plain.proportionOfLengthToValue (0.3));
        EXPECT_DOUBLE_EQ (reversed.valueToProportionOfLength (c.maximum), 1.0);
    }
}
