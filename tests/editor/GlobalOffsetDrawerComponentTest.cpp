/*
 * Tests for a side drawer that animates between a closed and an open width and holds six offset
 * knobs. The knobs report each user change as a delta from the last known value. DrawerFixture
 * wires the drawer the way its owner would: on every open-state or animation step it records the
 * current width and resizes the drawer to it. It also logs deltas and drag start and end events.
 * The 16 ms animation timer is driven by calling timerCallback directly, so the sequence of widths
 * is deterministic.
 */
#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "editor/Colours_CRV.h"
#include "editor/GlobalOffsetDrawerComponent.h"

#include <utility>
#include <vector>

using ComponentTestUtils::mouseEventAt;

namespace
{
// A height of 520 gives six knob rows of (520 − 10) / 6 = 85 px.
constexpr int drawerHeight = 520;

// A drawer sized the way the editor does it: on every animation step it takes the new width.
struct DrawerFixture
{
    DrawerFixture()
    {
        drawer.setBounds (0, 0, GlobalOffsetDrawerComponent::closedWidth, drawerHeight);
        // The drawer only reports its width; the listener must resize it. The handle click and the
        // panel position both follow getWidth.
        drawer.onOpenChanged = [this] {
            widths.push_back (drawer.getCurrentWidth());
            drawer.setSize (drawer.getCurrentWidth(), drawerHeight);
        };
        drawer.onValueDelta = [this] (int offset, float delta) { deltas.emplace_back (offset, delta); };
        drawer.onDragStart = [this] (int offset) { drags.emplace_back ("start", offset); };
        drawer.onDragEnd = [this] (int offset) { drags.emplace_back ("end", offset); };
    }

    // The handle strip lies along the right edge, so the click lands 4 px inside the current
    // width.
    void clickHandle() { drawer.mouseDown (mouseEventAt (drawer, { (float) drawer.getWidth() - 4.0f, 200.0f })); }

    void runAnimation()
    {
        // The 100-step cap stops the loop if the timer never stops itself.
        for (int i = 0; i < 100 && drawer.isTimerRunning(); ++i)
            drawer.timerCallback();
    }

    // The notification is synchronous, so the knob's listener has reported its delta before this
    // returns.
    void turn (int offset, double value) { drawer.getKnob (offset).setValue (value, juce::sendNotificationSync); }

    GlobalOffsetDrawerComponent drawer;
    std::vector<int> widths;
    std::vector<std::pair<int, float>> deltas;
    std::vector<std::pair<std::string, int>> drags;
};

// The widths fit a step of the remaining gap divided by four and rounded up. Opening from 14 to
// 78: 64 / 4 gives 30, then 48 / 4 gives 42. Near the end, 3 / 4 rounds up to a 1 px step. Closing
// mirrors this from 78 down to 14.
const std::vector<int> openingWidths { 30, 42, 51, 58, 63, 67, 70, 72, 74, 75, 76, 77, 78 };
const std::vector<int> closingWidths { 62, 50, 41, 34, 29, 25, 22, 20, 18, 17, 16, 15, 14 };
} // namespace

TEST (GlobalOffsetDrawer, OpensAndClosesInEasedSteps)
{
    DrawerFixture f;
    EXPECT_FALSE (f.drawer.isOpen());
    // The closed width is 14 px.
    EXPECT_EQ (f.drawer.getCurrentWidth(), 14);

    f.clickHandle();
    EXPECT_TRUE (f.drawer.isOpen());
    EXPECT_TRUE (f.drawer.isTimerRunning());
    // A 16 ms interval gives about 62 animation steps a second.
    EXPECT_EQ (f.drawer.getTimerInterval(), 16);
    f.runAnimation();
    EXPECT_EQ (f.widths, openingWidths);
    EXPECT_FALSE (f.drawer.isTimerRunning());

    f.widths.clear();
    f.clickHandle();
    EXPECT_FALSE (f.drawer.isOpen());
    f.runAnimation();
    EXPECT_EQ (f.widths, closingWidths);
    EXPECT_EQ (f.drawer.getCurrentWidth(), 14);
    EXPECT_FALSE (f.drawer.isTimerRunning());
}

// After three opening steps the width is 51. Closing from there, the gap of 37 gives a step of
// 9.25, which rounds up to 10, so the sequence restarts at 41 rather than replaying the full
// closing list.
TEST (GlobalOffsetDrawer, ClickDuringAnimationRetargetsFromTheCurrentWidth)
{
    DrawerFixture f;
    f.clickHandle();
    for (int i = 0; i < 3; ++i)
        f.drawer.timerCallback();
    // ASSERT stops the test if the opening steps differ, since the expected closing widths depend
    // on starting at 51.
    ASSERT_EQ (f.drawer.getCurrentWidth(), 51);

    f.widths.clear();
    f.clickHandle();
    EXPECT_FALSE (f.drawer.isOpen());
    // The target switches at once to the closed width, before any timer step.
    EXPECT_EQ (f.drawer.getTargetWidth(), 14);
    f.runAnimation();

    EXPECT_EQ (f.widths, (std::vector<int> { 41, 34, 29, 25, 22, 20, 18, 17, 16, 15, 14 }));
}

TEST (GlobalOffsetDrawer, OnlyTheHandleStripReactsToTheMouse)
{
    DrawerFixture f;
    f.drawer.setOpenImmediately (true);
    // At width 78 the handle strip covers the last 16 px, from x 62. 62 and 70 hover but 40 does
    // not, and leaving the drawer clears the hover.
    f.drawer.setSize (78, drawerHeight);

    f.drawer.mouseMove (mouseEventAt (f.drawer, { 40.0f, 100.0f }));
    EXPECT_FALSE (f.drawer.isHandleHovered());
    f.drawer.mouseMove (mouseEventAt (f.drawer, { 62.0f, 100.0f }));
    EXPECT_TRUE (f.drawer.isHandleHovered());
    f.drawer.mouseExit (mouseEventAt (f.drawer, { 90.0f, 100.0f }));
    EXPECT_FALSE (f.drawer.isHandleHovered());
    f.drawer.mouseEnter (mouseEventAt (f.drawer, { 70.0f, 100.0f }));
    EXPECT_TRUE (f.drawer.isHandleHovered());

    // x 61 is just left of the strip, so the press neither closes the drawer nor starts the timer.
    f.drawer.mouseDown (mouseEventAt (f.drawer, { 61.0f, 100.0f }));
    EXPECT_TRUE (f.drawer.isOpen());
    EXPECT_FALSE (f.drawer.isTimerRunning());
}

TEST (GlobalOffsetDrawer, KnobPanelSlidesWithTheRightEdge)
{
    DrawerFixture f;
    const struct
    {
        int width, panelX;
    } cases[] = { { 78, 0 }, { 50, -28 }, { 17, -61 }, { 16, -62 }, { 14, -62 } };

    for (const auto& c : cases)
    {
        f.drawer.setSize (c.width, drawerHeight);
        EXPECT_EQ (f.drawer.getKnobPanel().getBounds(), juce::Rectangle<int> (c.panelX, 0, 62, drawerHeight))
            << c.width;
    }

    // Rows of (520 - 10) / 6 = 85 px, centred by (85 - 62) / 2 = 11; the lower three 10 px down.
    auto& panel = f.drawer.getKnobPanel();
    EXPECT_EQ (panel.getLabel (0).getBounds(), juce::Rectangle<int> (0, 11, 62, 12));
    EXPECT_EQ (panel.getKnob (0).getBounds(), juce::Rectangle<int> (0, 23, 62, 50));
    // Label 2 is at 2 × 85 + 11 = 181. Label 3 is shifted 10 px: 3 × 85 + 11 + 10 = 276. Knob 5
    // sits 12 px below its label: 5 × 85 + 11 + 10 + 12 = 458.
    EXPECT_EQ (panel.getLabel (2).getBounds(), juce::Rectangle<int> (0, 181, 62, 12));
    EXPECT_EQ (panel.getLabel (3).getBounds(), juce::Rectangle<int> (0, 276, 62, 12));
    EXPECT_EQ (panel.getKnob (5).getBounds(), juce::Rectangle<int> (0, 458, 62, 50));
}

TEST (GlobalOffsetDrawer, KnobsFollowTheOffsetTable)
{
    GlobalOffsetDrawerComponent drawer;
    const struct
    {
        int offset;
        const char* label;
        double minimum, maximum, step;
        double shownValue;
        // Expected display texts are UTF-8 byte strings, converted with CharPointer_UTF8 before
        // comparing.
        const char* text;
    } cases[] = {
        { 0, "AZIM", -180.0, 180.0, 0.1, -0.04, "0.0\xc2\xb0" },
        { 1, "ELEV", -90.0, 90.0, 0.1, 12.345, "12.3\xc2\xb0" },
        { 2, "DIST", -1.0, 1.0, 0.01, 0.5, "0.50" },
        { 3, "PITCH", -12.0, 12.0, 1.0, -0.4, "0 st" },
        { 4, "DOPPLER", -100.0, 100.0, 1.0, -35.0, "-35%" },
        { 5, "SPEED", -5.0, 5.0, 0.01, 1.234, "1.23 Hz" },
    };

    for (const auto& c : cases)
    {
        auto& knob = drawer.getKnob (c.offset);
        EXPECT_EQ (drawer.getKnobPanel().getLabel (c.offset).getText(), c.label);
        EXPECT_DOUBLE_EQ (knob.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), c.maximum);
        EXPECT_DOUBLE_EQ (knob.getInterval(), c.step);
        // Every offset starts at zero.
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.0);
        // The shown text rounds to the step's precision: 12.345 gives 12.3 and 1.234 gives 1.23.
        // −0.04 and −0.4 show as zero with no minus sign.
        EXPECT_EQ (knob.getTextFromValue (c.shownValue), juce::String (juce::CharPointer_UTF8 (c.text))) << c.label;
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_FALSE (knob.isScrollWheelEnabled());
    }

    auto& azimuth = drawer.getKnobPanel().getAzimuthKnob();
    EXPECT_TRUE (azimuth.isReversed());
    EXPECT_EQ (azimuth.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_FALSE (azimuth.getRotaryParameters().stopAtEnd);
    // The azimuth covers a full turn (π to 3π) with no stop at the end, so it can be spun round.
    EXPECT_FLOAT_EQ (azimuth.getRotaryParameters().endAngleRadians, 3.0f * juce::MathConstants<float>::pi);
    // Reversed: the start angle stands for +180 (left), the top for 0.
    EXPECT_NEAR (azimuth.proportionOfLengthToValue (0.0), 180.0, 1.0e-9);

    // The elevation covers half a turn, from π to 2π, and stops at both ends.
    const auto elevation = drawer.getKnob (1).getRotaryParameters();
    EXPECT_FLOAT_EQ (elevation.startAngleRadians, juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (elevation.endAngleRadians, juce::MathConstants<float>::twoPi);
    EXPECT_TRUE (elevation.stopAtEnd);
    EXPECT_EQ (drawer.getKnob (1).getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST (GlobalOffsetDrawer, ReportsKnobMovesAsDeltas)
{
    const struct
    {
        int offset;
        double from, to;
        float delta;
    } cases[] = {
        { 0, 170.0, -170.0, 20.0f }, // through the back, not -340
        { 0, -170.0, 170.0, -20.0f }, { 0, 10.0, -30.0, -40.0f },
        { 1, 80.0, -80.0, -160.0f }, // elevation does not wrap
        { 4, 20.0, 30.0, 10.0f },
    };

    for (const auto& c : cases)
    {
        DrawerFixture f;
        f.turn (c.offset, c.from);
        f.deltas.clear();
        f.turn (c.offset, c.to);

        // Each move raises exactly one delta, tagged with its offset index.
        ASSERT_EQ (f.deltas.size(), 1u) << c.offset << " " << c.from;
        EXPECT_EQ (f.deltas[0].first, c.offset);
        EXPECT_NEAR (f.deltas[0].second, c.delta, 1.0e-4f) << c.offset << " " << c.from << " -> " << c.to;
    }
}

TEST (GlobalOffsetDrawer, IgnoresTinyChangesAndProgrammaticMoves)
{
    DrawerFixture f;
    auto& distance = f.drawer.getKnob (2);
    // Removing the step lets the knob take values below the reporting threshold.
    distance.setRange (-1.0, 1.0, 0.0); // continuous, to reach below the reporting threshold

    f.turn (2, 5.0e-7);
    // 5e−7 is below the threshold, so nothing is reported.
    EXPECT_TRUE (f.deltas.empty());
    f.turn (2, 1.0e-5);
    ASSERT_EQ (f.deltas.size(), 1u);
    // The delta is measured from 5e−7, not 0: the unreported move still became the base.
    EXPECT_NEAR (f.deltas[0].second, 1.0e-5f - 5.0e-7f, 1.0e-9f);

    f.deltas.clear();
    // While updating is set, knob moves are programmatic and raise no deltas.
    f.drawer.setUpdating (true);
    f.turn (3, 7.0);
    f.turn (0, -90.0);
    f.drawer.setUpdating (false);
    EXPECT_TRUE (f.deltas.empty());
}

TEST (GlobalOffsetDrawer, SetKnobValueBecomesTheBaseOfTheNextDelta)
{
    DrawerFixture f;
    // setKnobValue moves the knob silently and makes 5 the base, so the next turn to 6 reports +1.
    f.drawer.setKnobValue (3, 5.0);
    EXPECT_TRUE (f.deltas.empty());
    EXPECT_FLOAT_EQ (f.drawer.getLastValue (3), 5.0f);

    f.turn (3, 6.0);
    ASSERT_EQ (f.deltas.size(), 1u);
    EXPECT_FLOAT_EQ (f.deltas[0].second, 1.0f);
}

TEST (GlobalOffsetDrawer, DoubleClickAndAltClickReturnToZero)
{
    for (const bool altClick : { false, true })
    {
        DrawerFixture f;
        f.drawer.setSize (78, drawerHeight);
        auto& knob = f.drawer.getKnob (4);
        // The knob is turned to 45 and the delta log cleared, so the reset's own delta, −45, is
        // the only one.
        f.turn (4, 45.0);
        f.deltas.clear();

        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        if (altClick)
        {
            // Alt-click needs both press and release with the modifier held.
            knob.mouseDown (mouseEventAt (knob, centre, juce::ModifierKeys::altModifier));
            knob.mouseUp (mouseEventAt (knob, centre, juce::ModifierKeys::altModifier));
        }
        else
        {
            knob.mouseDoubleClick (mouseEventAt (knob, centre, {}, 2));
        }

        EXPECT_DOUBLE_EQ (knob.getValue(), 0.0);
        ASSERT_EQ (f.deltas.size(), 1u);
        EXPECT_EQ (f.deltas[0], std::make_pair (4, -45.0f));
        // The reset is one gesture, so the owner records one undo step for it.
        ASSERT_GE (f.drags.size(), 2u);
        EXPECT_EQ (f.drags.front(), std::make_pair (std::string ("start"), 4));
        EXPECT_EQ (f.drags[1], std::make_pair (std::string ("end"), 4));
    }
}

TEST (GlobalOffsetDrawer, HandleArrowsPointTheWayTheDrawerWillMove)
{
    // Open: the arrows point left (towards closing); closed: right.
    for (const bool open : { true, false })
    {
        GlobalOffsetDrawerComponent drawer;
        drawer.setOpenImmediately (open);
        drawer.setSize (drawer.getCurrentWidth(), drawerHeight);
        const auto image = drawer.createComponentSnapshot (drawer.getLocalBounds());
        // cx is the centre of the 16 px handle strip: at the closed width of 14, max(−2, 0) + 8 =
        // 8.
        const auto cx = juce::jmax (drawer.getWidth() - 16, 0) + 8;
        const auto cy = drawerHeight / 2;

        // One pixel in from the flat side is inside the arrow; one pixel in from the tip is not.
        const auto flatSide = image.getPixelAt (open ? cx + 2 : cx - 3, cy - 32);
        const auto tipSide = image.getPixelAt (open ? cx - 3 : cx + 2, cy - 32);
        EXPECT_GT (flatSide.getBrightness(), tipSide.getBrightness() + 0.2f) << open;
    }
}

TEST (GlobalOffsetDrawer, WritesSnapshot)
{
    // The drawer is translucent; it is pictured over the map's background.
    struct MapBackdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Colours_CRV::mapVoid); }
    };

    MapBackdrop backdrop;
    // The backdrop is wider than the open drawer, so the snapshot also shows the map colour beside
    // it.
    backdrop.setSize (120, drawerHeight);
    GlobalOffsetDrawerComponent drawer;
    backdrop.addAndMakeVisible (drawer);
    drawer.setOpenImmediately (true);
    drawer.setBounds (0, 0, GlobalOffsetDrawerComponent::openWidth, drawerHeight);
    drawer.setKnobValue (0, 60.0);
    drawer.setKnobValue (1, 25.0);
    drawer.setKnobValue (2, -0.3);
    drawer.setKnobValue (4, 40.0);
    drawer.setKnobValue (5, -1.5);

    EXPECT_GT (ComponentTestUtils::writeSnapshot (backdrop, "global-offset-drawer-open.png").getSize(), 1000);

    drawer.setOpenImmediately (false);
    drawer.setBounds (0, 0, GlobalOffsetDrawerComponent::closedWidth, drawerHeight);
    // Entering the closed drawer's strip sets the hover, so the second image shows the hovered
    // handle.
    drawer.mouseEnter (mouseEventAt (drawer, { 8.0f, 100.0f }));
    EXPECT_GT (ComponentTestUtils::writeSnapshot (backdrop, "global-offset-drawer-closed.png").getSize(), 1000);
}
