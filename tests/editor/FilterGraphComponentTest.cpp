/*
 * Tests for the filter graph: its static frequency, level and response maths, and the mouse
 * handling of its high-pass and low-pass handles. RecordingGraph hooks every callback and logs a
 * name for each in the order it fires. A drag can therefore be checked as the sequence start, Q,
 * frequency, end. Mouse input is fed by calling mouseDown, mouseDrag and mouseUp directly with
 * synthetic events. Pixel checks render the graph to an image and compare colours against the
 * palette.
 */
#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "editor/Colours_CRV.h"
#include "editor/FilterGraphComponent.h"

#include <cmath>
#include <vector>

using ComponentTestUtils::mouseEventAt;

namespace
{
// A 300 px width gives each of the three decades from 20 Hz to 20 kHz exactly 100 px, which keeps
// the expected x values round.
constexpr int graphWidth = 300;
constexpr int graphHeight = 104;

// A graph with a recorder on every callback, in the order they are raised.
struct RecordingGraph
{
    RecordingGraph()
    {
        graph.setSize (graphWidth, graphHeight);
        // Each recorder appends a name, so the vector shows both which callbacks fired and in what
        // order.
        graph.onDragStart = [this] (bool hp) { events.push_back (hp ? "start hp" : "start lp"); };
        graph.onDragEnd = [this] (bool hp) { events.push_back (hp ? "end hp" : "end lp"); };
        // Both Q callbacks write the same lastQ field, so a test reads whichever handle was
        // dragged last.
        graph.onHighPassQChange = [this] (float q) {
            events.push_back ("hp q");
            lastQ = q;
        };
        graph.onLowPassQChange = [this] (float q) {
            events.push_back ("lp q");
            lastQ = q;
        };
        graph.onFrequencyChange = [this] (float hp, float lp) {
            events.push_back ("freq");
            lastHighPass = hp;
            lastLowPass = lp;
        };
    }

    // Gives the x of a frequency on this fixture's width, so presses can be aimed at a handle.
    float handleX (float hz) const { return FilterGraphComponent::frequencyToX (hz, (float) graphWidth); }

    // These call the handlers directly, so no window or real mouse is needed.
    void press (float x, float y) { graph.mouseDown (mouseEventAt (graph, { x, y })); }
    void dragTo (float x, float y) { graph.mouseDrag (mouseEventAt (graph, { x, y })); }
    void release (float x, float y) { graph.mouseUp (mouseEventAt (graph, { x, y })); }

    FilterGraphComponent graph;
    std::vector<std::string> events;
    float lastQ = 0.0f, lastHighPass = 0.0f, lastLowPass = 0.0f;
};
} // namespace

// The cases fit x = width × log10(hz / 20) / 3. For example, 200 Hz gives 300 × 1 / 3 = 100.
// Frequencies below 20 Hz, including 0, clamp to 0, and those above 20 kHz clamp to 300.
TEST (FilterGraphComponent, FrequencyAxisIsLogarithmicFrom20HzTo20kHz)
{
    const struct
    {
        float hz, x;
    } cases[] = { { 20.0f, 0.0f }, { 200.0f, 100.0f }, { 2000.0f, 200.0f }, { 20000.0f, 300.0f },
                  { 10.0f, 0.0f }, { 0.0f, 0.0f },     { 40000.0f, 300.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (FilterGraphComponent::frequencyToX (c.hz, 300.0f), c.x, 1.0e-3f) << c.hz;

    // The major grid lines sit where the painting expects them.
    EXPECT_NEAR (FilterGraphComponent::frequencyToX (100.0f, 1.0f), 0.23299f, 1.0e-5f);
    // On a unit width, 100 Hz gives log10(5) / 3 = 0.23299 and 5000 Hz gives log10(250) / 3 =
    // 0.79931.
    EXPECT_NEAR (FilterGraphComponent::frequencyToX (5000.0f, 1.0f), 0.7993133f, 1.0e-5f);

    const struct
    {
        float x, hz;
    } inverse[] = {
        { 0.0f, 20.0f }, { 150.0f, 632.456f }, { 300.0f, 20000.0f }, { -40.0f, 20.0f }, { 420.0f, 20000.0f }
    };

    // The inverse is hz = 20 × 1000^(x / width). For example, 150 of 300 gives 20 × √1000 =
    // 632.456. x values outside the graph clamp to the band edges. The tolerance is relative to
    // the expected frequency.
    for (const auto& c : inverse)
        EXPECT_NEAR (FilterGraphComponent::xToFrequency (c.x, 300.0f), c.hz, c.hz * 1.0e-4f) << c.x;
}

TEST (FilterGraphComponent, LevelAxisCentresZeroAndKeepsTwoPixelsAtTheTop)
{
    const struct
    {
        float db, y;
    } cases[] = { { 0.0f, 52.0f }, { 18.0f, 2.0f }, { -18.0f, 102.0f }, { 9.0f, 27.0f }, { 40.0f, 2.0f } };

    // The cases fit y = 52 − dB × 50 / 18 on a 104 px graph. For example, 9 dB gives 52 − 25 = 27.
    // Levels above 18 dB stop at y 2.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (FilterGraphComponent::levelToY (c.db, (float) graphHeight), c.y) << c.db;
}

TEST (FilterGraphComponent, ResponseIsTheProductOfTwoSecondOrderSections)
{
    // With Q 1/√2, a second-order section's gain at its cutoff is 1/√2, which is −3.0103 dB.
    const auto butterworth = 1.0f / std::sqrt (2.0f);
    const struct
    {
        float hz, highPass, highPassQ, lowPass, lowPassQ, db;
    } cases[] = {
        // A Butterworth section is 3 dB down at its cutoff; the other section is far away.
        { 1000.0f, 1000.0f, butterworth, 1.0e9f, 1.0f, -3.0103f },
        { 1000.0f, 0.0f, 1.0f, 1000.0f, butterworth, -3.0103f },
        // At its cutoff a section's gain is its Q.
        { 1000.0f, 0.0f, 1.0f, 1000.0f, 4.0f, 12.0412f },
        { 500.0f, 500.0f, 2.0f, 1.0e9f, 1.0f, 6.0206f },
        // Second order: 40 dB per decade below a high-pass cutoff.
        { 10.0f, 100.0f, butterworth, 1.0e9f, 1.0f, -40.0004f },
        // The default wide-open filters are flat in the middle of the band.
        { 1000.0f, 20.0f, 0.707f, 20000.0f, 0.707f, 0.0f },
        // No low-pass frequency: no signal, floored at -80 dB.
        { 1000.0f, 20.0f, 0.707f, 0.0f, 0.707f, -80.0f },
    };

    // The two sections' dB values add. For example, with Q 4 at the low-pass cutoff, 20 × log10(4)
    // = 12.0412 dB. A 1e9 Hz low-pass or a 0 Hz high-pass keeps the unused section out of the way.
    for (const auto& c : cases)
        EXPECT_NEAR (FilterGraphComponent::responseDb (c.hz, c.highPass, c.highPassQ, c.lowPass, c.lowPassQ), c.db,
                     0.01f)
            << c.hz << " Hz, hp " << c.highPass << ", lp " << c.lowPass;
}

TEST (FilterGraphComponent, ClickAwayFromTheHandlesDoesNothing)
{
    RecordingGraph r;
    r.graph.setHighPassFrequency (100.0f);
    r.graph.setLowPassFrequency (10000.0f);

    // 1 kHz sits near x 170, about 100 px from both handles (100 Hz near 70, 10 kHz near 270), so
    // no handle is taken and no callback fires.
    r.press (r.handleX (1000.0f), 50.0f);
    r.dragTo (r.handleX (1000.0f) + 30.0f, 10.0f);
    r.release (r.handleX (1000.0f) + 30.0f, 10.0f);

    EXPECT_TRUE (r.events.empty());
    EXPECT_FLOAT_EQ (r.graph.getHighPassFrequency(), 100.0f);
    EXPECT_FLOAT_EQ (r.graph.getLowPassFrequency(), 10000.0f);
}

// A handle is taken only under 12 px away: 11.9 grabs and 12.0 does not. With handles at 1000 and
// 1100 Hz (about 4.1 px apart), a press 8 px right of the high-pass handle is nearer the low-pass
// one, yet the high-pass handle is taken.
TEST (FilterGraphComponent, HandleReachIsTwelvePixelsAndHighPassWins)
{
    const struct
    {
        float highPass, lowPass, pressX;
        const char* expected; // nullptr: nothing taken
    } cases[] = {
        { 100.0f, 10000.0f, 0.0f, "start hp" }, { 100.0f, 10000.0f, 11.9f, "start hp" },
        { 100.0f, 10000.0f, 12.0f, nullptr },   { 100.0f, 10000.0f, 200.0f + 11.0f, "start lp" },
        { 1000.0f, 1000.0f, 5.0f, "start hp" }, { 1000.0f, 1100.0f, 8.0f, "start hp" },
    };

    for (const auto& c : cases)
    {
        RecordingGraph r;
        r.graph.setHighPassFrequency (c.highPass);
        r.graph.setLowPassFrequency (c.lowPass);
        // pressX is an offset from the high-pass handle, except for the low-pass row.
        const auto base = c.pressX > 100.0f ? r.handleX (c.lowPass) - 200.0f : r.handleX (c.highPass);
        // For the low-pass row, 211 − 200 puts the press 11 px right of the low-pass handle.
        r.press (base + c.pressX, 60.0f);

        if (c.expected == nullptr)
            EXPECT_TRUE (r.events.empty()) << c.pressX;
        else
            EXPECT_EQ (r.events, std::vector<std::string> { c.expected }) << c.highPass << " " << c.lowPass;
    }
}

TEST (FilterGraphComponent, DragRaisesCallbacksInOrder)
{
    RecordingGraph r;
    r.graph.setHighPassFrequency (200.0f);
    r.graph.setHighPassQ (1.0f);

    // The press at 200 Hz (x 100) takes the high-pass handle; the drag goes to x 200, which is
    // 2000 Hz, and 10 px up.
    r.press (r.handleX (200.0f), 50.0f);
    r.dragTo (200.0f, 40.0f);
    r.release (200.0f, 40.0f);

    // The Q callback fires before the frequency callback, and both fall between start and end.
    EXPECT_EQ (r.events, (std::vector<std::string> { "start hp", "hp q", "freq", "end hp" }));
    EXPECT_NEAR (r.lastHighPass, 2000.0f, 0.5f);
    // The low-pass frequency and Q keep their values of 20 kHz and 0.707, since only the high-pass
    // handle moved.
    EXPECT_FLOAT_EQ (r.lastLowPass, 20000.0f);
    // 10 px upwards multiplies Q by e^0.42.
    EXPECT_NEAR (r.lastQ, std::exp (0.42f), 1.0e-5f);
    EXPECT_FLOAT_EQ (r.graph.getHighPassQ(), r.lastQ);
    EXPECT_FLOAT_EQ (r.graph.getLowPassQ(), 0.707f);

    r.events.clear();
    // The low-pass handle sits at x 300; the drag to x 100 gives 200 Hz and moves 10 px down, so Q
    // shrinks by e^0.42.
    r.press (r.handleX (20000.0f), 50.0f);
    r.dragTo (100.0f, 60.0f);
    r.release (100.0f, 60.0f);
    EXPECT_EQ (r.events, (std::vector<std::string> { "start lp", "lp q", "freq", "end lp" }));
    EXPECT_NEAR (r.lastLowPass, 200.0f, 0.05f);
    EXPECT_NEAR (r.lastQ, 0.707f * std::exp (-0.42f), 1.0e-5f);
}

// Each case drags far past the limits: the frequency pins at 20 Hz or 20 kHz, and 2000 px of
// vertical travel pins Q at 8 going up or 0.1 going down.
TEST (FilterGraphComponent, DragPinsFrequencyAtTheEdgesAndQWithinLimits)
{
    const struct
    {
        bool highPass;
        float toX, dy, frequency, q;
    } cases[] = {
        { true, -80.0f, -2000.0f, 20.0f, 8.0f },
        { true, 500.0f, 2000.0f, 20000.0f, 0.1f },
        { false, 900.0f, -2000.0f, 20000.0f, 8.0f },
        { false, -10.0f, 2000.0f, 20.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        RecordingGraph r;
        r.graph.setHighPassFrequency (1000.0f);
        r.graph.setLowPassFrequency (5000.0f);
        const auto startX = r.handleX (c.highPass ? 1000.0f : 5000.0f);
        r.press (startX, 50.0f);
        r.dragTo (c.toX, 50.0f + c.dy);

        EXPECT_FLOAT_EQ (c.highPass ? r.lastHighPass : r.lastLowPass, c.frequency);
        EXPECT_FLOAT_EQ (r.lastQ, c.q);
        // The release comes after the checks, because the frequency and Q values under test are
        // the ones reported during the drag.
        r.release (c.toX, 50.0f + c.dy);
    }
}

TEST (FilterGraphComponent, DisabledGraphIsFadedButStillDrags)
{
    RecordingGraph r;
    r.graph.setHighPassFrequency (200.0f);
    r.graph.setHighPassQ (2.0f);

    // The filled high-pass handle at its place on the curve: full violet when enabled.
    const auto centre =
        juce::Point<float> (
            r.handleX (200.0f),
            FilterGraphComponent::levelToY (FilterGraphComponent::responseDb (200.0f, 200.0f, 2.0f, 20000.0f, 0.707f),
                                            (float) graphHeight))
            .roundToInt();
    // With Q 2 at its own cutoff the curve reads about +6.02 dB, so the handle centre is near
    // (100, 52 − 6.02 × 50 / 18) ≈ (100, 35).
    const auto enabledPixel =
        r.graph.createComponentSnapshot (r.graph.getLocalBounds()).getPixelAt (centre.x, centre.y);
    EXPECT_EQ (enabledPixel.withAlpha (1.0f), Colours_CRV::accentViolet);

    r.graph.setFilterEnabled (false);
    const auto disabledPixel =
        r.graph.createComponentSnapshot (r.graph.getLocalBounds()).getPixelAt (centre.x, centre.y);
    // The handle, the curve and the fill under it all drop to 30 %: the centre shows between
    // 30 % and 60 % of the violet over the background.
    const auto lowest = Colours_CRV::bgRecessed.interpolatedWith (Colours_CRV::accentViolet, 0.3f);
    const auto highest = Colours_CRV::bgRecessed.interpolatedWith (Colours_CRV::accentViolet, 0.6f);
    // Only the red and blue channels are bounded between 30 % and 60 % of the blend.
    EXPECT_GE (disabledPixel.getBlue(), lowest.getBlue());
    EXPECT_LE (disabledPixel.getBlue(), highest.getBlue());
    EXPECT_GE (disabledPixel.getRed(), lowest.getRed());
    EXPECT_LE (disabledPixel.getRed(), highest.getRed());

    // Disabling changes only the drawing: the drag still fires the full callback sequence and
    // moves the handle to about 400 Hz.
    r.press (r.handleX (200.0f), 50.0f);
    r.dragTo (r.handleX (400.0f), 50.0f);
    r.release (r.handleX (400.0f), 50.0f);
    EXPECT_EQ (r.events, (std::vector<std::string> { "start hp", "hp q", "freq", "end hp" }));
    EXPECT_NEAR (r.graph.getHighPassFrequency(), 400.0f, 1.0f);
}

TEST (FilterGraphComponent, WritesSnapshot)
{
    FilterGraphComponent graph;
    graph.setSize (204, 104);
    graph.setHighPassFrequency (120.0f);
    graph.setHighPassQ (2.5f);
    graph.setLowPassFrequency (6000.0f);
    graph.setLowPassQ (0.9f);

    // A file over 1000 bytes shows the PNG was written with real content; the image is kept for
    // inspecting the drawing by eye.
    const auto file = ComponentTestUtils::writeSnapshot (graph, "filter-graph.png");
    EXPECT_GT (file.getSize(), 1000);

    graph.setFilterEnabled (false);
    EXPECT_GT (ComponentTestUtils::writeSnapshot (graph, "filter-graph-disabled.png").getSize(), 1000);
}
