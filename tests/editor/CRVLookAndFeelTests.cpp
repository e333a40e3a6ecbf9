/*
 * Tests the editor's look and feel by asking it for fonts, sizes and label settings, and by
 * drawing its knobs, buttons and combo boxes into blank ARGB images. Most drawing tests then check
 * chosen pixels, or the bounds of everything painted, against expected colours and rectangles. One
 * test checks the embedded font resources themselves. The fixture holds a shared look-and-feel
 * instance, so each test reads the same object that the editor code would use.
 */
#include <gtest/gtest.h>

#include "editor/CRVLookAndFeel.h"
#include "editor/Colours_CRV.h"

#include <FontData.h>

namespace
{
// Colours read back from an image may differ by rounding in premultiplication.
::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected)
{
    // Each channel may be off by up to 2, which covers rounding when the image stores
    // premultiplied colours.
    const auto close = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    if (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed()) &&
        close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of "
                                         << expected.toDisplayString (true);
}

// Bounds of every pixel with any coverage.
juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    // The rectangle starts empty. The first covered pixel seeds it and each later one widens it by
    // union, so an image with nothing drawn returns an empty rectangle.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

class CRVLookAndFeelTest : public ::testing::Test
{
protected:
    // SharedResourcePointer hands out a single instance for as long as any pointer to it is alive.
    juce::SharedResourcePointer<CRVLookAndFeel> lf;

    juce::Image blankImage (int width, int height) const
    {
        // The true argument clears the image, so every pixel starts fully transparent and
        // paintedBounds sees only what the drawing code adds.
        return juce::Image (juce::Image::ARGB, width, height, true);
    }
};
} // namespace

TEST_F (CRVLookAndFeelTest, DefaultFontsRenderInDmSans)
{
    // Making it the default and clearing the cache forces plain Font objects to find their
    // typefaces through this look and feel, not through a cached system face.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf.get());
    juce::Typeface::clearTypefaceCache();

    const auto regular = juce::Font (14.0f).getTypefacePtr();
    const auto bold = juce::Font (14.0f, juce::Font::bold).getTypefacePtr();

    // The global default is restored before any ASSERT can return early, so a failure does not
    // leave later tests drawing with this look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    ASSERT_NE (lf->getSansRegular(), nullptr);
    ASSERT_NE (lf->getSansBold(), nullptr);
    // Pointer equality shows the default font is the exact embedded face, not merely another face
    // with the same name.
    EXPECT_EQ (regular, lf->getSansRegular());
    EXPECT_EQ (bold, lf->getSansBold());
    EXPECT_EQ (regular->getName(), "DM Sans");
    EXPECT_EQ (bold->getName(), "DM Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");
}

TEST_F (CRVLookAndFeelTest, EmbeddedTypefacesAreTheNamedFaces)
{
    const std::pair<juce::Typeface::Ptr, const char*> faces[] = {
        { lf->getSansRegular(), "DM Sans" },       { lf->getSansMedium(), "DM Sans" },
        { lf->getSansBold(), "DM Sans" },          { lf->getMonoRegular(), "JetBrains Mono" },
        { lf->getMonoMedium(), "JetBrains Mono" }, { lf->getMonoBold(), "JetBrains Mono" },
        { lf->getRobotoMedium(), "Roboto" },
    };

    for (const auto& [face, family] : faces)
    {
        ASSERT_NE (face, nullptr) << family;
        // startsWith lets a face name carry a style suffix after the family name.
        EXPECT_TRUE (face->getName().startsWith (family)) << face->getName();
    }
}

TEST_F (CRVLookAndFeelTest, KnobAreaIsCappedAndCentred)
{
    struct Case
    {
        int x, y, width, height;
        juce::Rectangle<float> expected;
    };
    // The cases encode the rule: a square of the smaller side, capped at 46, centred in the area.
    // For 40 x 70 the side is 40 and y is (70 - 40) / 2 = 15. For 100 x 60 the side is 46, x is
    // (100 - 46) / 2 = 27 and y is 7. At (10, 5, 46, 80), y is 5 + 17 = 22.
    const Case cases[] = {
        { 0, 0, 30, 30, { 0.0f, 0.0f, 30.0f, 30.0f } },
        { 0, 0, 40, 70, { 0.0f, 15.0f, 40.0f, 40.0f } },
        { 0, 0, 100, 60, { 27.0f, 7.0f, 46.0f, 46.0f } },
        { 10, 5, 46, 80, { 10.0f, 22.0f, 46.0f, 46.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CRVLookAndFeel::getRotaryKnobArea (c.x, c.y, c.width, c.height), c.expected)
            << c.width << " x " << c.height;
}

TEST_F (CRVLookAndFeelTest, KnobDrawsInsideItsCappedSquare)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    const auto params = slider.getRotaryParameters();

    // The middle tick reaches the top of the knob square, so the painted bounds show the cap.
    for (const auto& [width, height] : { std::pair { 100, 60 }, std::pair { 30, 30 } })
    {
        auto image = blankImage (width, height);
        {
            juce::Graphics g (image);
            // 0.7 is the slider position as a proportion of the rotary range.
            lf->drawRotarySlider (g, 0, 0, width, height, 0.7f, params.startAngleRadians, params.endAngleRadians,
                                  slider);
        }

        const auto expected = CRVLookAndFeel::getRotaryKnobArea (0, 0, width, height).getSmallestIntegerContainer();
        const auto painted = paintedBounds (image);
        // The one-pixel margin allows for antialiased edges that spill past the integer square.
        EXPECT_TRUE (expected.expanded (1).contains (painted)) << painted.toString();
        EXPECT_LE (std::abs (painted.getY() - expected.getY()), 1) << painted.toString();
        // Together with the top check, a matching centre shows the knob sits in the capped,
        // centred square and does not fill the wider area.
        EXPECT_LE (std::abs (painted.getCentreX() - expected.getCentreX()), 1) << painted.toString();
    }
}

TEST_F (CRVLookAndFeelTest, TransparentButtonBackgroundDrawsNothing)
{
    juce::TextButton button ("x");
    button.setSize (60, 20);

    // Both an unnamed button and a preset button are tried, because the preset button otherwise
    // paints an arrow; with a transparent colour neither may draw a single pixel.
    for (const auto& id : { juce::String(), juce::String ("presetButton") })
    {
        button.setComponentID (id);
        auto image = blankImage (60, 20);
        {
            juce::Graphics g (image);
            lf->drawButtonBackground (g, button, juce::Colours::transparentBlack, true, true);
        }
        EXPECT_TRUE (paintedBounds (image).isEmpty()) << id;
    }
}

TEST_F (CRVLookAndFeelTest, PresetButtonHasArrowAndNoOutline)
{
    const juce::Colour fill (0xff303540);
    juce::TextButton button ("preset");
    button.setSize (100, 24);

    struct Case
    {
        const char* componentId;
        juce::Colour topEdge, arrowSpot;
    };
    // The preset button has no outline, so its top edge is the fill, and it has an arrow at (88,
    // 11). Another button has an outline brighter than the fill and, at that spot, only the fill.
    const Case cases[] = {
        { "presetButton", fill, Colours_CRV::textDim },
        { "undoButton", fill.brighter (0.3f), fill },
    };

    for (const auto& c : cases)
    {
        button.setComponentID (c.componentId);
        auto image = blankImage (100, 24);
        {
            juce::Graphics g (image);
            // Both flags are false, so the colours come from the plain state and not from hover or
            // pressed drawing.
            lf->drawButtonBackground (g, button, fill, false, false);
        }
        EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 0), c.topEdge)) << c.componentId;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 12), fill)) << c.componentId;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (88, 11), c.arrowSpot)) << c.componentId;
    }
}

TEST_F (CRVLookAndFeelTest, DisabledComboBoxHasNoArrowAndFullWidthText)
{
    juce::ComboBox box;
    box.setSize (120, 24);
    juce::Label label;

    struct Case
    {
        bool enabled;
        juce::Colour arrowSpot;
        juce::Rectangle<int> textBounds;
    };
    // When enabled, the label stops at 100, leaving 20 pixels at the right for the arrow. When
    // disabled, no arrow is drawn, so the arrow spot shows the background and the label spans all
    // 120 pixels.
    const Case cases[] = {
        { true, juce::Colour (0xff6d7080), { 1, 1, 100, 22 } },
        { false, juce::Colour (0xff010205), { 0, 1, 120, 22 } },
    };

    for (const auto& c : cases)
    {
        box.setEnabled (c.enabled);
        auto image = blankImage (120, 24);
        {
            juce::Graphics g (image);
            lf->drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box);
        }
        EXPECT_TRUE (coloursMatch (image.getPixelAt (108, 11), c.arrowSpot)) << c.enabled;

        lf->positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.textBounds) << c.enabled;
        // The label must also take the combo box font, since positionComboBoxText sets both its
        // place and its font.
        EXPECT_EQ (label.getFont(), lf->getComboBoxFont (box));
    }
}

TEST_F (CRVLookAndFeelTest, ComboBoxColoursComeFromTheLookAndFeel)
{
    juce::ComboBox box;
    box.setSize (120, 24);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::green);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::blue);

    auto image = blankImage (120, 24);
    {
        juce::Graphics g (image);
        lf->drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box);
    }

    // The box's own red, green and blue colour IDs never appear: the centre, top edge and arrow
    // spot keep the look and feel's fixed colours, the same ones the disabled and enabled cases
    // expect.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 12), juce::Colour (0xff010205)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 0), juce::Colour (0xff252930)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (108, 11), juce::Colour (0xff6d7080)));
}

TEST (FontData, HoldsTheEightFontFiles)
{
    const std::pair<const char*, const char*> resources[] = {
        { "DM_SansRegular_ttf", "DM_Sans-Regular.ttf" },
        { "DM_SansMedium_ttf", "DM_Sans-Medium.ttf" },
        { "DM_SansSemiBold_ttf", "DM_Sans-SemiBold.ttf" },
        { "DM_SansBold_ttf", "DM_Sans-Bold.ttf" },
        { "JetBrains_MonoRegular_ttf", "JetBrains_Mono-Regular.ttf" },
        { "JetBrains_MonoMedium_ttf", "JetBrains_Mono-Medium.ttf" },
        { "JetBrains_MonoBold_ttf", "JetBrains_Mono-Bold.ttf" },
        { "RobotoMedium_ttf", "Roboto-Medium.ttf" },
    };

    // Eight files are embedded, one more than the faces the getters above return.
    EXPECT_EQ (FontData::namedResourceListSize, 8);

    for (const auto& [name, fileName] : resources)
    {
        int size = 0;
        const auto* data = reinterpret_cast<const unsigned char*> (FontData::getNamedResource (name, size));
        ASSERT_NE (data, nullptr) << name;
        // Requiring more than four bytes keeps the four-byte header read below inside the data.
        ASSERT_GT (size, 4) << name;
        // TrueType outlines start with the sfnt version 1.0.
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (data), 0x00010000u) << name;
        EXPECT_STREQ (FontData::getNamedResourceOriginalFilename (name), fileName);
    }

    int size = -1;
    // An unknown name must give null and not some other font's data.
    EXPECT_EQ (FontData::getNamedResource ("Missing_ttf", size), nullptr);
}

TEST_F (CRVLookAndFeelTest, PopupMenuItemSizes)
{
    int width = 0, height = 0;
    // A separator (the true argument) is sized 50 x 8 whatever standard height is passed in.
    lf->getIdealPopupMenuItemSize ({}, true, 20, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 8);

    const juce::String text ("Quad Ping-Pong");
    lf->getIdealPopupMenuItemSize (text, false, 20, width, height);
    // A text item is as wide as its text in the popup font, rounded up, plus 32, and 24 high even
    // though 20 is passed as the standard height.
    EXPECT_EQ (width, (int) std::ceil (lf->getPopupMenuFont().getStringWidthFloat (text)) + 32);
    EXPECT_EQ (height, 24);
    EXPECT_EQ (lf->getPopupMenuFont().getTypefacePtr(), lf->getSansRegular());
}

TEST_F (CRVLookAndFeelTest, SliderTextBoxTakesTheSliderColours)
{
    const juce::Colour accent = Colours_CRV::accentAmber;
    juce::Slider slider;
    slider.setColour (juce::Slider::thumbColourId, accent);
    slider.setColour (juce::Slider::textBoxTextColourId, Colours_CRV::textSecondary);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    // unique_ptr takes ownership of the label, which createSliderTextBox returns to its caller.
    std::unique_ptr<juce::Label> box (lf->createSliderTextBox (slider));

    EXPECT_EQ (box->getFont().getTypefacePtr(), lf->getMonoRegular());
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 11.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    // The text and outline colours come from the slider, while the editing text and editing
    // background are fixed.
    EXPECT_EQ (box->findColour (juce::Label::textColourId), Colours_CRV::textSecondary);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::Label::textWhenEditingColourId), juce::Colours::white);
    EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xff0a0a14));
    // Both the editing outline and the text highlight follow the slider's thumb colour, the
    // highlight at a fixed alpha.
    EXPECT_EQ (box->findColour (juce::Label::outlineWhenEditingColourId), accent);
    EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId), accent.withAlpha ((juce::uint8) 0x59));
}
