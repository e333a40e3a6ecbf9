/*
 * A side drawer with a vertical GLOBAL handle strip at its right edge and a panel of six offset
 * knobs. A click on the strip flips the open flag, and a timer eases currentWidth toward the
 * target, reporting each step through onOpenChanged. The width is only held here; nothing in this
 * code applies it to the bounds. Each knob turns its value changes into deltas against lastValues
 * and reports them with its row index. setKnobValue moves a knob and reseeds lastValues without
 * producing a delta.
 */
#include "editor/GlobalOffsetDrawerComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

#include <cmath>

namespace
{
// One row per knob: the caption, the range and interval given to setRange, and the suffix added
// after the value text.
struct OffsetKnob
{
    const char* name;
    double minimum, maximum, step;
    const char* suffix; // UTF-8
};

// The order is the offset index used everywhere else. Index 0 gets the circular delta and
// full-turn style, index 1 the half-circle sweep, and rows from firstLowerRow on sit below the
// separator.
const OffsetKnob offsetKnobs[GlobalOffsetDrawerComponent::numOffsets] = {
    { "AZIM", -180.0, 180.0, 0.1, "\xc2\xb0" },
    { "ELEV", -90.0, 90.0, 0.1, "\xc2\xb0" },
    { "DIST", -1.0, 1.0, 0.01, "" },
    { "PITCH", -12.0, 12.0, 1.0, " st" },
    { "DOPPLER", -100.0, 100.0, 1.0, "%" },
    { "SPEED", -5.0, 5.0, 0.01, " Hz" },
};

const juce::Colour handleStripFill { 0x9910141c };
constexpr juce::uint8 panelAlpha = 0xeb;

// Rows of the knob panel: a 12 px caption over a 50 px knob; the last three rows sit 10 px
// lower to make room for the separator between DIST and PITCH.
constexpr int captionHeight = 12;
constexpr int knobHeight = 50;
constexpr int separatorGap = 10;
constexpr int firstLowerRow = 3;
} // namespace

juce::Slider& GlobalOffsetDrawerComponent::KnobPanel::getKnob (int offset)
{
    // Azimuth is held in its own member, so offsets 1..5 map to otherKnobs 0..4.
    if (offset == 0)
        return azimuthKnob;

    return otherKnobs[(size_t) (offset - 1)];
}

juce::Label& GlobalOffsetDrawerComponent::KnobPanel::getLabel (int offset)
{
    return labels[(size_t) offset];
}

void GlobalOffsetDrawerComponent::KnobPanel::paint (juce::Graphics& g)
{
    g.fillAll (Colours_CRV::bgPanel.withAlpha (panelAlpha));

    // The width test keeps the separator's length, width minus 8, positive.
    if (getWidth() >= 9)
    {
        // Height 400 gives rows of (400 - 10) / 6 = 65 px, which puts the separator at y 200.
        const auto rowHeight = (getHeight() - separatorGap) / numOffsets;
        g.setColour (Colours_CRV::borderSubtle);
        g.fillRect (4, firstLowerRow * rowHeight + 5, getWidth() - 8, 1);
    }
}

void GlobalOffsetDrawerComponent::KnobPanel::resized()
{
    const auto rowHeight = (getHeight() - separatorGap) / numOffsets;
    // The 62 px caption and knob pair is centred in each row. With 65 px rows, top is 1 and rows
    // start at 1, 66, 131, then 206 after the gap, which clears the separator at 200.
    const auto top = (rowHeight - (captionHeight + knobHeight)) / 2;

    for (int offset = 0; offset < numOffsets; ++offset)
    {
        const auto y = top + offset * rowHeight + (offset >= firstLowerRow ? separatorGap : 0);
        getLabel (offset).setBounds (0, y, panelWidth, captionHeight);
        getKnob (offset).setBounds (0, y + captionHeight, panelWidth, knobHeight);
    }
}

GlobalOffsetDrawerComponent::GlobalOffsetDrawerComponent()
{
    setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (knobPanel);

    for (int offset = 0; offset < numOffsets; ++offset)
    {
        const auto& row = offsetKnobs[offset];
        auto& knob = getKnob (offset);
        setupKnob (knob, knobPanel.getLabel (offset), row.name, row.minimum, row.maximum, row.step, offset);
        // The suffix bytes are read as UTF-8 into the knob's text suffix.
        knob.setTextValueSuffix (juce::String (juce::CharPointer_UTF8 (row.suffix)));
    }

    // Azimuth turns a full circle with 0 at the top; reversed so that positive (left of the
    // listener) turns anticlockwise, as on the map. Elevation sweeps the left half circle.
    auto& azimuth = knobPanel.getAzimuthKnob();
    azimuth.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The sweep runs from π to 3π, a full turn with both ends at the bottom. With stopAtEnd false,
    // a drag past one end wraps to the other, which is why knobValueChanged unwraps azimuth
    // deltas.
    azimuth.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuth.setReversed (true);

    // The sweep runs clockwise from the bottom through 9 o'clock to the top, so -90 is at the
    // bottom, 0 at the left and +90 at the top; stopAtEnd true prevents wrapping.
    getKnob (1).setRotaryParameters (juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);
}

GlobalOffsetDrawerComponent::~GlobalOffsetDrawerComponent()
{
    // The timer stops first so no tick runs mid-destruction. Each knob got the look and feel from
    // styleRotaryKnob, so each one is cleared as well.
    stopTimer();
    for (int offset = 0; offset < numOffsets; ++offset)
        getKnob (offset).setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void GlobalOffsetDrawerComponent::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& name,
                                             double minimum, double maximum, double step, int offset)
{
    styleRotaryKnob (knob, lookAndFeel.get());

    // Rounded to the step's decimals; "-0.0" reads as "0.0".
    knob.textFromValueFunction = [&knob] (double value) {
        const auto places = knob.getNumDecimalPlacesToDisplay();
        auto text = places > 0 ? juce::String (value, places) : juce::String (juce::roundToInt (value));
        if (text.startsWithChar ('-') && text.getDoubleValue() == 0.0)
            text = text.substring (1);
        return text;
    };
    // setRange derives the displayed decimal places from the step: 0.1 shows one place, 0.01 two
    // and 1 none.
    knob.setRange (minimum, maximum, step);
    knob.setValue (0.0, juce::dontSendNotification);
    // updateText reformats the box with the new function; the silent setValue alone would leave
    // stale text.
    knob.updateText();

    knob.setColour (juce::Slider::thumbColourId, Colours_CRV::accentGlobal);
    // An Alt double-click resets the knob to 0.
    knob.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    knobPanel.addAndMakeVisible (knob);
    knob.onValueChange = [this, offset] { knobValueChanged (offset); };
    knob.onDragStart = [this, offset] {
        if (onDragStart != nullptr)
            onDragStart (offset);
    };
    knob.onDragEnd = [this, offset] {
        if (onDragEnd != nullptr)
            onDragEnd (offset);
    };

    // Seeding lastValues makes the first move report a delta from 0.
    lastValues[(size_t) offset] = (float) knob.getValue();

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Colours_CRV::accentGlobal);
    label.setFont (makeFont (lookAndFeel->getMonoMedium(), 9.0f));
    knobPanel.addAndMakeVisible (label);
}

void GlobalOffsetDrawerComponent::knobValueChanged (int offset)
{
    // While updating is set, changes are neither reported nor recorded in lastValues.
    if (updating)
        return;

    const auto value = (float) getKnob (offset).getValue();
    auto delta = value - lastValues[(size_t) offset];

    // Azimuth is circular: 170 -> -170 is a step of +20, not -340.
    if (offset == 0)
    {
        // Both values lie in -180..180, so the raw delta lies in -360..360 and a single correction
        // is enough.
        if (delta > 180.0f)
            delta -= 360.0f;
        if (delta < -180.0f)
            delta += 360.0f;
    }

    lastValues[(size_t) offset] = value;

    // Deltas at float-noise size are dropped, so a value that did not really move reports nothing.
    if (std::abs (delta) > 1.0e-6f && onValueDelta != nullptr)
        onValueDelta (offset, delta);
}

void GlobalOffsetDrawerComponent::setKnobValue (int offset, double value)
{
    auto& knob = getKnob (offset);
    knob.setValue (value, juce::dontSendNotification);
    // lastValues is reread from the knob because setValue snaps to the range and step; asking for
    // 200 on azimuth stores 180.
    lastValues[(size_t) offset] = (float) knob.getValue();
}

void GlobalOffsetDrawerComponent::setOpenImmediately (bool shouldBeOpen)
{
    stopTimer();
    open = shouldBeOpen;
    // Any running animation stops and the width jumps straight to the end state.
    currentWidth = targetWidth = shouldBeOpen ? openWidth : closedWidth;
    repaint();
}

bool GlobalOffsetDrawerComponent::isOverHandle (juce::Point<float> position) const
{
    // The handle is the rightmost handleWidth pixels. jmax covers a drawer narrower than the
    // strip.
    return position.x >= (float) juce::jmax (getWidth() - handleWidth, 0);
}

void GlobalOffsetDrawerComponent::setHandleHover (bool shouldHover)
{
    if (handleHover != shouldHover)
    {
        handleHover = shouldHover;
        repaint();
    }
}

void GlobalOffsetDrawerComponent::mouseMove (const juce::MouseEvent& e)
{
    setHandleHover (isOverHandle (e.position));
}

void GlobalOffsetDrawerComponent::mouseEnter (const juce::MouseEvent& e)
{
    setHandleHover (isOverHandle (e.position));
}

void GlobalOffsetDrawerComponent::mouseExit (const juce::MouseEvent&)
{
    setHandleHover (false);
}

void GlobalOffsetDrawerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isOverHandle (e.position))
        return;

    // A click during the animation simply retargets; the width continues from where it is.
    open = ! open;
    targetWidth = open ? openWidth : closedWidth;
    // The timer keeps ticking until timerCallback reaches the target.
    startTimer (animationIntervalMs);
}

void GlobalOffsetDrawerComponent::timerCallback()
{
    const auto diff = targetWidth - currentWidth;

    if (std::abs (diff) <= 1)
    {
        currentWidth = targetWidth;
        stopTimer();
    }
    else
    {
        // A quarter of the remaining distance per tick, rounded up: fast start, soft landing.
        const auto step = (std::abs (diff) + 3) / 4;
        currentWidth += diff > 0 ? step : -step;
    }

    // The callback runs on every tick, including the final snap.
    if (onOpenChanged != nullptr)
        onOpenChanged();
}

void GlobalOffsetDrawerComponent::resized()
{
    const auto width = getWidth();
    // Under 17 px the panel is parked off the left edge. Otherwise it is placed at width -
    // openWidth, so while the drawer is narrower its left part is cut off and it slides out as the
    // width grows.
    knobPanel.setBounds (width < 17 ? -panelWidth : width - openWidth, 0, panelWidth, getHeight());
}

void GlobalOffsetDrawerComponent::paint (juce::Graphics& g)
{
    const auto stripX = (float) juce::jmax (getWidth() - handleWidth, 0);
    const auto height = (float) getHeight();

    g.setColour (handleStripFill);
    g.fillRect (stripX, 0.0f, (float) handleWidth, height);
    g.setColour (Colours_CRV::borderDim);
    // A 1 px line marks the strip's left edge.
    g.fillRect (stripX, 0.0f, 1.0f, height);

    const auto cx = stripX + (float) handleWidth * 0.5f;
    const auto cy = height * 0.5f;
    const auto colour = handleHover ? Colours_CRV::accentGlobal : Colours_CRV::accentGlobalDim;
    g.setColour (colour);

    {
        // The saved state restores the transform after the text, so the arrows below are drawn
        // unrotated.
        juce::Graphics::ScopedSaveState rotated (g);
        // A -π/2 rotation about the strip's centre makes the word read from bottom to top.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        g.setFont (makeFont (lookAndFeel->getSansBold(), 12.5f));
        g.drawText ("GLOBAL", juce::Rectangle<float> (cx - 32.0f, cy - 6.0f, 64.0f, 12.0f),
                    juce::Justification::centred, false);
    }

    // Arrows above and below the word: pointing left (close) when open, right when closed.
    const auto tip = open ? -2.5f : 2.5f;
    const auto base = -tip;
    juce::Path arrows;
    arrows.addTriangle (cx + base, cy - 32.75f, cx + base, cy - 27.25f, cx + tip, cy - 30.0f);
    arrows.addTriangle (cx + base, cy + 27.25f, cx + base, cy + 32.75f, cx + tip, cy + 30.0f);
    g.fillPath (arrows);
}
