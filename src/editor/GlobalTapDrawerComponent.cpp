/*
 * Builds the drawer of global tap knobs and runs its open and close animation. The constructor
 * sets up one knob and caption per tapKnobs row inside KnobPanel, which slides with the drawer's
 * right edge; resized parks the panel off the left edge once the drawer is almost closed. Each
 * knob move goes through knobValueChanged, which turns the new value into a delta against
 * lastValues and passes it to onValueDelta; setKnobValue and the updating flag keep programmatic
 * moves out of those deltas. A click on the handle strip flips open and starts the timer, which
 * steps currentWidth towards targetWidth and calls onOpenChanged on each tick.
 */
#include "editor/GlobalTapDrawerComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

#include <cmath>

namespace
{
// One knob's caption, range, step and value suffix; through setRange the step also decides how
// many decimals the value text shows.
struct TapKnob
{
    const char* name;
    double minimum, maximum, step;
    const char* suffix; // UTF-8
};

// Rows in tap order. The index is the tap number used by getKnob, the labels and lastValues, so
// tap 0 must stay azimuth, the only wrapping knob, and tap 1 elevation.
const TapKnob tapKnobs[GlobalTapDrawerComponent::numTaps] = {
    { "AZIM", -180.0, 180.0, 0.1, "\xc2\xb0" },
    { "ELEV", -90.0, 90.0, 0.1, "\xc2\xb0" },
    { "DIST", -1.0, 1.0, 0.01, "" },
    { "PITCH", -12.0, 12.0, 1.0, " st" },
    { "DOPPLER", -100.0, 100.0, 1.0, "%" },
    { "SPEED", -5.0, 5.0, 0.01, " Hz" },
};

const juce::Colour handleStripFill { 0x9910141c };
// Alpha of the panel background, so the panel is drawn partly transparent over what lies behind
// it.
constexpr juce::uint8 panelAlpha = 0xeb;

// Rows of the knob panel: a 12 px caption over a 50 px knob; the last three rows sit 10 px
// lower to make room for the separator between DIST and PITCH.
constexpr int captionHeight = 12;
constexpr int knobHeight = 50;
constexpr int separatorGap = 10;
// Index of the first row below the separator (PITCH); this row and every later one are shifted
// down by separatorGap.
constexpr int firstLowerRow = 3;
} // namespace

// Tap 0 is the ReverseSlider, kept apart so it can be reversed; taps 1 and up map to otherKnobs
// shifted by one. There is no range check, so the caller must pass 0..numTaps-1.
juce::Slider& GlobalTapDrawerComponent::KnobPanel::getKnob (int tap)
{
    if (tap == 0)
        return azimuthKnob;

    return otherKnobs[(size_t) (tap - 1)];
}

juce::Label& GlobalTapDrawerComponent::KnobPanel::getLabel (int tap)
{
    return labels[(size_t) tap];
}

void GlobalTapDrawerComponent::KnobPanel::paint (juce::Graphics& g)
{
    g.fillAll (Colours_CRV::bgPanel.withAlpha (panelAlpha));

    // The line is inset 4 px on each side, so below 9 px wide it would have no positive width and
    // is skipped.
    if (getWidth() >= 9)
    {
        const auto rowHeight = (getHeight() - separatorGap) / numTaps;
        g.setColour (Colours_CRV::borderSubtle);
        g.fillRect (4, firstLowerRow * rowHeight + 5, getWidth() - 8, 1);
    }
}

void GlobalTapDrawerComponent::KnobPanel::resized()
{
    const auto rowHeight = (getHeight() - separatorGap) / numTaps;
    // Centres the 62 px caption-plus-knob block in its row. With rowHeight 65, top = 1, row 2's
    // knob ends at 1 + 130 + 62 = 193 and row 3 starts at 1 + 195 + 10 = 206, which leaves room
    // for the line at 200.
    const auto top = (rowHeight - (captionHeight + knobHeight)) / 2;

    for (int tap = 0; tap < numTaps; ++tap)
    {
        const auto y = top + tap * rowHeight + (tap >= firstLowerRow ? separatorGap : 0);
        getLabel (tap).setBounds (0, y, panelWidth, captionHeight);
        getKnob (tap).setBounds (0, y + captionHeight, panelWidth, knobHeight);
    }
}

GlobalTapDrawerComponent::GlobalTapDrawerComponent()
{
    setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (knobPanel);

    for (int tap = 0; tap < numTaps; ++tap)
    {
        const auto& row = tapKnobs[tap];
        auto& knob = getKnob (tap);
        setupKnob (knob, knobPanel.getLabel (tap), row.name, row.minimum, row.maximum, row.step, tap);
        // The suffix bytes are UTF-8, so they are decoded through CharPointer_UTF8 instead of
        // being read as plain chars.
        knob.setTextValueSuffix (juce::String (juce::CharPointer_UTF8 (row.suffix)));
    }

    // Azimuth turns a full circle with 0 at the top; reversed so that positive (left of the
    // listener) turns anticlockwise, as on the map. Elevation sweeps the left half circle.
    auto& azimuth = knobPanel.getAzimuthKnob();
    azimuth.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Start and end are one full turn apart. The false flag lets a drag carry on past the ends and
    // wrap round instead of stopping there.
    azimuth.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuth.setReversed (true);

    getKnob (1).setRotaryParameters (juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);
}

// Stops the animation first so that no tick runs during teardown. It then detaches the shared look
// and feel from the knobs and from the drawer before the lookAndFeel member releases it.
GlobalTapDrawerComponent::~GlobalTapDrawerComponent()
{
    stopTimer();
    for (int tap = 0; tap < numTaps; ++tap)
        getKnob (tap).setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void GlobalTapDrawerComponent::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& name,
                                          double minimum, double maximum, double step, int tap)
{
    styleRotaryKnob (knob, lookAndFeel.get());

    // Rounded to the step's decimals; "-0.0" reads as "0.0".
    knob.textFromValueFunction = [&knob] (double value) {
        const auto places = knob.getNumDecimalPlacesToDisplay();
        auto text = places > 0 ? juce::String (value, places) : juce::String (juce::roundToInt (value));
        // For example, -0.04 shown with one decimal gives "-0.0", which parses as zero, so the
        // sign is dropped to show "0.0"; "-0.1" keeps its sign.
        if (text.startsWithChar ('-') && text.getDoubleValue() == 0.0)
            text = text.substring (1);
        return text;
    };
    knob.setRange (minimum, maximum, step);
    knob.setValue (0.0, juce::dontSendNotification);
    knob.updateText();

    knob.setColour (juce::Slider::thumbColourId, Colours_CRV::accentGlobal);
    // A double-click, or a click with Alt held, sets the knob back to 0. That change goes through
    // onValueChange and is reported as an ordinary delta.
    knob.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    knobPanel.addAndMakeVisible (knob);
    // Value changes and drag start and end are all tagged with tap, so the owner knows which
    // offset is moving.
    knob.onValueChange = [this, tap] { knobValueChanged (tap); };
    knob.onDragStart = [this, tap] {
        if (onDragStart != nullptr)
            onDragStart (tap);
    };
    knob.onDragEnd = [this, tap] {
        if (onDragEnd != nullptr)
            onDragEnd (tap);
    };

    // The starting value (0) becomes the base of the first reported delta.
    lastValues[(size_t) tap] = (float) knob.getValue();

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Colours_CRV::accentGlobal);
    label.setFont (makeFont (lookAndFeel->getMonoMedium(), 9.0f));
    knobPanel.addAndMakeVisible (label);
}

// Reports the change since the last reported or set value, not the absolute value, so the owner
// can add it to each object's own setting. While updating is set, it returns before the base
// moves.
void GlobalTapDrawerComponent::knobValueChanged (int tap)
{
    if (updating)
        return;

    const auto value = (float) getKnob (tap).getValue();
    auto delta = value - lastValues[(size_t) tap];

    // Azimuth is circular: 170 -> -170 is a step of +20, not -340.
    if (tap == 0)
    {
        if (delta > 180.0f)
            delta -= 360.0f;
        if (delta < -180.0f)
            delta += 360.0f;
    }

    // The base moves on even when the delta is too small to report, so tiny steps are dropped
    // rather than added into a later one.
    lastValues[(size_t) tap] = value;

    // Zero changes are not reported, and nothing happens when no owner has set the callback.
    if (std::abs (delta) > 1.0e-6f && onValueDelta != nullptr)
        onValueDelta (tap, delta);
}

// The value is read back after setValue, so the base holds what the slider actually kept after
// clamping and snapping to its step. For example, 0.123 on DIST is stored as 0.12.
void GlobalTapDrawerComponent::setKnobValue (int tap, double value)
{
    auto& knob = getKnob (tap);
    knob.setValue (value, juce::dontSendNotification);
    lastValues[(size_t) tap] = (float) knob.getValue();
}

// Also stops a running animation, so that a later tick cannot pull currentWidth back towards an
// old target.
void GlobalTapDrawerComponent::setOpenImmediately (bool shouldBeOpen)
{
    stopTimer();
    open = shouldBeOpen;
    currentWidth = targetWidth = shouldBeOpen ? openWidth : closedWidth;
    repaint();
}

bool GlobalTapDrawerComponent::isOverHandle (juce::Point<float> position) const
{
    // The handle is the rightmost handleWidth pixels. When the drawer is narrower than that, the
    // whole drawer counts as handle.
    return position.x >= (float) juce::jmax (getWidth() - handleWidth, 0);
}

void GlobalTapDrawerComponent::setHandleHover (bool shouldHover)
{
    // Repaints only on a real change, since mouseMove calls this on every movement.
    if (handleHover != shouldHover)
    {
        handleHover = shouldHover;
        repaint();
    }
}

void GlobalTapDrawerComponent::mouseMove (const juce::MouseEvent& e)
{
    setHandleHover (isOverHandle (e.position));
}

void GlobalTapDrawerComponent::mouseEnter (const juce::MouseEvent& e)
{
    setHandleHover (isOverHandle (e.position));
}

void GlobalTapDrawerComponent::mouseExit (const juce::MouseEvent&)
{
    setHandleHover (false);
}

void GlobalTapDrawerComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clicks outside the handle strip do nothing here.
    if (! isOverHandle (e.position))
        return;

    // A click during the animation simply retargets; the width continues from where it is.
    open = ! open;
    targetWidth = open ? openWidth : closedWidth;
    // startTimer on a running timer restarts it, so repeated clicks never run two animations at
    // once.
    startTimer (animationIntervalMs);
}

void GlobalTapDrawerComponent::timerCallback()
{
    const auto diff = targetWidth - currentWidth;

    // Within one pixel of the target the width snaps to it and the timer stops. From 64 px away,
    // for example, the steps are 16, 12, 9, 7, 5, 4, 3, 2, 2, 1, 1, 1, followed by the snap.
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

    // The owner resizes the drawer here on each tick, and the resulting resized call slides the
    // panel.
    if (onOpenChanged != nullptr)
        onOpenChanged();
}

void GlobalTapDrawerComponent::resized()
{
    const auto width = getWidth();
    // The panel's left edge sits openWidth in from the right edge, so the panel slides out with
    // the drawer. Below 17 px wide it is moved fully off to the left.
    knobPanel.setBounds (width < 17 ? -panelWidth : width - openWidth, 0, panelWidth, getHeight());
}

void GlobalTapDrawerComponent::paint (juce::Graphics& g)
{
    // The strip starts at x = 0 when the drawer is narrower than the handle.
    const auto stripX = (float) juce::jmax (getWidth() - handleWidth, 0);
    const auto height = (float) getHeight();

    g.setColour (handleStripFill);
    g.fillRect (stripX, 0.0f, (float) handleWidth, height);
    g.setColour (Colours_CRV::borderDim);
    g.fillRect (stripX, 0.0f, 1.0f, height);

    const auto cx = stripX + (float) handleWidth * 0.5f;
    const auto cy = height * 0.5f;
    const auto colour = handleHover ? Colours_CRV::accentGlobal : Colours_CRV::accentGlobalDim;
    g.setColour (colour);

    {
        juce::Graphics::ScopedSaveState rotated (g);
        // Rotates a quarter turn anticlockwise about the strip centre so the caption reads from
        // bottom to top. The saved state undoes the rotation before the arrows are drawn.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        g.setFont (makeFont (lookAndFeel->getSansBold(), 12.5f));
        g.drawText ("GLOBAL", juce::Rectangle<float> (cx - 32.0f, cy - 6.0f, 64.0f, 12.0f),
                    juce::Justification::centred, false);
    }

    // Arrows above and below the word: pointing left (close) when open, right when closed.
    const auto tip = open ? -2.5f : 2.5f;
    const auto base = -tip;
    juce::Path arrows;
    // Each triangle is 5.5 px tall, centred 30 px above or below the strip centre. Its tip lies
    // 2.5 px to one side of the strip's centre line and its base 2.5 px to the other.
    arrows.addTriangle (cx + base, cy - 32.75f, cx + base, cy - 27.25f, cx + tip, cy - 30.0f);
    arrows.addTriangle (cx + base, cy + 27.25f, cx + base, cy + 32.75f, cx + tip, cy + 30.0f);
    g.fillPath (arrows);
}
