/*
 * Draws the TONE response curve and turns mouse drags on its two handles into cutoff and Q
 * changes. The setters store a value and repaint, and paint derives the whole picture from the
 * five stored fields through the static mapping helpers frequencyToX, xToFrequency, levelToY and
 * responseDb. A drag starts in mouseDown, which picks a handle and records the start y and Q.
 * mouseDrag writes the fields directly and reports them through the callbacks. mouseUp clears the
 * drag state and reports the end.
 */
#include "editor/FilterGraphComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

#include <cmath>

namespace
{
// log10 (20 Hz): the axis starts there and spans three decades.
constexpr float log10Of20 = 1.30103f;
// Subtracted after the log frequency is divided by the three decades, which moves the axis so it
// starts at x 0.
constexpr float axisOffset = 0.4336767f;
constexpr float handleDiameter = 10.0f;
constexpr float floorMagnitude = 1.0e-4f;

struct LevelLine
{
    float db;
    const char* text;
};

// Horizontal guide lines drawn by paint, with the caption printed at their left end.
constexpr LevelLine levelLines[] = {
    { 12.0f, "+12" }, { 6.0f, "+6" }, { 0.0f, "0" }, { -6.0f, "-6" }, { -12.0f, "-12" }
};

struct FrequencyLabel
{
    float hz;
    const char* text;
    float boxWidth;
    float leftOffset;
};

// Each label's box is centred on its frequency's x: leftOffset is half of boxWidth.
constexpr FrequencyLabel frequencyLabels[] = { { 100.0f, "100", 24.0f, 12.0f },
                                               { 1000.0f, "1k", 20.0f, 10.0f },
                                               { 10000.0f, "10k", 24.0f, 12.0f } };

void drawVertical (juce::Graphics& g, float x, float height)
{
    g.drawLine (x, 0.0f, x, height, 1.0f);
}
} // namespace

// The shared look and feel is installed here and removed in the destructor before the shared
// pointer member goes.
FilterGraphComponent::FilterGraphComponent()
{
    setLookAndFeel (&lookAndFeel.get());
}

FilterGraphComponent::~FilterGraphComponent()
{
    setLookAndFeel (nullptr);
}

// Each setter repaints only when its value actually changes, so a parameter refresh with an
// unchanged value costs nothing.
void FilterGraphComponent::setHighPassFrequency (float hz)
{
    if (hz != highPassHz)
    {
        highPassHz = hz;
        repaint();
    }
}

void FilterGraphComponent::setLowPassFrequency (float hz)
{
    if (hz != lowPassHz)
    {
        lowPassHz = hz;
        repaint();
    }
}

void FilterGraphComponent::setHighPassQ (float q)
{
    if (q != highPassQ)
    {
        highPassQ = q;
        repaint();
    }
}

void FilterGraphComponent::setLowPassQ (float q)
{
    if (q != lowPassQ)
    {
        lowPassQ = q;
        repaint();
    }
}

void FilterGraphComponent::setFilterEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled != filterEnabled)
    {
        filterEnabled = shouldBeEnabled;
        repaint();
    }
}

float FilterGraphComponent::frequencyToX (float hz, float width)
{
    // The negated test also sends NaN to 0. Frequencies above maxFrequency are clamped, so they
    // sit at the right edge.
    if (! (hz >= minFrequency))
        return 0.0f;

    return width * (std::log10 (juce::jmin (hz, maxFrequency)) / 3.0f - axisOffset);
}

float FilterGraphComponent::xToFrequency (float x, float width)
{
    if (width <= 0.0f)
        return minFrequency;

    // x is clamped into the graph first. For width 300 and x 150, the result is 10^(1.5 +
    // log10Of20), about 632 Hz.
    const auto hz = std::pow (10.0f, 3.0f * juce::jlimit (0.0f, width, x) / width + log10Of20);
    return juce::jlimit (minFrequency, maxFrequency, hz);
}

float FilterGraphComponent::levelToY (float db, float height)
{
    const auto middle = height * 0.5f;
    // Height 100 gives a middle of 50, and ±18 dB maps to 2 and 98. Only the top is clamped, so
    // levels below -18 dB fall past the bottom edge.
    return juce::jmax (middle - db * (middle - 2.0f) / rangeDb, 2.0f);
}

float FilterGraphComponent::responseDb (float hz, float highPassHz, float highPassQ, float lowPassHz, float lowPassQ)
{
    auto highPart = 1.0f;
    // A high-pass cutoff under 1 Hz leaves this section at unity gain.
    if (highPassHz >= 1.0f)
    {
        const auto r = hz / highPassHz;
        const auto r2 = r * r;
        const auto denominator = (1.0f - r2) * (1.0f - r2) + (r / highPassQ) * (r / highPassQ);
        // This is the second-order high-pass magnitude at the frequency ratio r. At the cutoff, r
        // is 1 and the part equals Q: 0.707 gives about -3 dB.
        highPart = denominator > 0.0f ? r2 / std::sqrt (denominator) : 0.0f;
    }

    auto lowPart = 0.0f;
    if (lowPassHz >= 1.0f)
    {
        const auto r = hz / lowPassHz;
        const auto r2 = r * r;
        const auto denominator = (1.0f - r2) * (1.0f - r2) + (r / lowPassQ) * (r / lowPassQ);
        // The low-pass magnitude has the same denominator with 1 as the numerator, so it also
        // reaches Q at its cutoff.
        lowPart = denominator > 0.0f ? 1.0f / std::sqrt (denominator) : 0.0f;
    }

    // The two magnitudes are multiplied before the dB conversion, since the sections are cascaded.
    return 20.0f * std::log10 (juce::jmax (highPart * lowPart, floorMagnitude));
}

float FilterGraphComponent::levelAt (float hz) const
{
    return responseDb (hz, highPassHz, highPassQ, lowPassHz, lowPassQ);
}

juce::Point<float> FilterGraphComponent::handlePosition (float hz) const
{
    return { frequencyToX (hz, (float) getWidth()), levelToY (levelAt (hz), (float) getHeight()) };
}

void FilterGraphComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A disabled filter draws everything at 30 % opacity instead of hiding it.
    const auto alpha = filterEnabled ? 1.0f : 0.3f;
    const auto dim = Colours_CRV::borderDim;

    g.setColour (Colours_CRV::bgRecessed);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (dim);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);

    // Minor grid: 2..9 x 10^k without the 5s, which belong to the major grid.
    g.setColour (dim.withMultipliedAlpha (0.25f * alpha));
    // The range check keeps only 20..90 Hz in the first decade and only 20 kHz in the last.
    for (float decade = 10.0f; decade <= 10000.0f; decade *= 10.0f)
        for (int m = 2; m <= 9; ++m)
        {
            const auto hz = (float) m * decade;
            if (m != 5 && hz >= minFrequency && hz <= maxFrequency)
                drawVertical (g, frequencyToX (hz, w), h);
        }

    g.setColour (dim.withMultipliedAlpha (0.5f * alpha));
    // The 5s form a half-strength major grid, and the decades are drawn at full strength.
    for (const auto hz : { 50.0f, 500.0f, 5000.0f })
        drawVertical (g, frequencyToX (hz, w), h);

    g.setColour (dim.withMultipliedAlpha (alpha));
    for (const auto hz : { 100.0f, 1000.0f, 10000.0f })
        drawVertical (g, frequencyToX (hz, w), h);

    g.setFont (makeFont (lookAndFeel->getMonoRegular(), 7.0f));
    for (const auto& line : levelLines)
    {
        const auto y = levelToY (line.db, h);
        g.setColour (dim.withMultipliedAlpha ((line.db == 0.0f ? 0.6f : 0.3f) * alpha));
        g.drawLine (2.0f, y, w - 2.0f, y, 1.0f);
        g.setColour (Colours_CRV::textDim.withMultipliedAlpha (0.5f * alpha));
        g.drawText (line.text, juce::Rectangle<float> (3.0f, y - 5.0f, 22.0f, 10.0f), juce::Justification::centredLeft,
                    false);
    }

    g.setFont (makeFont (lookAndFeel->getMonoRegular(), 8.0f));
    g.setColour (Colours_CRV::textDim.withMultipliedAlpha (0.7f * alpha));
    for (const auto& label : frequencyLabels)
    {
        const auto x = frequencyToX (label.hz, w);
        g.drawText (label.text, juce::Rectangle<float> (x - label.leftOffset, h - 10.0f, label.boxWidth, 10.0f),
                    juce::Justification::centred, false);
    }

    juce::Path curve;
    curve.startNewSubPath (0.0f, levelToY (levelAt (minFrequency), h));
    // The curve is sampled every 2 px, and the final point is pinned to the right edge so an odd
    // width still ends at 20 kHz.
    for (int x = 2; x < getWidth(); x += 2)
        curve.lineTo ((float) x, levelToY (levelAt (xToFrequency ((float) x, w)), h));
    curve.lineTo (w, levelToY (levelAt (xToFrequency (w, w)), h));

    // The fill is a copy of the curve closed along the bottom edge, and the stroke uses the open
    // curve.
    auto area = curve;
    area.lineTo (w, h);
    area.lineTo (0.0f, h);
    area.closeSubPath();

    g.setColour (Colours_CRV::accentViolet.withMultipliedAlpha (0.1f * alpha));
    g.fillPath (area);
    g.setColour (Colours_CRV::accentViolet.withMultipliedAlpha (0.8f * alpha));
    g.strokePath (curve, juce::PathStrokeType (1.5f));

    g.setColour (Colours_CRV::accentViolet.withMultipliedAlpha (alpha));
    const auto handleBox = [] (juce::Point<float> centre) {
        return juce::Rectangle<float> (handleDiameter, handleDiameter).withCentre (centre);
    };
    // The high-pass handle is drawn filled and the low-pass handle as an outline.
    g.fillEllipse (handleBox (handlePosition (highPassHz)));
    g.drawEllipse (handleBox (handlePosition (lowPassHz)), 1.5f);
}

void FilterGraphComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth();
    const auto mx = e.position.x;

    // The high-pass handle is tested first, so it wins where the two overlap.
    if (std::abs (frequencyToX (highPassHz, w) - mx) < handleReach)
        dragMode = DragMode::highPass;
    else if (std::abs (frequencyToX (lowPassHz, w) - mx) < handleReach)
        dragMode = DragMode::lowPass;
    else
        dragMode = DragMode::none;

    if (dragMode == DragMode::none)
        return;

    const bool isHighPass = dragMode == DragMode::highPass;
    // The start y and Q are recorded so that every drag step computes Q from the press point
    // rather than accumulating.
    dragStartY = e.y;
    dragStartQ = isHighPass ? highPassQ : lowPassQ;

    if (onDragStart != nullptr)
        onDragStart (isHighPass);
}

void FilterGraphComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none)
        return;

    const auto hz = xToFrequency (e.position.x, (float) getWidth());
    // Dragging down 20 px from Q 0.707 gives 0.707 · e^-0.84, about 0.305. The result is then held
    // in minQ..maxQ.
    const auto q = juce::jlimit (minQ, maxQ, dragStartQ * std::exp (qPerPixel * (float) (dragStartY - e.y)));

    if (dragMode == DragMode::highPass)
    {
        // The fields are written directly, without the setters, so the repaint below is
        // unconditional and no equality check applies.
        highPassHz = hz;
        highPassQ = q;
        if (onHighPassQChange != nullptr)
            onHighPassQChange (q);
    }
    else
    {
        lowPassHz = hz;
        lowPassQ = q;
        if (onLowPassQChange != nullptr)
            onLowPassQChange (q);
    }

    repaint();

    if (onFrequencyChange != nullptr)
        onFrequencyChange (highPassHz, lowPassHz);
}

void FilterGraphComponent::mouseUp (const juce::MouseEvent&)
{
    // The mode is read before it is reset, so onDragEnd fires once per drag and only if a handle
    // was taken.
    const auto ended = dragMode;
    dragMode = DragMode::none;

    if (ended != DragMode::none && onDragEnd != nullptr)
        onDragEnd (ended == DragMode::highPass);
}
