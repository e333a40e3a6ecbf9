/*
 * Shows and edits the parameters of one selected object: an ON toggle, six rotary knobs with
 * captions, the trajectory shape menu, direction arrows and an input channel button. selectObject
 * rebinds everything to that object. The knobs, the toggle and two hidden combos get parameter
 * attachments, while the menu, the arrows and the channel button are set from stored values and
 * write back through writeObjectParameter, which also records an undo step. The hidden combos'
 * change callbacks keep the arrows and the channel button in step with the parameters. The update
 * methods refresh visibility and enabled state, and paint draws the captions of the two controls
 * that can hide.
 */
#include "editor/ObjectStripComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "editor/ObjectColours.h"
#include "vocabulary/ParameterIds.h"
#include "vocabulary/ParameterLayout.h"
#include "vocabulary/TrajectoryShapeList.h"

#include <cmath>

namespace
{
// Layout of the strip (px, strip coordinates).
constexpr int margin = 8;
constexpr int rowY = 38;
constexpr int inputButtonY = 76;
constexpr int inputButtonMinWidth = 34;
constexpr int buttonHeight = 18;
constexpr int knobColumnsGap = 18;
constexpr int groupGap = 10;
constexpr int captionHeight = 12;
constexpr int knobSize = 46;
constexpr int knobHeight = 58; // the knob and its 12 px value box
constexpr int trajectoryComboY = 52;
constexpr int trajectoryComboHeight = 20;
constexpr int directionY = 90;
constexpr int arrowGap = 2;
// The SPEED column is never narrower than this, even when the shared columns become narrow.
constexpr int minimumSpeedWidth = 50;
constexpr int controlCaptionOffset = 14; // caption top above its control

constexpr float captionFontHeight = 10.0f;
constexpr float captionKerning = 0.12f;
// Room for the combo's drop-down arrow beside the longest shape name.
constexpr int comboArrowRoom = 24;
constexpr int captionPadding = 6;

const juce::String onText { "ON" };
// Used only to size the trajectory column, with the figure8 entry taken as the widest name in the
// menu.
const juce::String longestShapeName { TrajectoryShapeList::names[TrajectoryShapeList::figure8].display };
const juce::String trajectoryCaption { "TRAJECTORY" };

const juce::String forwardArrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
const juce::String reverseArrow = juce::String::charToString ((juce::juce_wchar) 0x2190);
} // namespace

// All four toggles start in object 0's colour until selectObject recolours them. No attachment
// exists until selectObject runs.
ObjectStripComponent::ObjectStripComponent (const EditorContext& contextToUse) :
    context (contextToUse),
    onToggle (onText, ObjectColours::forObject (0), lookAndFeel->getMonoMedium()),
    reverseButton (reverseArrow, ObjectColours::forObject (0), lookAndFeel->getMonoMedium()),
    forwardButton (forwardArrow, ObjectColours::forObject (0), lookAndFeel->getMonoMedium()),
    inputChannelButton (ParameterLayout::inputChannelNames()[0], ObjectColours::forObject (0),
                        lookAndFeel->getMonoMedium()),
    knobUndoRule ([this] (const juce::String& name) { context.controller.captureUndoState (name); })
{
    setLookAndFeel (&lookAndFeel.get());
    // The strip itself lets clicks fall through, while its child controls still receive their own
    // clicks.
    setInterceptsMouseClicks (false, true);

    onToggle.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (onToggle);

    // Caption order matches the getKnob indices 0..5 and the knobLabels entries.
    setupKnob (azimuthKnob, knobLabels[0], "AZIMUTH");
    setupKnob (elevationKnob, knobLabels[1], "ELEVATION");
    setupKnob (distanceKnob, knobLabels[2], "DISTANCE");
    setupKnob (pitchKnob, knobLabels[3], "PITCH");
    setupKnob (dopplerKnob, knobLabels[4], "DOPPLER");
    setupKnob (speedKnob, knobLabels[5], "SPEED");

    // Azimuth turns a full circle that wraps, 0 at the top, reversed so that positive angles
    // (left of the listener) turn anticlockwise as on the map. Elevation sweeps the left half
    // circle from straight down to straight up.
    azimuthKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    azimuthKnob.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuthKnob.setReversed (true);
    elevationKnob.setRotaryParameters (juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);

    styleLabel (trajectoryLabel, trajectoryCaption, *lookAndFeel);
    trajectoryLabel.setBorderSize ({});
    trajectoryLabel.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (trajectoryLabel);

    trajectoryCombo.setLookAndFeel (&lookAndFeel.get());
    trajectoryCombo.addItemList (ParameterLayout::trajectoryShapeNames(), 1);
    trajectoryCombo.onChange = [this] { trajectoryChosen(); };
    addAndMakeVisible (trajectoryCombo);

    // The arrows only show the direction; clicking writes it, the toggle state follows.
    for (auto* arrow : { &reverseButton, &forwardButton })
    {
        arrow->setLookAndFeel (&lookAndFeel.get());
        arrow->setClickingTogglesState (false);
        addAndMakeVisible (*arrow);
    }
    // Forward writes direction 0 and reverse writes 1; the hidden combo shows these as IDs 1 and
    // 2.
    forwardButton.onClick = [this] { directionClicked (0); };
    reverseButton.onClick = [this] { directionClicked (1); };

    inputChannelButton.setLookAndFeel (&lookAndFeel.get());
    inputChannelButton.setClickingTogglesState (false);
    inputChannelButton.setAlwaysLit (true);
    inputChannelButton.onClick = [this] { inputChannelClicked(); };
    addAndMakeVisible (inputChannelButton);

    // Hidden mirrors: they only carry the attachments that bring these choices in from the
    // parameters; their change callbacks update the visible buttons.
    setupHiddenCombo (directionCombo, ParameterLayout::trajectoryDirectionNames());
    directionCombo.onChange = [this] { showDirection (directionCombo.getSelectedId()); };
    setupHiddenCombo (inputChannelCombo, ParameterLayout::inputChannelNames());
    inputChannelCombo.onChange = [this] { showInputChannel (inputChannelCombo.getSelectedId()); };

    // Every knob shares one undo name. A drag longer than the rule's minimum records one step
    // through controller.captureUndoState.
    for (int k = 0; k < numKnobs; ++k)
        knobUndoRule.install (getKnob (k), "Adjust perObject");
}

ObjectStripComponent::~ObjectStripComponent()
{
    // Attachments are released first, while the controls they are bound to still exist. Then every
    // child, including the hidden combos, drops the shared look and feel.
    releaseAttachments();

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void ObjectStripComponent::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption)
{
    styleRotaryKnob (knob, lookAndFeel.get());
    addAndMakeVisible (knob);

    // The columns are barely wider than the longest captions, so the label keeps no margin.
    styleLabel (label, caption, *lookAndFeel);
    label.setBorderSize ({});
    label.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (label);
}

void ObjectStripComponent::setupHiddenCombo (juce::ComboBox& combo, const juce::StringArray& items)
{
    combo.addItemList (items, 1);
    // addChildComponent adds the combo without making it visible, and nothing here ever shows it.
    addChildComponent (combo);
}

// Index 0..5 follows caption order; any other index falls through to the speed knob.
juce::Slider& ObjectStripComponent::getKnob (int k)
{
    switch (k)
    {
        case 0: return azimuthKnob;
        case 1: return elevationKnob;
        case 2: return distanceKnob;
        case 3: return pitchKnob;
        case 4: return dopplerKnob;
        default: return speedKnob;
    }
}

void ObjectStripComponent::setClock (std::function<double()> millisecondClock)
{
    knobUndoRule.setClock (std::move (millisecondClock));
}

juce::Colour ObjectStripComponent::getObjectColour() const
{
    return ObjectColours::forObject (selectedObject);
}

//==============================================================================
juce::RangedAudioParameter* ObjectStripComponent::objectParameter (const char* name) const
{
    return context.parameters.getParameter (ParamIDs::objectParam (selectedObject, name));
}

// Reads the raw, unnormalised value of the selected object's parameter, or returns fallback when
// the parameter does not exist.
float ObjectStripComponent::objectValue (const char* name, float fallback) const
{
    const auto* value = context.parameters.getRawParameterValue (ParamIDs::objectParam (selectedObject, name));
    return value != nullptr ? value->load() : fallback;
}

void ObjectStripComponent::writeObjectParameter (const char* name, float value, const juce::String& undoName)
{
    auto* parameter = objectParameter (name);
    if (parameter == nullptr)
        return;

    // One begin, set and end gesture makes a single host edit, and convertTo0to1 maps the plain
    // value, such as a choice index, onto the normalised range. The undo step is taken after the
    // write, and a missing parameter records no step.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
    context.controller.captureUndoState (undoName);
}

void ObjectStripComponent::releaseAttachments()
{
    azimuthAttachment.reset();
    elevationAttachment.reset();
    distanceAttachment.reset();
    enabledAttachment.reset();
    dopplerAttachment.reset();
    pitchAttachment.reset();
    inputChannelAttachment.reset();
    speedAttachment.reset();
    directionAttachment.reset();
}

void ObjectStripComponent::attachSlider (std::unique_ptr<SliderAttachment>& slot, const char* name, juce::Slider& knob)
{
    // Leaves the slot empty when the selected object has no such parameter; releaseAttachments has
    // already reset it.
    if (objectParameter (name) != nullptr)
        slot =
            std::make_unique<SliderAttachment> (context.parameters, ParamIDs::objectParam (selectedObject, name), knob);
}

//==============================================================================
void ObjectStripComponent::selectObject (int index)
{
    // The index is clamped, so 15, for example, selects object 11.
    selectedObject = juce::jlimit (0, ParamIDs::numObjects - 1, index);
    auto& tree = context.parameters;
    const auto id = [this] (const char* name) { return ParamIDs::objectParam (selectedObject, name); };

    // The controls keep their last values until the new attachments set them.
    releaseAttachments();

    attachSlider (azimuthAttachment, ParamIDs::azimuth, azimuthKnob);
    attachSlider (elevationAttachment, ParamIDs::elevation, elevationKnob);
    attachSlider (distanceAttachment, ParamIDs::distance, distanceKnob);
    if (objectParameter (ParamIDs::enabled) != nullptr)
        enabledAttachment = std::make_unique<ButtonAttachment> (tree, id (ParamIDs::enabled), onToggle);
    attachSlider (dopplerAttachment, ParamIDs::dopplerAmount, dopplerKnob);
    attachSlider (pitchAttachment, ParamIDs::pitchShift, pitchKnob);
    if (objectParameter (ParamIDs::inputChannel) != nullptr)
        inputChannelAttachment =
            std::make_unique<ComboBoxAttachment> (tree, id (ParamIDs::inputChannel), inputChannelCombo);

    // The trajectory menu has no attachment. Its ID is the stored shape plus one (shape 0 is ID
    // 1), set without notification so that trajectoryChosen neither writes it back nor records an
    // undo step.
    trajectoryCombo.setSelectedId ((int) objectValue (ParamIDs::trajectoryShape, 0.0f) + 1, juce::dontSendNotification);

    attachSlider (speedAttachment, ParamIDs::trajectorySpeed, speedKnob);
    if (objectParameter (ParamIDs::trajectoryDirection) != nullptr)
        directionAttachment =
            std::make_unique<ComboBoxAttachment> (tree, id (ParamIDs::trajectoryDirection), directionCombo);

    const auto colour = getObjectColour();
    onToggle.setAccent (colour);
    for (int k = 0; k < numKnobs; ++k)
        getKnob (k).setColour (juce::Slider::thumbColourId, colour);
    trajectoryCombo.setColour (juce::ComboBox::textColourId, colour);
    reverseButton.setAccent (colour);
    forwardButton.setAccent (colour);

    // The arrows and the channel button are also set directly from the stored values, whether or
    // not the new combo attachments triggered their callbacks.
    const auto direction = (int) objectValue (ParamIDs::trajectoryDirection, 0.0f);
    forwardButton.setToggleState (direction == 0, juce::dontSendNotification);
    reverseButton.setToggleState (direction == 1, juce::dontSendNotification);

    // Channel 0..2, after clamping, becomes combo ID 1..3.
    const auto channel = juce::jlimit (0, 2, (int) objectValue (ParamIDs::inputChannel, 0.0f));
    showInputChannel (channel + 1);
    updateInputChannelVisibility();
}

//==============================================================================
void ObjectStripComponent::trajectoryChosen()
{
    const auto itemId = trajectoryCombo.getSelectedId();
    // ID 0 means nothing is chosen and writes nothing; ID n writes shape n - 1.
    if (itemId > 0)
        writeObjectParameter (ParamIDs::trajectoryShape, (float) (itemId - 1), "Change Trajectory Shape");
}

void ObjectStripComponent::directionClicked (int direction)
{
    // Writes first, then lights the clicked arrow at once without waiting for the hidden combo's
    // callback.
    writeObjectParameter (ParamIDs::trajectoryDirection, (float) direction, "Change Trajectory Direction");
    (direction == 0 ? forwardButton : reverseButton).setToggleState (true, juce::dontSendNotification);
}

void ObjectStripComponent::inputChannelClicked()
{
    // L+R -> L -> R -> L+R; the hidden combo holds the current choice as ID 1..3.
    const auto current = inputChannelCombo.getSelectedId();
    // ID 1 (value 0) writes 1, ID 2 writes 2, and ID 3 or no selection (ID 0) writes 0.
    const auto next = current == 1 ? 1 : current == 2 ? 2 : 0;
    writeObjectParameter (ParamIDs::inputChannel, (float) next, "Change Input Channel");
}

void ObjectStripComponent::showDirection (int comboId)
{
    // Combo ID 1 is forward (direction 0) and ID 2 is reverse; any other ID leaves both arrows
    // off.
    forwardButton.setToggleState (comboId == 1, juce::dontSendNotification);
    reverseButton.setToggleState (comboId == 2, juce::dontSendNotification);
}

void ObjectStripComponent::showInputChannel (int comboId)
{
    // IDs outside 1..3, such as 0 for an empty combo, leave the button unchanged.
    if (comboId < 1 || comboId > 3)
        return;

    // The first choice uses the object's own colour; the other two use the fixed left and right
    // channel accents.
    const juce::Colour accents[] = { getObjectColour(), Colours_CRV::accentChannelL, Colours_CRV::accentChannelR };
    inputChannelButton.setButtonText (ParameterLayout::inputChannelNames()[comboId - 1]);
    inputChannelButton.setAccent (accents[comboId - 1]);
}

//==============================================================================
void ObjectStripComponent::updateInputChannelVisibility()
{
    // An inputFormat of 1 is treated as stereo, and only then is the channel choice shown.
    const auto stereo = context.session.getSettings().inputFormat == 1;
    if (inputChannelButton.isVisible() != stereo)
    {
        inputChannelButton.setVisible (stereo);
        // The INPUT caption is painted by the strip, not by the button, so its area is repainted
        // as well.
        repaint (inputCaptionArea());
    }
}

void ObjectStripComponent::updateTrajectoryControls()
{
    const auto shape = (int) objectValue (ParamIDs::trajectoryShape, 0.0f);
    // Shape 0 counts as not moving, so the direction arrows and their caption are hidden for it.
    const auto moving = shape > 0;

    if (reverseButton.isVisible() != moving || forwardButton.isVisible() != moving)
    {
        reverseButton.setVisible (moving);
        forwardButton.setVisible (moving);
        repaint (directionCaptionArea());
    }

    // Keeps the menu in step with the parameter, without notification, so no write or undo step
    // follows.
    if (trajectoryCombo.getSelectedId() != shape + 1)
        trajectoryCombo.setSelectedId (shape + 1, juce::dontSendNotification);
}

void ObjectStripComponent::updateEnabledState()
{
    const auto on = objectValue (ParamIDs::enabled, 0.0f) > 0.5f;
    const auto alpha = on ? 1.0f : disabledAlpha;

    // The ON toggle is left out, so a disabled object can still be switched on.
    juce::Component* const controls[] = { &azimuthKnob,       &elevationKnob,   &distanceKnob,  &pitchKnob,
                                          &dopplerKnob,       &speedKnob,       &knobLabels[0], &knobLabels[1],
                                          &knobLabels[2],     &knobLabels[3],   &knobLabels[4], &knobLabels[5],
                                          &trajectoryLabel,   &trajectoryCombo, &reverseButton, &forwardButton,
                                          &inputChannelButton };

    for (auto* control : controls)
    {
        if (control->isEnabled() != on)
            control->setEnabled (on);
        control->setAlpha (alpha); // repaints only when the stored alpha changes
    }
}

//==============================================================================
int ObjectStripComponent::getTrajectoryColumnWidth()
{
    const auto comboFont = lookAndFeel->getComboBoxFont (trajectoryCombo);
    const auto captionFont = makeFont (lookAndFeel->getMonoMedium(), captionFontHeight, captionKerning);
    // The column takes the wider of the longest shape name plus arrow room and the TRAJECTORY
    // caption plus padding, each rounded up.
    return juce::jmax ((int) std::ceil (comboFont.getStringWidthFloat (longestShapeName)) + comboArrowRoom,
                       (int) std::ceil (captionFont.getStringWidthFloat (trajectoryCaption)) + captionPadding);
}

void ObjectStripComponent::resized()
{
    const auto toggleWidth = IndicatorToggle::getPreferredWidth (lookAndFeel->getMonoMedium(), onText);
    onToggle.setBounds (margin, rowY, toggleWidth, buttonHeight);
    // The input button shares the ON toggle's left edge and width but is at least 34 px wide.
    inputChannelButton.setBounds (margin, inputButtonY, juce::jmax (toggleWidth, inputButtonMinWidth), buttonHeight);

    // Five knob columns share what the ON toggle and the trajectory column leave, in sixths;
    // the remainder pixels go to the leftmost columns. The sixth share is the SPEED column's.
    const auto trajectoryWidth = getTrajectoryColumnWidth();
    const auto shared = controlsRight - toggleWidth - trajectoryWidth;
    // With shared = 331 and six knobs, columnWidth is 55 and remainder is 1. AZIMUTH then gets 56
    // px, the next four columns 55 each, and SPEED max(55, 50) = 55.
    const auto columnWidth = shared / numKnobs;
    const auto remainder = shared % numKnobs;

    const auto placeKnob = [this] (int k, int x, int width) {
        knobLabels[(size_t) k].setBounds (x, rowY, width, captionHeight);
        // The 46 px knob is centred in its column under the 12 px caption.
        getKnob (k).setBounds (x + (width - knobSize) / 2, rowY + captionHeight, knobSize, knobHeight);
    };

    auto x = toggleWidth + knobColumnsGap;
    for (int k = 0; k < 5; ++k)
    {
        // An extra groupGap before PITCH separates the three position knobs from the others.
        if (k == 3)
            x += groupGap;
        const auto width = columnWidth + (remainder > k ? 1 : 0);
        placeKnob (k, x, width);
        x += width;
    }

    const auto trajectoryX = x + groupGap;
    trajectoryLabel.setBounds (trajectoryX, rowY, trajectoryWidth, captionHeight);
    trajectoryCombo.setBounds (trajectoryX, trajectoryComboY, trajectoryWidth, trajectoryComboHeight);
    // Each arrow gets half the column minus the 2 px gap. When that difference is odd, one pixel
    // is left unused at the right.
    const auto arrowWidth = (trajectoryWidth - arrowGap) / 2;
    reverseButton.setBounds (trajectoryX, directionY, arrowWidth, buttonHeight);
    forwardButton.setBounds (trajectoryX + arrowWidth + arrowGap, directionY, arrowWidth, buttonHeight);

    const auto speedWidth = juce::jmax (columnWidth, minimumSpeedWidth);
    // SPEED is aligned to speedRight instead of following the loop's x.
    placeKnob (5, speedRight - speedWidth, speedWidth);
}

juce::Rectangle<int> ObjectStripComponent::inputCaptionArea() const
{
    const auto button = inputChannelButton.getBounds();
    // The caption sits 14 px above the button and is 12 px tall; a button at y 76, for example,
    // gets a caption from 62 to 74.
    return { button.getX(), button.getY() - controlCaptionOffset, button.getWidth(), captionHeight };
}

juce::Rectangle<int> ObjectStripComponent::directionCaptionArea() const
{
    const auto left = reverseButton.getBounds();
    const auto right = forwardButton.getBounds();
    // Spans both arrows, and the same area is repainted whenever they hide or show.
    return { left.getX(), left.getY() - controlCaptionOffset, right.getRight() - left.getX(), captionHeight };
}

void ObjectStripComponent::paint (juce::Graphics& g)
{
    g.setFont (makeFont (lookAndFeel->getMonoMedium(), captionFontHeight, captionKerning));
    g.setColour (Colours_CRV::textDim);

    // Each caption is drawn only while its control is visible, matching the repaints in the update
    // methods.
    if (inputChannelButton.isVisible())
        g.drawText ("INPUT", inputCaptionArea(), juce::Justification::centred, false);

    if (reverseButton.isVisible())
        g.drawText ("DIRECTION", directionCaptionArea(), juce::Justification::centred, false);
}
