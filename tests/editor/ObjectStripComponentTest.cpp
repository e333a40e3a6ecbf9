/*
 * Tests for the per-object editing strip: rebinding its controls to the selected object,
 * recolouring, the input-channel cycle button, the direction arrows, the trajectory combo, greying
 * a disabled object, the column layout, undo steps and host notices. StripFixture builds a real
 * processor and gives the strip a clock that tests advance by hand, so drag durations are exact.
 * It selects object 0 and captures an initial undo snapshot, so every history starts with one
 * named entry. set and get reach parameters through the processor's tree in real units.
 */
#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "HostNoticeCounter.h"
#include "editor/CRVLookAndFeel.h"
#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "editor/IndicatorToggle.h"
#include "editor/ObjectColours.h"
#include "editor/ObjectStripComponent.h"
#include "plugin/PluginProcessor.h"
#include "state/PluginUndoManager.h"
#include "vocabulary/ParameterIds.h"

#include <cmath>
#include <vector>

using ComponentTestUtils::mouseEventAt;

namespace
{
constexpr int stripWidth = 556;
constexpr int stripHeight = 120;

// A strip laid out as the editor lays it out, with a hand-driven drag clock and the
// editor's first undo snapshot.
struct StripFixture
{
    StripFixture()
    {
        // The strip reads time from nowMs, so tests decide how long a knob is held by adding to it
        // between press and release.
        strip.setClock ([this] { return nowMs; });
        strip.setBounds (0, 0, stripWidth, stripHeight);
        strip.selectObject (0);
        // The initial snapshot is index 0 in undoNames, so tests count new steps from one.
        processor.getSessionController().captureUndoState ("Initial State");
    }

    static juce::String id (int object, const char* name) { return ParamIDs::objectParam (object, name); }

    void set (int object, const char* name, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id (object, name));
        // The real value is converted to the normalised range before the host is notified, so
        // listeners see an ordinary parameter change.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (int object, const char* name)
    {
        // The raw parameter value is already in real units, so it compares directly with set's
        // inputs.
        return processor.getParameterTree().getRawParameterValue (id (object, name))->load();
    }

    std::vector<juce::String> undoNames() const
    {
        std::vector<juce::String> names;
        const auto& history = processor.getSessionController().getUndoManager();
        for (int i = 0; i < history.getNumSnapshots(); ++i)
            names.push_back (history.getSnapshot (i)[PluginUndoManager::transactionNameKey].toString());
        return names;
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        ComponentTestUtils::dispatchPendingMessages();
    }

    void pressAndRelease (juce::Slider& knob, double heldMs)
    {
        // Presses and releases at the knob's centre with the clock advanced by heldMs; the value
        // is never changed.
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (mouseEventAt (knob, centre));
        nowMs += heldMs;
        knob.mouseUp (mouseEventAt (knob, centre));
    }

    void turnWhileHeld (juce::Slider& knob, double value, double heldMs)
    {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (mouseEventAt (knob, centre));
        // turnWhileHeld also moves the value between press and release, as a real drag would.
        knob.setValue (value, juce::sendNotificationSync);
        nowMs += heldMs;
        knob.mouseUp (mouseEventAt (knob, centre));
    }

    CorvaneProcessor processor;
    ObjectStripComponent strip { processor.getEditorContext() };
    double nowMs = 1000.0;
};

// Pixels drawn (alpha above 0) inside an area of a transparent-background render.
int inkedPixels (juce::Component& component, juce::Rectangle<int> area)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

juce::Rectangle<int> captionAbove (juce::Rectangle<int> control)
{
    // The caption band is 12 px high and ends 2 px above the control.
    return { control.getX(), control.getY() - 14, control.getWidth(), 12 };
}
} // namespace

TEST (ObjectStrip, SelectingAnObjectRebindsEveryControlAndRecoloursTheStrip)
{
    StripFixture f;
    constexpr int object = 4;
    f.set (object, ParamIDs::enabled, 1.0f);
    f.set (object, ParamIDs::azimuth, 33.0f);
    f.set (object, ParamIDs::elevation, 12.0f);
    f.set (object, ParamIDs::distance, 0.8f);
    f.set (object, ParamIDs::pitchShift, -5.0f);
    f.set (object, ParamIDs::dopplerAmount, 0.4f);
    f.set (object, ParamIDs::trajectorySpeed, 1.5f);
    f.set (object, ParamIDs::trajectoryShape, 3.0f);
    f.set (object, ParamIDs::trajectoryDirection, 1.0f);
    f.set (object, ParamIDs::inputChannel, 1.0f);

    // Every parameter is set before selection, so the check shows that selectObject reads the new
    // object's values into the controls.
    f.strip.selectObject (object);
    auto& s = f.strip;
    EXPECT_EQ (s.getSelectedObject(), object);

    EXPECT_TRUE (s.getOnToggle().getToggleState());
    EXPECT_NEAR (s.getAzimuthKnob().getValue(), 33.0, 1e-4);
    EXPECT_NEAR (s.getElevationKnob().getValue(), 12.0, 1e-4);
    EXPECT_NEAR (s.getDistanceKnob().getValue(), 0.8, 1e-4);
    EXPECT_NEAR (s.getPitchKnob().getValue(), -5.0, 1e-4);
    EXPECT_NEAR (s.getDopplerKnob().getValue(), 0.4, 1e-4);
    EXPECT_NEAR (s.getSpeedKnob().getValue(), 1.5, 1e-4);
    // Shape 3 shows as "Cross", direction 1 lights the reverse arrow, and input channel 1 shows
    // "L" in the left-channel accent.
    EXPECT_EQ (s.getTrajectoryCombo().getText(), "Cross");
    EXPECT_TRUE (s.getReverseButton().getToggleState());
    EXPECT_FALSE (s.getForwardButton().getToggleState());
    EXPECT_EQ (s.getInputChannelButton().getButtonText(), "L");
    EXPECT_EQ (s.getInputChannelButton().getAccent(), Colours_CRV::accentChannelL);

    const juce::Colour objectFive (0xff3cdda7);
    EXPECT_EQ (s.getObjectColour(), objectFive);
    EXPECT_EQ (s.getOnToggle().getAccent(), objectFive);
    for (int k = 0; k < ObjectStripComponent::numKnobs; ++k)
        EXPECT_EQ (s.getKnob (k).findColour (juce::Slider::thumbColourId), objectFive) << "knob " << k;
    EXPECT_EQ (s.getTrajectoryCombo().findColour (juce::ComboBox::textColourId), objectFive);
    EXPECT_EQ (s.getForwardButton().getAccent(), objectFive);
    EXPECT_EQ (s.getReverseButton().getAccent(), objectFive);

    // Edits now reach object 5 only, and its host changes reach the controls.
    s.getAzimuthKnob().setValue (-20.0, juce::sendNotificationSync);
    EXPECT_NEAR (f.get (object, ParamIDs::azimuth), -20.0f, 1e-4f);
    // Object 0's azimuth still reads −45, so the edit reached only the selected object.
    EXPECT_NEAR (f.get (0, ParamIDs::azimuth), -45.0f, 1e-4f);
    f.set (object, ParamIDs::distance, 0.25f);
    EXPECT_NEAR (s.getDistanceKnob().getValue(), 0.25, 1e-4);
    f.set (0, ParamIDs::distance, 0.9f);
    // A change on object 0 leaves the distance knob at 0.25, because the strip listens to object 4
    // only.
    EXPECT_NEAR (s.getDistanceKnob().getValue(), 0.25, 1e-4);
}

TEST (ObjectStrip, SelectionIsClampedAndLeftChannelAccentFollowsTheObject)
{
    StripFixture f;
    // Out-of-range indices clamp: 40 becomes 11 and −3 becomes 0.
    f.strip.selectObject (40);
    EXPECT_EQ (f.strip.getSelectedObject(), 11);
    EXPECT_EQ (f.strip.getObjectColour(), juce::Colour (0xffe963a6));
    EXPECT_EQ (f.strip.getInputChannelButton().getButtonText(), "L+R");
    // In L+R mode the channel button uses the selected object's colour, so its accent changes with
    // the selection.
    EXPECT_EQ (f.strip.getInputChannelButton().getAccent(), juce::Colour (0xffe963a6));

    f.strip.selectObject (-3);
    EXPECT_EQ (f.strip.getSelectedObject(), 0);
    EXPECT_EQ (f.strip.getInputChannelButton().getAccent(), juce::Colour (0xffed5e5e));
}

TEST (ObjectStrip, InputChannelButtonCyclesAndRecordsEachStep)
{
    StripFixture f;
    auto& button = f.strip.getInputChannelButton();
    ASSERT_EQ (button.getButtonText(), "L+R");

    struct Step
    {
        const char* text;
        float value;
        juce::Colour accent;
    };
    const Step steps[] = { { "L", 1.0f, Colours_CRV::accentChannelL },
                           { "R", 2.0f, Colours_CRV::accentChannelR },
                           { "L+R", 0.0f, ObjectColours::forObject (0) } };
    // Clicks cycle L+R (0) to L (1) to R (2) and back to L+R. The button never stays toggled on,
    // and each click records one named undo step.
    for (const auto& step : steps)
    {
        f.click (button);
        EXPECT_EQ (button.getButtonText(), step.text);
        EXPECT_EQ (f.get (0, ParamIDs::inputChannel), step.value);
        EXPECT_EQ (button.getAccent(), step.accent);
        EXPECT_FALSE (button.getToggleState());
    }

    EXPECT_EQ (f.undoNames(),
               (std::vector<juce::String> { "Initial State", "Change Input Channel", "Change Input Channel",
                                            "Change Input Channel" }));
}

TEST (ObjectStrip, HostDirectionChangeLightsTheArrowWithoutAnUndoStep)
{
    StripFixture f;
    auto& forward = f.strip.getForwardButton();
    auto& reverse = f.strip.getReverseButton();
    EXPECT_TRUE (forward.getToggleState());
    EXPECT_FALSE (reverse.getToggleState());

    f.set (0, ParamIDs::trajectoryDirection, 1.0f);
    // Combo ids are the direction value plus one, so direction 1 selects id 2.
    EXPECT_EQ (f.strip.getDirectionCombo().getSelectedId(), 2);
    EXPECT_FALSE (forward.getToggleState());
    EXPECT_TRUE (reverse.getToggleState());

    f.set (0, ParamIDs::trajectoryDirection, 0.0f);
    EXPECT_TRUE (forward.getToggleState());
    EXPECT_FALSE (reverse.getToggleState());
    // Host changes update the arrows but add no undo step beyond the initial one.
    EXPECT_EQ (f.undoNames().size(), 1u);
}

TEST (ObjectStrip, ArrowClicksWriteTheDirectionAsUndoSteps)
{
    StripFixture f;
    f.click (f.strip.getReverseButton());
    EXPECT_EQ (f.get (0, ParamIDs::trajectoryDirection), 1.0f);
    EXPECT_TRUE (f.strip.getReverseButton().getToggleState());
    EXPECT_FALSE (f.strip.getForwardButton().getToggleState());

    // Clicking the lit arrow again keeps it lit.
    f.click (f.strip.getReverseButton());
    // The repeated click still writes the value, so it adds an undo step: initial, reverse,
    // reverse, forward makes four.
    EXPECT_TRUE (f.strip.getReverseButton().getToggleState());

    f.click (f.strip.getForwardButton());
    EXPECT_EQ (f.get (0, ParamIDs::trajectoryDirection), 0.0f);
    EXPECT_TRUE (f.strip.getForwardButton().getToggleState());
    EXPECT_FALSE (f.strip.getReverseButton().getToggleState());
    EXPECT_EQ (f.undoNames().back(), "Change Trajectory Direction");
    EXPECT_EQ (f.undoNames().size(), 4u);
}

TEST (ObjectStrip, TrajectoryChoiceWritesTheShapeAndShowsTheArrows)
{
    StripFixture f;
    auto& combo = f.strip.getTrajectoryCombo();
    // Arrow visibility is refreshed only by updateTrajectoryControls, so each check follows an
    // explicit call.
    f.strip.updateTrajectoryControls();
    EXPECT_FALSE (f.strip.getForwardButton().isVisible());
    EXPECT_FALSE (f.strip.getReverseButton().isVisible());

    // Combo ids are the shape value plus one: id 11 writes shape 10.
    combo.setSelectedId (11, juce::sendNotificationSync); // "Random"
    EXPECT_EQ (combo.getText(), "Random");
    EXPECT_EQ (f.get (0, ParamIDs::trajectoryShape), 10.0f);
    EXPECT_EQ (f.undoNames().back(), "Change Trajectory Shape");
    f.strip.updateTrajectoryControls();
    EXPECT_TRUE (f.strip.getForwardButton().isVisible());
    EXPECT_TRUE (f.strip.getReverseButton().isVisible());
    // The arrows' caption is drawn only while the arrows are visible.
    EXPECT_GT (inkedPixels (f.strip, captionAbove (f.strip.getReverseButton().getBounds())), 0);

    combo.setSelectedId (1, juce::sendNotificationSync); // "None"
    EXPECT_EQ (f.get (0, ParamIDs::trajectoryShape), 0.0f);
    f.strip.updateTrajectoryControls();
    EXPECT_FALSE (f.strip.getForwardButton().isVisible());
    EXPECT_FALSE (f.strip.getReverseButton().isVisible());
    EXPECT_EQ (inkedPixels (f.strip, captionAbove (f.strip.getReverseButton().getBounds())), 0);

    // A host change of the shape reaches the combo on the next refresh, silently.
    const auto steps = f.undoNames().size();
    // Shape 13 shows as "Triangle" after the refresh, and no undo step is recorded.
    f.set (0, ParamIDs::trajectoryShape, 13.0f);
    f.strip.updateTrajectoryControls();
    EXPECT_EQ (combo.getText(), "Triangle");
    EXPECT_EQ (f.undoNames().size(), steps);
}

TEST (ObjectStrip, MonoInputHidesTheInputChannelButtonAndItsCaption)
{
    StripFixture f;
    f.set (0, ParamIDs::inputChannel, 2.0f);
    auto& button = f.strip.getInputChannelButton();
    const auto caption = captionAbove (button.getBounds());

    // Input format 1 shows the channel button and its caption; format 0 hides both.
    f.processor.getSession().setInputFormat (1);
    f.strip.updateInputChannelVisibility();
    EXPECT_TRUE (button.isVisible());
    EXPECT_GT (inkedPixels (f.strip, caption), 0);

    f.processor.getSession().setInputFormat (0);
    f.strip.updateInputChannelVisibility();
    EXPECT_FALSE (button.isVisible());
    EXPECT_EQ (inkedPixels (f.strip, caption), 0);
    // Hiding the button leaves the stored channel value of 2 untouched.
    EXPECT_EQ (f.get (0, ParamIDs::inputChannel), 2.0f);

    // A new selection keeps it hidden.
    f.strip.selectObject (3);
    EXPECT_FALSE (button.isVisible());
}

TEST (ObjectStrip, DisabledObjectGreysTheStripButLeavesOnActive)
{
    StripFixture f;
    auto& s = f.strip;
    std::vector<juce::Component*> controls { &s.getTrajectoryLabel(), &s.getTrajectoryCombo(), &s.getForwardButton(),
                                             &s.getReverseButton(), &s.getInputChannelButton() };
    for (int k = 0; k < ObjectStripComponent::numKnobs; ++k)
    {
        controls.push_back (&s.getKnob (k));
        controls.push_back (&s.getKnobLabel (k));
    }

    const auto expectState = [&] (bool enabled, float alpha) {
        for (auto* control : controls)
        {
            EXPECT_EQ (control->isEnabled(), enabled) << control->getName();
            EXPECT_NEAR (control->getAlpha(), alpha, 1.0f / 255.0f); // stored in 8 bits
        }
        EXPECT_TRUE (s.getOnToggle().isEnabled());
        EXPECT_FLOAT_EQ (s.getOnToggle().getAlpha(), 1.0f);
    };

    f.set (0, ParamIDs::enabled, 0.0f);
    EXPECT_FALSE (s.getOnToggle().getToggleState());
    // Greying is applied only by updateEnabledState, not by the parameter change itself.
    s.updateEnabledState();
    expectState (false, 0.3f);

    // "ON" switches it back on from the greyed strip.
    f.click (s.getOnToggle());
    EXPECT_EQ (f.get (0, ParamIDs::enabled), 1.0f);
    s.updateEnabledState();
    expectState (true, 1.0f);
}

TEST (ObjectStrip, LayoutFollowsTheColumnFormulas)
{
    StripFixture f;
    auto& s = f.strip;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;

    // S is the ON toggle's width, which sets the first column.
    const auto S = IndicatorToggle::getPreferredWidth (lookAndFeel->getMonoMedium(), "ON");
    const auto comboWidth =
        (int) std::ceil (lookAndFeel->getComboBoxFont (s.getTrajectoryCombo()).getStringWidthFloat ("Figure-8"));
    const auto captionWidth =
        (int) std::ceil (makeFont (lookAndFeel->getMonoMedium(), 10.0f, 0.12f).getStringWidthFloat ("TRAJECTORY"));
    // The trajectory column is wide enough for "Figure-8" in the combo font plus 24 px, or for the
    // caption plus 6 px, whichever is larger.
    const auto Rw = std::max (comboWidth + 24, captionWidth + 6);
    EXPECT_EQ (s.getTrajectoryColumnWidth(), Rw);
    const auto V = 506 - S - Rw;
    const auto W = V / 6;
    // V is the space shared by the six knob columns: each gets W and the remainder r adds 1 px to
    // early columns. The fifth column gets its extra pixel only when r is 5. For example, V = 301
    // gives W = 50 and r = 1, so only azimuth is 51 px.
    const auto r = V % 6;

    EXPECT_EQ (s.getOnToggle().getBounds(), juce::Rectangle<int> (8, 38, S, 18));
    // The channel button is at least 34 px wide even if the ON toggle is narrower.
    EXPECT_EQ (s.getInputChannelButton().getBounds(), juce::Rectangle<int> (8, 76, std::max (S, 34), 18));

    struct Column
    {
        int x, width;
    };
    const auto az = S + 18;
    const auto el = az + W + (r > 0 ? 1 : 0);
    const auto dist = el + W + (r > 1 ? 1 : 0);
    // Pitch and the trajectory column each start 10 px later, leaving gaps between the groups of
    // knobs.
    const auto pitch = dist + W + (r > 2 ? 1 : 0) + 10;
    const auto doppler = pitch + W + (r > 3 ? 1 : 0);
    const auto Z = doppler + W + (r == 5 ? 1 : 0) + 10;
    // SPEED is right-aligned to x 548, 8 px from the strip's edge, and never narrower than 50 px.
    const auto speedWidth = std::max (W, 50);
    const Column columns[] = { { az, W + (r > 0 ? 1 : 0) },       { el, W + (r > 1 ? 1 : 0) },
                               { dist, W + (r > 2 ? 1 : 0) },     { pitch, W + (r > 3 ? 1 : 0) },
                               { doppler, W + (r == 5 ? 1 : 0) }, { 548 - speedWidth, speedWidth } };
    const char* const captions[] = { "AZIMUTH", "ELEVATION", "DISTANCE", "PITCH", "DOPPLER", "SPEED" };

    for (int k = 0; k < ObjectStripComponent::numKnobs; ++k)
    {
        const auto [x, w] = columns[k];
        EXPECT_EQ (s.getKnobLabel (k).getText(), captions[k]);
        EXPECT_EQ (s.getKnobLabel (k).getBounds(), juce::Rectangle<int> (x, 38, w, 12)) << captions[k];
        // Each 46 px knob is centred in its column: with W = 50 it sits 2 px in.
        EXPECT_EQ (s.getKnob (k).getBounds(), juce::Rectangle<int> (x + (w - 46) / 2, 50, 46, 58)) << captions[k];
    }

    EXPECT_EQ (s.getTrajectoryLabel().getBounds(), juce::Rectangle<int> (Z, 38, Rw, 12));
    EXPECT_EQ (s.getTrajectoryCombo().getBounds(), juce::Rectangle<int> (Z, 52, Rw, 20));
    // The two arrows split the column around a 2 px gap; with an odd width, the last pixel is left
    // empty.
    const auto half = (Rw - 2) / 2;
    EXPECT_EQ (s.getReverseButton().getBounds(), juce::Rectangle<int> (Z, 90, half, 18));
    EXPECT_EQ (s.getForwardButton().getBounds(), juce::Rectangle<int> (Z + half + 2, 90, half, 18));

    // The trajectory column ends before the SPEED column begins, and everything fits the strip.
    EXPECT_LE (Z + Rw, 548 - speedWidth);
    for (auto* child : s.getChildren())
    {
        if (child->isVisible())
        {
            EXPECT_TRUE (s.getLocalBounds().contains (child->getBounds())) << child->getName();
        }
    }
}

TEST (ObjectStrip, KnobRotaryRanges)
{
    StripFixture f;
    const auto pi = juce::MathConstants<float>::pi;
    const auto azimuth = f.strip.getAzimuthKnob().getRotaryParameters();
    EXPECT_FLOAT_EQ (azimuth.startAngleRadians, pi);
    EXPECT_FLOAT_EQ (azimuth.endAngleRadians, 3.0f * pi);
    EXPECT_FALSE (azimuth.stopAtEnd);
    EXPECT_TRUE (f.strip.getAzimuthKnob().isReversed());
    EXPECT_EQ (f.strip.getAzimuthKnob().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    const auto elevation = f.strip.getElevationKnob().getRotaryParameters();
    EXPECT_FLOAT_EQ (elevation.startAngleRadians, pi);
    EXPECT_FLOAT_EQ (elevation.endAngleRadians, 2.0f * pi);
    EXPECT_TRUE (elevation.stopAtEnd);

    // From index 1 on, every knob drags only vertically; azimuth alone also takes horizontal
    // drags.
    for (int k = 1; k < ObjectStripComponent::numKnobs; ++k)
        EXPECT_EQ (f.strip.getKnob (k).getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST (ObjectStrip, OnlyKnobDragsLongerThanTwentyMillisecondsAreUndoSteps)
{
    struct Case
    {
        double heldMs;
        size_t newSteps;
    };
    // A hold must last longer than 20 ms: 25 ms records a step, and exactly 20 ms does not. A hold
    // without moving still counts.
    const Case cases[] = { { 25.0, 1 }, { 20.0, 0 }, { 5.0, 0 } };

    for (const auto& c : cases)
    {
        for (int k = 0; k < ObjectStripComponent::numKnobs; ++k)
        {
            // A fresh fixture per knob and case keeps the history at one entry before each press.
            StripFixture f;
            f.pressAndRelease (f.strip.getKnob (k), c.heldMs);
            const auto names = f.undoNames();
            ASSERT_EQ (names.size(), 1 + c.newSteps) << "knob " << k << ", " << c.heldMs << " ms";
            if (c.newSteps == 1)
            {
                EXPECT_EQ (names.back(), "Adjust perObject");
            }
        }
    }
}

TEST (ObjectStrip, UserEditsTellTheHostUnlessAStateIsBeingApplied)
{
    StripFixture f;
    HostNoticeCounter host (f.processor);
    // The processor's timer passes the session's request on to the host.
    const auto noticesAfterTick = [&] {
        // Notices reach the counter only when the processor's timer runs, so each count follows a
        // manual tick.
        f.processor.timerCallback();
        return host.notices;
    };

    f.click (f.strip.getInputChannelButton());
    EXPECT_EQ (noticesAfterTick(), 1);
    // A knob held without moving changes nothing; one turned while held does.
    f.pressAndRelease (f.strip.getPitchKnob(), 40.0);
    // The 40 ms hold without movement records an undo step but tells the host nothing.
    EXPECT_EQ (noticesAfterTick(), 1);
    f.turnWhileHeld (f.strip.getPitchKnob(), 5.0, 40.0);
    EXPECT_EQ (noticesAfterTick(), 2);
    f.strip.getTrajectoryCombo().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (noticesAfterTick(), 3);

    // Edits made while a host state is applied are part of that state, not user edits.
    {
        // While this object lives, the session is applying a state, so the click inside counts as
        // part of that state.
        const SessionModel::ScopedStateApplication restoring (f.processor.getSession());
        f.click (f.strip.getInputChannelButton());
    }
    EXPECT_EQ (noticesAfterTick(), 3);
    // Five steps are initial, channel click, still hold, turned hold and combo; the click made
    // while the state was applied added none.
    EXPECT_EQ (f.undoNames().size(), 5u);
}

TEST (ObjectStrip, WritesSnapshot)
{
    // The editor paints the strip's panel; the strip itself draws only its controls and captions.
    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (Colours_CRV::bgPanel);
            g.setColour (Colours_CRV::borderDim);
            // The line is drawn at y 0.5, so the 1 px border fills the top pixel row exactly.
            g.drawLine (0.0f, 0.5f, (float) getWidth(), 0.5f, 1.0f);
        }
    };

    StripFixture f;
    f.set (4, ParamIDs::enabled, 1.0f);
    f.set (4, ParamIDs::azimuth, 60.0f);
    f.set (4, ParamIDs::elevation, 30.0f);
    f.set (4, ParamIDs::pitchShift, 7.0f);
    f.set (4, ParamIDs::dopplerAmount, 0.5f);
    f.set (4, ParamIDs::trajectoryShape, 4.0f);
    f.set (4, ParamIDs::trajectoryDirection, 1.0f);
    f.set (4, ParamIDs::inputChannel, 1.0f);
    // The parameters are set before selection and the three refreshes are run, so the image shows
    // a fully bound, visible strip.
    f.strip.selectObject (4);
    f.strip.updateInputChannelVisibility();
    f.strip.updateTrajectoryControls();
    f.strip.updateEnabledState();

    Panel panel;
    panel.setSize (stripWidth, stripHeight);
    panel.addAndMakeVisible (f.strip);
    EXPECT_GT (ComponentTestUtils::writeSnapshot (panel, "object-strip.png").getSize(), 1000);

    f.set (4, ParamIDs::enabled, 0.0f);
    f.strip.updateEnabledState();
    EXPECT_GT (ComponentTestUtils::writeSnapshot (panel, "object-strip-disabled.png").getSize(), 1000);
    // The strip belongs to the fixture, so it is detached from the local panel before either goes
    // out of scope.
    panel.removeChildComponent (&f.strip);
}
