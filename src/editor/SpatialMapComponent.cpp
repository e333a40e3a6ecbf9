/*
 * Draws the top-down spatial map and lets objects be dragged on it. Owners push state in through
 * the set methods, each of which ignores out-of-range indices. paint copies a per-size background
 * and draws the paths built by rebuildStaticLayers, then the drifting stars, the selected object's
 * trajectory preview and the discs, with the selected disc drawn last. Azimuth 0 points up,
 * positive azimuth moves left, and distance 0..1 spans the map radius; positionToScreen and
 * screenToPosition invert each other inside that disc. A press selects through findObjectAt, a
 * drag writes the new position and tells listeners, and onDragStart and onDragEnd bracket the
 * drag.
 */
#include "editor/SpatialMapComponent.h"

#include "editor/ObjectColours.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "engine/TrajectoryShapes.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float radiansPerDegree = pi / 180.0f;
constexpr float degreesPerRadian = 57.295776f;

// Map radius as a fraction of the smaller side.
constexpr float radiusFraction = 0.45f;
// The 45 degree points of the outer ring, as a fraction of the smaller side.
constexpr float diagonalFraction = 0.31815f;
// Preview segments longer than this fraction of the smaller side are azimuth wrap-arounds.
constexpr float wrapJumpFraction = 0.36f;
// Random previews span tau = offset - 1 .. offset + 1.
constexpr float randomPreviewStep = 1.0f / 119.5f;

// The ring labels sit on the 30 degree ray below right of the centre, and the metre labels sit on
// the mirrored ray above left.
constexpr float cos30 = 0.8660254f;
constexpr float sin30 = 0.5f;

const juce::Colour numberOnDisc { 0xff161820 };

struct RingLabel
{
    float fraction;
    const char* fractionText;
    const char* metresText;
};

// Each ring is drawn at its fraction of the map radius and labelled with both of these texts.
constexpr RingLabel ringLabels[] = {
    { 0.25f, "0.25", "1m" }, { 0.5f, "0.50", "5m" }, { 0.75f, "0.75", "11m" }, { 1.0f, "1.00", "20m" }
};

// The result stays in [0, 1) for negative input too; for example, -0.25 gives 0.75.
float fraction (float x) noexcept
{
    return x - std::floor (x);
}

// Text laid out in a box the way Graphics::drawText places it, appended to `target`.
void addText (juce::GlyphArrangement& target, const juce::Font& font, const juce::String& text,
              juce::Rectangle<float> box, juce::Justification justification)
{
    // The text is laid out at the origin and then justified into the box, so placement follows the
    // real glyph widths.
    juce::GlyphArrangement line;
    line.addLineOfText (font, text, 0.0f, 0.0f);
    line.justifyGlyphs (0, line.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);
    target.addGlyphArrangement (line);
}

// One dashed line as drawDashedLine draws it (dash on, gap off, starting with a dash), each
// dash a filled quad of the given thickness.
void addDashedLine (juce::Path& path, juce::Line<float> line, float on, float off, float thickness)
{
    const float length = line.getLength();
    // Lines under 0.1 px add nothing, which also avoids dividing by a near-zero length.
    if (length < 0.1f)
        return;

    const auto direction = (line.getEnd() - line.getStart()) / length;
    // For example, with length 20, on 2 and off 6, dashes cover 0-2, 8-10 and 16-18; a final dash
    // is cut at the line's end.
    for (float start = 0.0f; start < length; start += on + off)
    {
        const float end = std::min (start + on, length);
        path.addLineSegment ({ line.getStart() + direction * start, line.getStart() + direction * end }, thickness);
    }
}

// A stroked circle outline is the ring between r - stroke/2 and r + stroke/2.
void addCircleOutline (juce::Path& path, juce::Point<float> centre, float radius, float stroke)
{
    const float outer = radius + 0.5f * stroke;
    // The second ellipse punches the hole when the path uses even-odd filling, which every caller
    // sets. Its radius is clamped at 0 when the stroke is wider than the circle.
    const float inner = std::max (radius - 0.5f * stroke, 0.0f);
    path.addEllipse (centre.x - outer, centre.y - outer, 2.0f * outer, 2.0f * outer);
    path.addEllipse (centre.x - inner, centre.y - inner, 2.0f * inner, 2.0f * inner);
}

juce::Point<float> snapped (juce::Point<float> p) noexcept
{
    return { std::round (p.x), std::round (p.y) };
}

// Pulse ring strength and scale over the first fifth of the ripple phase.
struct Pulse
{
    float strength = 0.0f, scale = 1.0f;
};

Pulse pulseAt (float p) noexcept
{
    if (p < 0.03f)
        return { 23.333334f * p, 1.0f };
    if (p < 0.08f)
    {
        const float t = 20.0f * p - 0.6f;
        return { 0.7f - 0.1f * t, 1.0f + 0.3f * t };
    }
    if (p < 0.2f)
        return { 1.0f - 5.0f * p, 0.9666666f + 4.166667f * p };
    return {};
}

// Brightening factor of a pulsing disc; 1 when it does not brighten.
float brighteningAt (float p) noexcept
{
    if (p < 0.03f)
        return 1.0f + 16.666668f * p;
    if (p < 0.08f)
        return 1.56f - 2.0f * p;
    if (p < 0.18f)
        return 1.72f - 4.0f * p;
    return 1.0f;
}

// Each channel's distance from white is divided by e while alpha is kept; for example, e 2 turns
// 55 into 155 (255 - 200 / 2).
juce::Colour brightened (juce::Colour c, float e) noexcept
{
    const auto channel = [e] (juce::uint8 v) {
        return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) / e);
    };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

const std::array<juce::Colour, ParamIDs::numObjects> SpatialMapComponent::objectColours = ObjectColours::table;

// The star field is fixed at construction. The number and OSC glyphs are laid out around (0, 0),
// so drawing them only needs a translation.
SpatialMapComponent::SpatialMapComponent() : stars (makeStarField())
{
    setOpaque (true);

    numberFont = makeFont (lookAndFeel->getMonoBold(), 10.0f);
    elevationFont = makeFont (lookAndFeel->getMonoRegular(), 11.0f);

    for (int i = 0; i < ParamIDs::numObjects; ++i)
        addText (numberGlyphs[(size_t) i], numberFont, juce::String (i + 1), { -12.0f, -6.0f, 24.0f, 12.0f },
                 juce::Justification::centred);
    addText (oscGlyphs, numberFont, "OSC", { -20.0f, -5.0f, 40.0f, 10.0f }, juce::Justification::centred);
}

SpatialMapComponent::~SpatialMapComponent() = default;

// A fixed seed and a linear congruential step give the same field on every run, and each draw
// keeps 15 bits of state scaled to 0..1. Each star takes six draws in order: x, y, phase, a speed
// of 0.7..2.1, a size (2 px when the draw is at least 0.8) and a tint from three colours.
std::array<SpatialMapComponent::Star, SpatialMapComponent::numStars> SpatialMapComponent::makeStarField()
{
    juce::uint32 state = 95218192u;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (float) ((state >> 16) & 0x7fffu) / 32767.0f;
    };

    std::array<Star, numStars> field;
    for (auto& star : field)
    {
        star.x = next();
        star.y = next();
        star.phase = next() * twoPi;
        star.speed = 0.7f + 1.4f * next();
        star.size = next() >= 0.8f ? 2.0f : 1.0f;
        const float tint = next();
        star.colour = juce::Colour (tint < 0.82f ? 0xffe0f0fau : tint < 0.97f ? 0xfff0d8a8u : 0xffc0a8f0u);
    }
    return field;
}

SpatialMapComponent::TrajectoryState SpatialMapComponent::trajectoryStateOf (const ObjectTrajectory& trajectory,
                                                                             int shape, bool forward)
{
    const auto centre = trajectory.getCentre();
    TrajectoryState state;
    state.centreAzimuth = centre.azimuth;
    state.centreElevation = centre.elevation;
    state.centreDistance = centre.distance;
    state.shape = shape;
    state.phase = trajectory.getPhase();
    state.forward = forward;
    // The random phase is turned into radians here, which is the unit randomOffset is kept in.
    state.randomOffset = twoPi * trajectory.getRandomPhase();
    return state;
}

// These setters only store the value and ignore indices outside 0..numObjects-1; none of them
// repaints.
void SpatialMapComponent::setObject (int index, const ObjectState& state)
{
    if (juce::isPositiveAndBelow (index, ParamIDs::numObjects))
        objects[(size_t) index] = state;
}

void SpatialMapComponent::setLevel (int index, float level)
{
    if (juce::isPositiveAndBelow (index, ParamIDs::numObjects))
        levels[(size_t) index] = level;
}

void SpatialMapComponent::setRipplePhase (int index, float phase)
{
    if (juce::isPositiveAndBelow (index, ParamIDs::numObjects))
        ripplePhases[(size_t) index] = phase;
}

void SpatialMapComponent::setOscActive (int index, bool active)
{
    if (juce::isPositiveAndBelow (index, ParamIDs::numObjects))
        oscActive[(size_t) index] = active ? 1 : 0;
}

void SpatialMapComponent::setTrajectory (int index, const TrajectoryState& state)
{
    if (juce::isPositiveAndBelow (index, ParamIDs::numObjects))
        trajectories[(size_t) index] = state;
}

void SpatialMapComponent::setSelectedObject (int index)
{
    if (juce::isPositiveAndBelow (index, ParamIDs::numObjects))
        selectedObject = index;
}

// For example, at 400 x 300 the radius is 135, so azimuth 90 at distance 1 lands at (65, 150),
// left of centre.
juce::Point<float> SpatialMapComponent::positionToScreen (float azimuthDegrees, float distance, float width,
                                                          float height)
{
    const float radius = radiusFraction * std::min (width, height);
    const float a = azimuthDegrees * radiansPerDegree;
    return { 0.5f * width - std::sin (a) * distance * radius, 0.5f * height - std::cos (a) * distance * radius };
}

// atan2(-u, -v) gives degrees in -180..180, and distance is capped at 1, so drags past the rim pin
// to the edge. A zero-sized map returns the default MapPosition; (65, 150) at 400 x 300 maps back
// to azimuth 90.
SpatialMapComponent::MapPosition SpatialMapComponent::screenToPosition (juce::Point<float> point, float width,
                                                                        float height)
{
    const float radius = radiusFraction * std::min (width, height);
    if (radius <= 0.0f)
        return {};

    const float u = (point.x - 0.5f * width) / radius;
    const float v = (point.y - 0.5f * height) / radius;
    return { std::atan2 (-u, -v) * degreesPerRadian, std::min (std::sqrt (u * u + v * v), 1.0f) };
}

// For example, an unselected disc at elevation 90 is 19 px and one at -90 is 11 px; selection adds
// 4 px.
float SpatialMapComponent::discDiameter (float elevationDegrees, bool selected)
{
    const float s = std::sin (elevationDegrees * radiansPerDegree);
    return (selected ? 18.0f : 14.0f) + s * (s >= 0.0f ? 5.0f : 3.0f);
}

// Small discs still get a 10 px grab radius; a 14 px disc gives max(9, 10) = 10.
float SpatialMapComponent::hitRadius (float elevationDegrees, bool selected)
{
    return std::max (0.5f * discDiameter (elevationDegrees, selected) + 2.0f, 10.0f);
}

int SpatialMapComponent::findObjectAt (juce::Point<float> point) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto hits = [&] (int i) {
        const auto& o = objects[(size_t) i];
        const bool selected = i == selectedObject;
        return o.enabled &&
            point.getDistanceFrom (positionToScreen (o.azimuth, o.distance, w, h)) <= hitRadius (o.elevation, selected);
    };

    // The selected object wins overlaps, then the highest index, which matches the order paint
    // stacks the discs.
    if (hits (selectedObject))
        return selectedObject;

    for (int i = ParamIDs::numObjects - 1; i >= 0; --i)
        if (i != selectedObject && hits (i))
            return i;

    return -1;
}

void SpatialMapComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press away from every object leaves dragIndex at -1, so the drag and release that follow
    // do nothing.
    dragIndex = findObjectAt (e.position);
    if (dragIndex < 0)
        return;

    const int index = dragIndex;
    listeners.call ([index] (Listener& l) { l.objectSelected (index); });
    if (onDragStart != nullptr)
        onDragStart (index);
}

void SpatialMapComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;

    const int index = dragIndex;
    const auto position = screenToPosition (e.position, (float) getWidth(), (float) getHeight());
    auto& o = objects[(size_t) index];
    // Only azimuth and distance change, and elevation is kept; the map repaints before listeners
    // are told.
    o.azimuth = position.azimuth;
    o.distance = position.distance;
    repaint();
    listeners.call (
        [index, position] (Listener& l) { l.objectPositionChanged (index, position.azimuth, position.distance); });
}

void SpatialMapComponent::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex < 0)
        return;

    const int index = dragIndex;
    // dragIndex is cleared before onDragEnd, so anything the callback calls on the map sees no
    // drag in progress.
    dragIndex = -1;
    if (onDragEnd != nullptr)
        onDragEnd (index);
}

void SpatialMapComponent::resized()
{
    rebuildStaticLayers();
}

void SpatialMapComponent::rebuildStaticLayers()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float m = std::min (w, h);
    const float radius = radiusFraction * m;
    const juce::Point<float> centre (0.5f * w, 0.5f * h);

    // A zero-sized map leaves background invalid, and paint then draws nothing until a real size
    // arrives.
    background = {};
    if (getWidth() > 0 && getHeight() > 0)
    {
        // The void and its vignette never change: painted once per size, then copied.
        background = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false, juce::SoftwareImageType());
        juce::Graphics g (background);
        g.fillAll (Colours_CRV::mapVoid);
        // The radial gradient runs from transparent at the centre to half-opaque black at half the
        // width out.
        g.setGradientFill (juce::ColourGradient (Colours_CRV::mapVoid.withAlpha ((juce::uint8) 0), centre,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 0x80),
                                                 { centre.x + 0.5f * w, centre.y }, true));
        g.fillAll();
    }

    axesPath.clear();
    addDashedLine (axesPath, { centre.x - radius, centre.y, centre.x + radius, centre.y }, 2.0f, 6.0f, 0.5f);
    addDashedLine (axesPath, { centre.x, centre.y - radius, centre.x, centre.y + radius }, 2.0f, 6.0f, 0.5f);

    // diagonalFraction equals radiusFraction times cos 45 (0.45 x 0.7071), so the diagonals end on
    // the outer ring.
    const float k = diagonalFraction * m;
    diagonalsPath.clear();
    addDashedLine (diagonalsPath, { centre.x - k, centre.y - k, centre.x + k, centre.y + k }, 1.0f, 8.0f, 0.25f);
    addDashedLine (diagonalsPath, { centre.x + k, centre.y - k, centre.x - k, centre.y + k }, 1.0f, 8.0f, 0.25f);

    ringsPath.clear();
    // Even-odd filling turns each pair of ellipses into a hollow ring.
    ringsPath.setUsingNonZeroWinding (false);
    for (const auto& ring : ringLabels)
        addCircleOutline (ringsPath, centre, ring.fraction * radius, 0.7f);

    markerOutlinePath.clear();
    markerOutlinePath.setUsingNonZeroWinding (false);
    // The centre marker is a 7 px ring with four ticks running from 7 to 11 px and a 3 px dot.
    addCircleOutline (markerOutlinePath, centre, 7.0f, 0.7f);
    markerTicksPath.clear();
    for (const auto direction : { juce::Point<float> (-1.0f, 0.0f), juce::Point<float> (1.0f, 0.0f),
                                  juce::Point<float> (0.0f, -1.0f), juce::Point<float> (0.0f, 1.0f) })
        markerTicksPath.addLineSegment ({ centre + direction * 7.0f, centre + direction * 11.0f }, 0.5f);
    markerDotPath.clear();
    markerDotPath.addEllipse (centre.x - 1.5f, centre.y - 1.5f, 3.0f, 3.0f);

    const auto labelFont = makeFont (lookAndFeel->getMonoRegular(), 9.0f);
    ringLabelGlyphs.clear();
    for (const auto& ring : ringLabels)
    {
        const float dx = ring.fraction * radius * cos30;
        const float dy = ring.fraction * radius * sin30;
        addText (ringLabelGlyphs, labelFont, ring.fractionText,
                 { centre.x + 5.0f + dx, centre.y + 4.0f + dy, 28.0f, 10.0f }, juce::Justification::centredLeft);
        addText (ringLabelGlyphs, labelFont, ring.metresText,
                 { centre.x - 30.0f - dx, centre.y - 12.0f - dy, 28.0f, 10.0f }, juce::Justification::centredRight);
    }

    const auto letterFont = makeFont (lookAndFeel->getMonoMedium(), 14.0f, 0.2f);
    letterGlyphs.clear();
    // The letters match the mapping: azimuth 0 is at the top and positive azimuth goes to the
    // left.
    addText (letterGlyphs, letterFont, "F", { centre.x - 30.0f, centre.y - radius - 20.0f, 60.0f, 16.0f },
             juce::Justification::centred);
    addText (letterGlyphs, letterFont, "B", { centre.x - 30.0f, centre.y + radius + 4.0f, 60.0f, 16.0f },
             juce::Justification::centred);
    addText (letterGlyphs, letterFont, "L", { centre.x - radius - 22.0f, centre.y - 8.0f, 24.0f, 16.0f },
             juce::Justification::centred);
    addText (letterGlyphs, letterFont, "R", { centre.x + radius + 2.0f, centre.y - 8.0f, 24.0f, 16.0f },
             juce::Justification::centred);
}

void SpatialMapComponent::paint (juce::Graphics& g)
{
    if (! background.isValid())
        return;

    g.drawImageAt (background, 0, 0);
    paintStars (g);

    const auto etched = Colours_CRV::textEtched;
    g.setColour (etched.withAlpha ((juce::uint8) 0x99));
    g.fillPath (axesPath);
    g.setColour (etched.withAlpha ((juce::uint8) 0x1f));
    g.fillPath (diagonalsPath);
    g.setColour (etched.withAlpha ((juce::uint8) 0x99));
    g.fillPath (ringsPath);
    g.setColour (etched.withAlpha ((juce::uint8) 0x73));
    ringLabelGlyphs.draw (g);
    g.setColour (etched.withAlpha ((juce::uint8) 0x99));
    g.fillPath (markerOutlinePath);
    g.fillPath (markerDotPath);
    g.fillPath (markerTicksPath);
    g.setColour (etched);
    letterGlyphs.draw (g);

    const auto& selected = objects[(size_t) selectedObject];
    // The preview is drawn only for an enabled selected object whose shape is not none, and it
    // lies beneath every disc.
    if (selected.enabled && trajectories[(size_t) selectedObject].shape != TrajectoryShapes::none)
        paintPreview (g);

    for (int i = 0; i < ParamIDs::numObjects; ++i)
        if (i != selectedObject && objects[(size_t) i].enabled)
            paintObject (g, i);
    if (selected.enabled)
        paintObject (g, selectedObject);
}

// fillCircle, strokeCircle and paintPreview share scratchPath, so each of them clears it and sets
// the winding rule before use.
void SpatialMapComponent::fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    scratchPath.clear();
    scratchPath.setUsingNonZeroWinding (true);
    scratchPath.addEllipse (centre.x - 0.5f * diameter, centre.y - 0.5f * diameter, diameter, diameter);
    g.fillPath (scratchPath);
}

void SpatialMapComponent::strokeCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float stroke)
{
    scratchPath.clear();
    scratchPath.setUsingNonZeroWinding (false);
    addCircleOutline (scratchPath, centre, radius, stroke);
    g.fillPath (scratchPath);
}

void SpatialMapComponent::paintStars (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Point<float> centre (0.5f * w, 0.5f * h);
    // base advances 0.04 per time unit and wraps. Each star's u therefore cycles from 0 to 1,
    // moving it from 0.3 to the full spread outward while it grows, fading in and out through
    // sin(u pi).
    const float base = fraction (0.04f * time);

    for (const auto& star : stars)
    {
        const float u = fraction (star.phase * 0.159f + base);
        const float twinkle = std::sin (star.speed * time + star.phase);
        const float alpha = juce::jlimit (0.0f, 1.0f, std::sin (u * pi) * (0.4f + 0.25f * twinkle));
        const float spread = 0.3f + 0.7f * u;
        const juce::Point<float> position (centre.x + (star.x - 0.5f) * w * spread,
                                           centre.y + (star.y - 0.5f) * h * spread);

        g.setColour (star.colour.withAlpha (alpha));
        fillCircle (g, position, star.size * (0.8f + 0.7f * u));
    }
}

void SpatialMapComponent::computePreviewPoints (const TrajectoryState& t)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const ObjectTrajectory* source =
        trajectorySource != nullptr ? &(*trajectorySource)[(size_t) selectedObject] : nullptr;
    // Random shapes follow the selected trajectory's live random motion only when a source is set
    // and initialised; otherwise the shape's formula is sampled over one cycle.
    const bool randomMotion = t.shape == TrajectoryShapes::random && source != nullptr && source->isRandomInitialised();

    for (int j = 0; j < numPreviewPoints; ++j)
    {
        const auto p = randomMotion
            ? source->randomMotionAt ((float) j * randomPreviewStep + (t.randomOffset - 1.0f), t.centreAzimuth,
                                      t.centreElevation, t.centreDistance)
            : TrajectoryShapes::computeTrajectory (t.shape, (float) j / (float) numPreviewPoints, t.centreAzimuth,
                                                   t.centreElevation, t.centreDistance, t.forward);
        previewPoints[(size_t) j] = positionToScreen (p.azimuth, p.distance, w, h);
        previewElevations[(size_t) j] = p.elevation;
    }
}

void SpatialMapComponent::paintPreview (juce::Graphics& g)
{
    const auto& t = trajectories[(size_t) selectedObject];
    const auto colour = objectColours[(size_t) selectedObject];
    computePreviewPoints (t);
    constexpr int count = numPreviewPoints;
    const float maxSegment = wrapJumpFraction * (float) std::min (getWidth(), getHeight());
    // A spiral's last point is not joined back to its first; every other shape closes through next
    // = 0.
    const int segments = t.shape == TrajectoryShapes::spiral ? count - 1 : count;

    // Consecutive segments of the same colour and width are filled as one path: far from the
    // object most of the path shares one style, and each fill has a fixed cost.
    juce::Colour runColour;
    float runWidth = -1.0f;
    const auto flush = [&] {
        if (! scratchPath.isEmpty())
        {
            g.setColour (runColour);
            g.fillPath (scratchPath);
            scratchPath.clear();
        }
    };

    scratchPath.clear();
    scratchPath.setUsingNonZeroWinding (true);
    for (int j = 0; j < segments; ++j)
    {
        const int next = (j + 1) % count;
        const auto a = previewPoints[(size_t) j];
        const auto b = previewPoints[(size_t) next];
        // A jump is skipped, which leaves a gap instead of a chord across the map.
        if (a.getDistanceFrom (b) > maxSegment)
            continue;

        // This is the wrap-around distance from the object's phase. For example, position 0.95
        // against phase 0.05 gives 0.1 and a brightness of 0.4, and segments a sixth of a cycle or
        // more away stay at the floor alpha.
        float closeness = std::abs ((float) j / (float) count - t.phase);
        if (closeness > 0.5f)
            closeness = 1.0f - closeness;
        const float brightness = juce::jlimit (0.0f, 1.0f, 1.0f - 6.0f * closeness);
        // The mean elevation maps 0 degrees to 0.5, giving a width of 3.25 px, and 90 degrees to
        // 0.75, giving 4.375 px.
        const float height = (previewElevations[(size_t) j] + previewElevations[(size_t) next]) / 360.0f + 0.5f;
        const auto segmentColour = colour.withAlpha ((0.05f + 0.55f * brightness) * (0.3f + 0.7f * height));
        const float width = 1.0f + 4.5f * height;

        // A new run starts only when the colour or width changes, and the final flush after the
        // loop draws the last run.
        if (segmentColour != runColour || width != runWidth)
        {
            flush();
            runColour = segmentColour;
            runWidth = width;
        }
        scratchPath.addLineSegment ({ a, b }, width);
    }
    flush();

    // A 16 px crosshair marks the trajectory centre at half the object colour's opacity.
    const auto centre =
        snapped (positionToScreen (t.centreAzimuth, t.centreDistance, (float) getWidth(), (float) getHeight()));
    g.setColour (colour.withAlpha ((juce::uint8) 0x80));
    scratchPath.clear();
    scratchPath.addLineSegment ({ centre.x - 8.0f, centre.y, centre.x + 8.0f, centre.y }, 1.2f);
    g.fillPath (scratchPath);
    scratchPath.clear();
    scratchPath.addLineSegment ({ centre.x, centre.y - 8.0f, centre.x, centre.y + 8.0f }, 1.2f);
    g.fillPath (scratchPath);
}

void SpatialMapComponent::paintObject (juce::Graphics& g, int index)
{
    const auto& o = objects[(size_t) index];
    const bool selected = index == selectedObject;
    const bool above = o.elevation >= 0.0f;
    const float diameter = discDiameter (o.elevation, selected);
    const float radius = 0.5f * diameter;
    const auto p = snapped (positionToScreen (o.azimuth, o.distance, (float) getWidth(), (float) getHeight()));
    const auto colour = objectColours[(size_t) index];

    if (selected)
    {
        // The selected disc gets a halo 8 px wider, fainter when it is below the horizon.
        g.setColour (colour.withAlpha ((juce::uint8) (above ? 0x4c : 0x26)));
        fillCircle (g, p, diameter + 8.0f);
    }

    const float level = std::min (levels[(size_t) index], 1.0f);
    const float ripple = ripplePhases[(size_t) index];
    auto body = colour;
    // Below 1% level there is no glow, pulse or brightening. The glow grows 6 px wider at full
    // level, and levels above 1 count as 1.
    if (level > 0.01f)
    {
        g.setColour (colour.withAlpha (0.2f * level));
        fillCircle (g, p, 2.0f * (radius + 8.0f + 6.0f * level));

        const auto pulse = pulseAt (ripple);
        if (pulse.strength > 0.01f)
        {
            g.setColour (colour.withAlpha (pulse.strength * level));
            strokeCircle (g, p, pulse.scale * (radius + 4.0f), 1.5f);
        }

        const float e = brighteningAt (ripple);
        if (e > 1.01f)
            body = brightened (colour, e);
    }

    g.setColour (body);
    strokeCircle (g, p, radius, 1.2f);
    // A disc below the horizon is filled at 30% alpha, and its number uses the object colour
    // instead of the dark on-disc colour.
    g.setColour (body.withAlpha (above ? 1.0f : 0.3f));
    fillCircle (g, p, diameter);

    g.setColour (above ? numberOnDisc : colour);
    numberGlyphs[(size_t) index].draw (g, juce::AffineTransform::translation (p));

    // The elevation label appears only beyond ±1 degree: above the disc when up and below it when
    // down. The OSC tag then moves 13 px lower so the two don't overlap.
    const bool labelBelow = selected && o.elevation < -1.0f;
    if (selected && std::abs (o.elevation) > 1.0f)
    {
        const float top = above ? p.y - (radius + 14.0f) : p.y + radius + 2.0f;
        g.setColour (colour.withAlpha ((juce::uint8) 0xd9));
        elevationGlyphsFor (juce::roundToInt (o.elevation)).draw (g, juce::AffineTransform::translation (p.x, top));
    }

    if (oscActive[(size_t) index] != 0)
    {
        g.setColour (Colours_CRV::accentStellar);
        oscGlyphs.draw (g, juce::AffineTransform::translation (p.x, p.y + radius + (labelBelow ? 14.0f : 1.0f) + 5.0f));
    }
}

const juce::GlyphArrangement& SpatialMapComponent::elevationGlyphsFor (int degrees)
{
    // One cached arrangement holds the last whole degree shown, and only the selected object asks
    // for it. Positive values get a "+" and every value gets a degree sign.
    if (! elevationGlyphsValid || degrees != elevationGlyphsDegrees)
    {
        // Built only when the shown value changes, not every frame.
        const juce::String text =
            (degrees > 0 ? "+" : "") + juce::String (degrees) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        elevationGlyphs.clear();
        addText (elevationGlyphs, elevationFont, text, { -18.0f, 0.0f, 36.0f, 12.0f }, juce::Justification::centred);
        elevationGlyphsDegrees = degrees;
        elevationGlyphsValid = true;
    }
    return elevationGlyphs;
}
