/*
 * Draws the editor's buttons, text editors, popup menus, combo boxes, labels and rotary knobs,
 * with fonts built from typefaces embedded as binary resources. The constructor parses each
 * typeface once and sets default menu and combo-box colours, which the drawing methods later read
 * back through findColour. A component ID marks the preset button, which the three button methods
 * draw differently: a filled shape with no outline, a drop-down arrow, and left-aligned text that
 * stops short of the arrow. getRotaryKnobArea is public and static, so the square a knob is
 * painted in can be computed without an instance.
 */
#include "editor/CRVLookAndFeel.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

#include <FontData.h>

#include <cmath>

namespace
{
// Component ID checked by drawButtonBackground, getTextButtonFont and drawButtonText; a button
// gets the preset style only when its ID equals this exactly.
const juce::String presetButtonId { "presetButton" };

const juce::Colour popupText { 0xff9fa2b0 };
const juce::Colour popupHighlight { 0xff7cc8f0 };
const juce::Colour menuBorder { 0xff252930 };
const juce::Colour defaultThumb { 0xff7cc8f0 };
const juce::Colour knobCentreDot { 0xff3e4150 };
const juce::Colour textBoxEditingBackground { 0xff0a0a14 };

// Returns null when the named resource is absent or empty. getTypefaceForFont treats a null face
// as a cue to fall back to the base class.
juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = FontData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// The small down-pointing arrow at the right end of combo boxes and the preset button.
void fillDropDownArrow (juce::Graphics& g, float width, float height, juce::Colour colour)
{
    juce::Path arrow;
    // For width 100 and height 24, the corners are (85, 10.5), (91, 10.5) and (88, 14.5): a 6 px
    // wide, 4 px tall triangle whose right edge sits 9 px from the right side.
    arrow.addTriangle (width - 15.0f, height * 0.5f - 1.5f, width - 9.0f, height * 0.5f - 1.5f, width - 12.0f,
                       height * 0.5f + 2.5f);
    g.setColour (colour);
    g.fillPath (arrow);
}

juce::Colour thumbColourOf (const juce::Slider& slider)
{
    // A slider's own thumb colour wins; otherwise every knob and text box uses the same default
    // accent.
    return slider.isColourSpecified (juce::Slider::thumbColourId) ? slider.findColour (juce::Slider::thumbColourId)
                                                                  : defaultThumb;
}

// A point at an angle (radians, clockwise from twelve o'clock) and radius around a centre.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // Subtracting a quarter turn makes angle 0 point straight up: a becomes -pi/2, so cos is 0 and
    // sin is -1, which is above the centre in screen coordinates. An angle of pi/2 gives a point
    // to the right.
    const auto a = angle - juce::MathConstants<float>::halfPi;
    return { centre.x + radius * std::cos (a), centre.y + radius * std::sin (a) };
}
} // namespace

// Each member is null if its resource failed to load. The constructor still completes, and lookups
// fall back where the code checks for null.
CRVLookAndFeel::CRVLookAndFeel() :
    sansRegular (loadTypeface ("DM_SansRegular_ttf")),
    sansMedium (loadTypeface ("DM_SansMedium_ttf")),
    sansBold (loadTypeface ("DM_SansBold_ttf")),
    monoRegular (loadTypeface ("JetBrains_MonoRegular_ttf")),
    monoMedium (loadTypeface ("JetBrains_MonoMedium_ttf")),
    monoBold (loadTypeface ("JetBrains_MonoBold_ttf")),
    robotoMedium (loadTypeface ("RobotoMedium_ttf"))
{
    // These defaults are what drawPopupMenuBackground, drawPopupMenuItem and drawComboBox read
    // back through findColour.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff010205));
    setColour (juce::PopupMenu::textColourId, popupText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, popupHighlight);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff010205));
    setColour (juce::ComboBox::textColourId, popupText);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff252930));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff6d7080));
}

juce::Rectangle<float> CRVLookAndFeel::getRotaryKnobArea (int x, int y, int width, int height)
{
    // The knob is the largest centred square, capped at maxKnobDiameter. For a 60 x 50 area at (0,
    // 0), d is 46 and the square starts at (7, 2).
    const auto d = juce::jmin ((float) width, (float) height, maxKnobDiameter);
    return { (float) x + ((float) width - d) * 0.5f, (float) y + ((float) height - d) * 0.5f, d, d };
}

juce::Typeface::Ptr CRVLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only the bold flag picks the face; every non-bold font maps to the regular sans face.
    const auto& face = font.isBold() ? sansBold : sansRegular;
    return face != nullptr ? face : LookAndFeel_V4::getTypefaceForFont (font);
}

void CRVLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                           bool highlighted, bool down)
{
    // A transparent background draws nothing at all, not even the outline.
    if (background.isTransparent())
        return;

    auto fill = background;
    // Pressing brightens slightly more than hovering, and pressing takes precedence when both are
    // true.
    if (down)
        fill = fill.brighter (0.15f);
    else if (highlighted)
        fill = fill.brighter (0.12f);

    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    constexpr float cornerRadius = 4.0f;

    if (button.getComponentID() == presetButtonId)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, cornerRadius);
        fillDropDownArrow (g, width, height, Colours_CRV::textDim);
        return;
    }

    // Insetting by half a pixel places the 1 px outline on pixel centres, so it stays crisp and
    // inside the bounds.
    const juce::Rectangle<float> box (0.5f, 0.5f, width - 1.0f, height - 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (box, cornerRadius);
    // The outline is a brighter version of the fill, and brighter again while hovered.
    g.setColour (fill.brighter (highlighted ? 0.5f : 0.3f));
    g.drawRoundedRectangle (box, cornerRadius, 1.0f);
}

juce::Font CRVLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if (button.getComponentID() == presetButtonId)
        return makeFont (sansRegular, 13.0f);

    // Buttons shorter than 22 px get 10 pt mono text; all others get 12 pt.
    return makeFont (monoMedium, buttonHeight < 22 ? 10.0f : 12.0f);
}

void CRVLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (button.getComponentID() != presetButtonId)
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    // Leaves the right 14 px free for the arrow drawn by the background.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    // Text starts 6 px from the left and is clipped with an ellipsis if it would run into the
    // arrow column.
    g.drawText (button.getButtonText(), juce::Rectangle<int> (6, 0, button.getWidth() - 20, button.getHeight()),
                juce::Justification::centredLeft, true);
}

void CRVLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline colour follows keyboard focus, including focus held by a child. A transparent
    // colour skips drawing entirely.
    const auto colour = editor.findColour (editor.hasKeyboardFocus (true) ? juce::TextEditor::focusedOutlineColourId
                                                                          : juce::TextEditor::outlineColourId);
    if (colour.isTransparent())
        return;

    g.setColour (colour);

    const auto* parent = editor.getParentComponent();
    // An editor whose parent's parent is a Slider is treated as a slider text box. It gets a
    // rounded outline that matches the rounded label drawn around it; other editors get a square
    // one.
    const bool inSliderTextBox =
        parent != nullptr && dynamic_cast<const juce::Slider*> (parent->getParentComponent()) != nullptr;

    if (inSliderTextBox)
        g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 3.0f, 1.0f);
    else
        g.drawRect (0, 0, width, height, 1);
}

void CRVLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Fills the whole menu with the background colour set in the constructor, then draws a 1 px
    // border in the separator colour.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (menuBorder);
    g.drawRect (0, 0, width, height, 1);
}

void CRVLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String&, const juce::Drawable*,
                                        const juce::Colour* textColour)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (menuBorder);
        // A separator is a 1 px line across the middle of its row, inset 8 px on each side and
        // clamped to zero width for narrow menus.
        g.fillRect (juce::Rectangle<float> ((float) x + 8.0f, (float) y + (float) h * 0.5f,
                                            (float) juce::jmax (w - 16, 0), 1.0f));
        return;
    }

    juce::Colour colour;
    // The highlight is drawn only for active items. A disabled item under the mouse looks like any
    // other disabled item.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        // Disabled items keep their colour but at reduced alpha. This applies to a caller-supplied
        // text colour as well.
        if (! isActive)
            colour = colour.withAlpha ((juce::uint8) 0x66);
    }

    g.setColour (colour);
    g.setFont (getPopupMenuFont());

    if (isTicked)
    {
        // DM Sans has no check mark glyph; JetBrains Mono has one.
        g.setFont (makeFont (monoRegular, 13.0f));
        // The tick sits in a 20 px column at the item's left edge. The menu font is restored
        // afterwards for the item text.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")), juce::Rectangle<int> (x, y, 20, h),
                    juce::Justification::centred, false);
        g.setFont (getPopupMenuFont());
    }

    // Ticked items start their text at x + 22, past the tick column, with width w - 30, or 0 when
    // w is at most 30. Other items use 8 px margins on both sides.
    const auto textBox = isTicked ? juce::Rectangle<int> (x + 22, y, w - 16 <= 14 ? 0 : w - 30, h)
                                  : juce::Rectangle<int> (x + 8, y, juce::jmax (w - 16, 0), h);
    // drawFittedText is limited to one line, so long labels shrink or are truncated rather than
    // wrapping.
    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (hasSubMenu)
    {
        // The submenu arrow is a right-pointing triangle whose apex lies 9.5 px inside the right
        // edge, centred vertically.
        const auto t = (float) (x + w - 12);
        const auto m = (float) y + (float) h * 0.5f;
        juce::Path arrow;
        arrow.addTriangle (t - 1.5f, m - 3.0f, t - 1.5f, m + 3.0f, t + 2.5f, m);
        g.fillPath (arrow);
    }
}

juce::Font CRVLookAndFeel::getPopupMenuFont()
{
    return makeFont (sansRegular, 13.0f);
}

void CRVLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                int& idealHeight)
{
    if (isSeparator)
    {
        // Separators ask for a fixed 50 x 8 px, so they never widen the menu.
        idealWidth = 50;
        idealHeight = 8;
        return;
    }

    // Width is the text width rounded up, plus 32 px for margins and tick room. For example, 57.3
    // px of text gives 90. Every item row is 24 px high.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 32;
    idealHeight = 24;
}

void CRVLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    // The box's own colour overrides are deliberately ignored: every combo box of the
    // editor looks the same, only its text colour may differ.
    constexpr float cornerRadius = 4.0f;
    const auto w = (float) width;
    const auto h = (float) height;

    // Background and outline come from this look and feel's colours, set in the constructor, not
    // from the box.
    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius);

    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), cornerRadius, 1.0f);

    // The arrow is drawn only when the box is enabled; positionComboBoxText gives the label the
    // full width in the other case.
    if (box.isEnabled())
        fillDropDownArrow (g, w, h, findColour (juce::ComboBox::arrowColourId));
}

juce::Font CRVLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (sansRegular, 13.0f);
}

void CRVLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A disabled box draws no arrow, so its text may use the full width.
    if (box.isEnabled())
        label.setBounds (1, 1, box.getWidth() - 20, box.getHeight() - 2);
    else
        label.setBounds (0, 1, box.getWidth(), box.getHeight() - 2);

    // The font is compared first, so repeated layout passes leave a label that already has it
    // untouched.
    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);
}

void CRVLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its text editor child shows the text. Only the fill and the
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (font);
        // Allows as many lines as whole font heights fit in the text area, at least one. A 30 px
        // area with a 13 px font allows 2.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }

    g.setColour (label.findColour (juce::Label::outlineColourId));
    // The outline is drawn last, so it sits on top of the text area.
    g.drawRect (label.getLocalBounds());
}

void CRVLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    // A zero-sized slider area yields an empty square and nothing is drawn.
    const auto knob = getRotaryKnobArea (x, y, width, height);
    if (knob.isEmpty())
        return;

    const auto centre = knob.getCentre();
    const auto radius = knob.getWidth() * 0.5f;
    // The arcs run 5 px inside the knob's edge. A 46 px knob has radius 23, so its arcs have
    // radius 18.
    const auto arcRadius = radius - 5.0f;
    // Position 0..1 is mapped linearly onto the sweep. With start -2.5 and end 2.5 rad, position
    // 0.25 gives -1.25.
    const auto valueAngle = startAngle + position * (endAngle - startAngle);
    const auto thumb = thumbColourOf (slider);
    const juce::PathStrokeType arcStroke (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (Colours_CRV::bgRecessed);
    // The body is inset 3.5 px, leaving the outer ring for the tick marks, which run from radius -
    // 3 to the edge.
    g.fillEllipse (knob.reduced (3.5f));
    g.setColour (Colours_CRV::borderDim);
    g.drawEllipse (knob.reduced (3.5f), 0.85f);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (Colours_CRV::borderSubtle);
    g.strokePath (track, arcStroke);

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, valueAngle, true);
    // A wider translucent stroke drawn first under the 2.2 px value arc gives it a soft glow in
    // the thumb colour.
    g.setColour (thumb.withAlpha ((juce::uint8) 0x4c));
    g.strokePath (value, juce::PathStrokeType (5.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (thumb);
    g.strokePath (value, arcStroke);

    g.setColour (Colours_CRV::borderSubtle);
    // Three fixed ticks mark the minimum, the midpoint of the sweep and the maximum.
    for (const auto angle : { startAngle, (startAngle + endAngle) * 0.5f, endAngle })
        g.drawLine ({ pointOnCircle (centre, radius - 3.0f, angle), pointOnCircle (centre, radius, angle) }, 1.0f);

    g.setColour (knobCentreDot);
    g.fillEllipse (juce::Rectangle<float> (3.6f, 3.6f).withCentre (centre));

    g.setColour (thumb.withAlpha ((juce::uint8) 0xd9));
    // The pointer is a 9 px line reaching from inside the arc out to the knob's edge, at the value
    // angle.
    g.drawLine ({ pointOnCircle (centre, radius - 9.0f, valueAngle), pointOnCircle (centre, radius, valueAngle) },
                1.3f);
}

juce::Label* CRVLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label; this override then restyles it, and the caller receives
    // that same label.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    const auto thumb = thumbColourOf (slider);

    label->setJustificationType (juce::Justification::centred);
    label->setFont (makeFont (monoRegular, 11.0f));
    // Idle colours are copied from the slider's text-box colour IDs. Editing colours are fixed,
    // apart from the outline and selection, which use the thumb colour.
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId, slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundWhenEditingColourId, textBoxEditingBackground);
    label->setColour (juce::Label::outlineWhenEditingColourId, thumb);
    label->setColour (juce::TextEditor::highlightColourId, thumb.withAlpha ((juce::uint8) 0x59));

    // The lambda captures the raw label pointer; it runs each time the inline editor opens.
    // Selecting all text means typing replaces the value instead of inserting into it.
    label->onEditorShow = [label] {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->selectAll();
        }
    };

    return label;
}
