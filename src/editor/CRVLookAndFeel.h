#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look and feel: dark rounded buttons and combo boxes, flat popup menus and
// small arc knobs, with every text in the embedded DM Sans, JetBrains Mono or Roboto faces.
// One instance is shared by all open editors through juce::SharedResourcePointer; its
// typefaces are parsed once here and reused for every font.
class CRVLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CRVLookAndFeel();

    // Knobs never grow beyond this size (px); larger slider areas centre the knob.
    static constexpr float maxKnobDiameter = 46.0f;
    // The square a rotary knob occupies inside the slider area (x, y, width, height).
    static juce::Rectangle<float> getRotaryKnobArea (int x, int y, int width, int height);

    const juce::Typeface::Ptr& getSansRegular() const noexcept { return sansRegular; }
    const juce::Typeface::Ptr& getSansMedium() const noexcept { return sansMedium; }
    const juce::Typeface::Ptr& getSansBold() const noexcept { return sansBold; }
    const juce::Typeface::Ptr& getMonoRegular() const noexcept { return monoRegular; }
    const juce::Typeface::Ptr& getMonoMedium() const noexcept { return monoMedium; }
    const juce::Typeface::Ptr& getMonoBold() const noexcept { return monoBold; }
    const juce::Typeface::Ptr& getRobotoMedium() const noexcept { return robotoMedium; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

private:
    juce::Typeface::Ptr sansRegular, sansMedium, sansBold;
    juce::Typeface::Ptr monoRegular, monoMedium, monoBold;
    juce::Typeface::Ptr robotoMedium;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CRVLookAndFeel)
};
