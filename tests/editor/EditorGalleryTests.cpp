/*
 * Renders a sample panel of the editor's controls with the shared look and feel: knobs, indicator
 * toggles, styled buttons, text buttons, combo boxes and a hand-painted popup menu. One test reads
 * a pixel to show that an always-lit but untoggled button fills with the accent wash. The other
 * writes a 2× PNG next to the test executable. The gallery sets the look and feel on itself so its
 * children inherit it, and clears it on destruction.
 */
#include <gtest/gtest.h>

#include "editor/CRVLookAndFeel.h"
#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "editor/IndicatorToggle.h"
#include "editor/NoteIcons.h"
#include "editor/StyledButton.h"

namespace
{
// A popup menu drawn by the look and feel: a highlighted, a ticked, an inactive and a
// sub-menu item around a separator.
class MenuSample : public juce::Component
{
public:
    // Paints menu rows straight through the look and feel, without a real PopupMenu. Rows are 24
    // px and the separator 8 px, starting at y 2 and inset 1 px each side: 2 + 4 × 24 + 8 = 106,
    // within the 108 px height it gets.
    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        lf.drawPopupMenuBackground (g, getWidth(), getHeight());

        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked, subMenu;
        };
        const Item items[] = {
            { "Quad Ping-Pong", false, true, true, false, false },
            { "Cathedral Echoes", false, true, false, true, false },
            { "", true, true, false, false, false },
            { "Unavailable", false, false, false, false, false },
            { "Rhythmic", false, true, false, false, true },
        };
        int y = 2;
        for (const auto& item : items)
        {
            const auto h = item.separator ? 8 : 24;
            lf.drawPopupMenuItem (g, { 1, y, getWidth() - 2, h }, item.separator, item.active, item.highlighted,
                                  item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
            y += h;
        }
    }
};

// A few of each control in the editor's style, for looking at and for pixel checks.
class Gallery : public juce::Component
{
public:
    // Members initialise before the body, so the toggles and buttons get their labels, accents and
    // fonts from lf first; the body then styles the rest.
    explicit Gallery (CRVLookAndFeel& lf) :
        lookAndFeel (lf),
        flt ("FLT", Colours_CRV::accentViolet, lf.getMonoMedium()),
        mod ("MOD", Colours_CRV::accentRose, lf.getMonoMedium()),
        sync ("SYNC", Colours_CRV::accentSync, lf.getMonoMedium()),
        dotted ({}, Colours_CRV::accentSync, lf.getMonoMedium()),
        link ("HLW", Colours_CRV::accentStellar, lf.getRobotoMedium())
    {
        setLookAndFeel (&lf);

        const std::pair<juce::Slider*, juce::Colour> knobs[] = {
            { &feedback, Colours_CRV::accentStellar },
            { &mix, Colours_CRV::accentAmber },
            { &wide, Colours_CRV::accentRose },
            { &small, {} },
        };
        // Values step by 0.25, so the four knobs show 0.2, 0.45, 0.7 and 0.95.
        double value = 0.2;
        for (const auto& [knob, accent] : knobs)
        {
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setRange (0.0, 1.0, 0.01);
            // A default Colour is transparent, so small keeps the look and feel's own thumb
            // colour.
            if (! accent.isTransparent())
                knob->setColour (juce::Slider::thumbColourId, accent);
            knob->setValue (value);
            value += 0.25;
            addAndMakeVisible (*knob);
        }
        feedback.setColour (juce::Slider::textBoxTextColourId, Colours_CRV::textSecondary);
        feedback.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        feedback.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        // Only feedback gets a text box, 48 × 12 below the knob, with a clear outline and
        // background.
        feedback.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 12);

        styleLabel (feedbackLabel, "FEEDBACK", lf);
        addAndMakeVisible (feedbackLabel);

        mod.setToggleState (true, juce::dontSendNotification);
        sync.setAlwaysLit (true);
        dotted.setIcon (NoteIcons::dotted(), 1.0f);
        link.setIcon (NoteIcons::dotted(), 1.0f);
        link.setAlwaysLit (true);
        for (auto* b : std::initializer_list<juce::Button*> { &flt, &mod, &sync, &dotted, &link })
            addAndMakeVisible (*b);

        save.setColour (juce::TextButton::buttonColourId, Colours_CRV::bgRecessed);
        save.setColour (juce::TextButton::textColourOffId, Colours_CRV::textSecondary);
        preset.setComponentID ("presetButton");
        preset.setColour (juce::TextButton::buttonColourId, Colours_CRV::bgRecessed);
        preset.setColour (juce::TextButton::textColourOffId, Colours_CRV::textPrimary);
        addAndMakeVisible (save);
        addAndMakeVisible (preset);

        for (auto* box : { &algorithm, &disabledAlgorithm })
        {
            // Item IDs start at 1, so algorithm shows VBAP and the disabled box shows Ambisonic,
            // greyed out.
            box->addItemList ({ "VBAP", "Ambisonic" }, 1);
            addAndMakeVisible (*box);
        }
        algorithm.setSelectedId (1, juce::dontSendNotification);
        disabledAlgorithm.setSelectedId (2, juce::dontSendNotification);
        disabledAlgorithm.setEnabled (false);
        addAndMakeVisible (menu);

        // Setting the size last triggers resized once every child exists and is styled.
        setSize (560, 210);
    }

    // Clears the look and feel so the gallery stops pointing at the shared instance before it is
    // destroyed.
    ~Gallery() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (Colours_CRV::bgPanel); }

    void resized() override
    {
        feedback.setBounds (10, 10, 60, 64);
        feedbackLabel.setBounds (10, 76, 60, 12);
        mix.setBounds (80, 10, 46, 60);
        wide.setBounds (140, 10, 100, 60);
        small.setBounds (260, 25, 30, 30);

        // Toggle widths come from their text in the medium mono font, so each hugs its label.
        flt.setBounds (10, 100, IndicatorToggle::getPreferredWidth (lookAndFeel.getMonoMedium(), "FLT"), 18);
        mod.setBounds (70, 100, IndicatorToggle::getPreferredWidth (lookAndFeel.getMonoMedium(), "MOD"), 18);
        sync.setBounds (130, 100, 50, 18);
        dotted.setBounds (190, 96, 30, 26);
        link.setBounds (230, 100, 60, 17);

        save.setBounds (10, 140, 50, 20);
        preset.setBounds (70, 140, 160, 24);
        algorithm.setBounds (240, 140, 120, 24);
        disabledAlgorithm.setBounds (240, 175, 120, 24);
        menu.setBounds (380, 10, 170, 108);
    }

    CRVLookAndFeel& lookAndFeel;
    juce::Slider feedback, mix, wide, small;
    juce::Label feedbackLabel;
    IndicatorToggle flt, mod;
    StyledButton sync, dotted, link;
    juce::TextButton save { "Save" }, preset { "Quad Ping-Pong" };
    juce::ComboBox algorithm, disabledAlgorithm;
    MenuSample menu;
};
} // namespace

TEST (EditorGallery, AlwaysLitButtonDrawsAsOn)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lf;
    Gallery gallery (*lf);
    const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds());

    // SYNC is off but always lit: its fill is the accent wash, not the recessed pill.
    ASSERT_FALSE (gallery.sync.getToggleState());
    // Samples 3 px inside the left edge at the vertical centre, inside the pill's fill. The
    // expected colour is the accent at the given alpha laid over the panel, within 2 per channel
    // for rounding.
    const auto syncFill = image.getPixelAt (gallery.sync.getX() + 3, gallery.sync.getBounds().getCentreY());
    const auto expected = Colours_CRV::bgPanel.overlaidWith (Colours_CRV::accentSync.withAlpha ((juce::uint8) 0x14));
    EXPECT_NEAR (syncFill.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (syncFill.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (syncFill.getBlue(), expected.getBlue(), 2);
}

TEST (EditorGallery, WritesSnapshot)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lf;
    Gallery gallery (*lf);
    const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 2.0f);

    const auto file =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("lookfeel-gallery.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    // Over 1000 bytes shows that an image was written, not just an empty file.
    EXPECT_GT (file.getSize(), 1000);
}
