/*
 * Tests the spatial map: the static mapping between azimuth and distance and screen pixels, disc
 * and hit sizes, the star field built from a fixed sequence, mouse hit-testing and dragging
 * reported to a listener and two drag callbacks, painted pixels for disabled, elevated, active and
 * selected objects, and PNG snapshots of trajectory shapes. All geometry is checked at the
 * editor's 556 by 408 size, so the pixel expectations scale from mapRadius. Mouse tests call
 * mouseDown, mouseDrag and mouseUp directly and compare the ordered event list that RecordingMap
 * builds.
 */
#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "editor/SpatialMapComponent.h"
#include "engine/ObjectTrajectory.h"
#include "engine/TrajectoryShapes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using ComponentTestUtils::mouseEventAt;

namespace
{
constexpr int mapWidth = 556;
constexpr int mapHeight = 408;
// The outer ring is 45 percent of the height: 0.45 * 408 = 183.6 px, so a point 91.8 px from the
// centre lies at distance 0.5.
constexpr float mapRadius = 0.45f * (float) mapHeight;
// (278, 204); every offset below is measured from here, with screen y growing downward.
const juce::Point<float> mapCentre { 0.5f * mapWidth, 0.5f * mapHeight };

using Map = SpatialMapComponent;

// A map of the editor's size that records every callback in the order it is raised.
struct RecordingMap : Map::Listener
{
    RecordingMap()
    {
        map.setSize (mapWidth, mapHeight);
        map.addListener (this);
        // The drag callbacks and the listener calls push into one vector, so the tests can check
        // their relative order.
        map.onDragStart = [this] (int i) { events.push_back ("start " + std::to_string (i)); };
        map.onDragEnd = [this] (int i) { events.push_back ("end " + std::to_string (i)); };
    }

    // The destructor body runs before the member map is destroyed, so the listener is removed
    // while the map still exists.
    ~RecordingMap() override { map.removeListener (this); }

    void objectPositionChanged (int index, float azimuthDegrees, float distance) override
    {
        events.push_back ("moved " + std::to_string (index));
        lastAzimuth = azimuthDegrees;
        lastDistance = distance;
    }

    void objectSelected (int index) override { events.push_back ("selected " + std::to_string (index)); }

    // place takes distance before elevation, while the object struct takes azimuth, elevation,
    // distance, enabled.
    void place (int index, float azimuth, float distance, float elevation = 0.0f, bool enabled = true)
    {
        map.setObject (index, { azimuth, elevation, distance, enabled });
    }

    // Goes through the same static mapping the geometry tests check, from whatever the map now
    // stores for the object.
    juce::Point<float> screenOf (int index) const
    {
        const auto& o = map.getObject (index);
        return Map::positionToScreen (o.azimuth, o.distance, (float) mapWidth, (float) mapHeight);
    }

    // These call the map's handlers directly with events built at p by
    // ComponentTestUtils::mouseEventAt.
    void press (juce::Point<float> p) { map.mouseDown (mouseEventAt (map, p)); }
    void dragTo (juce::Point<float> p) { map.mouseDrag (mouseEventAt (map, p)); }
    void release (juce::Point<float> p) { map.mouseUp (mouseEventAt (map, p)); }

    Map map;
    std::vector<std::string> events;
    float lastAzimuth = 0.0f, lastDistance = 0.0f;
};

juce::Image render (Map& map)
{
    // A cleared ARGB software image the size of the map; calling paint directly draws only the map
    // itself.
    juce::Image image (juce::Image::ARGB, map.getWidth(), map.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    map.paint (g);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    // getPixelAt takes integers, so the point is rounded to the nearest pixel.
    return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
}

void expectColourNear (juce::Colour actual, float r, float g, float b, float tolerance, const char* what)
{
    EXPECT_NEAR ((float) actual.getRed(), r, tolerance) << what;
    EXPECT_NEAR ((float) actual.getGreen(), g, tolerance) << what;
    EXPECT_NEAR ((float) actual.getBlue(), b, tolerance) << what;
}
} // namespace

TEST (SpatialMapGeometry, MousePositionsGiveAzimuthAndClampedDistance)
{
    // Up is azimuth 0 and left is positive, so azimuth turns counter-clockwise from the top;
    // distance is pixel length over mapRadius, capped at 1, e.g. (-45.9, -45.9) is 64.91 px, and
    // 64.91 / 183.6 = 0.3536 at 45 degrees.
    const struct
    {
        float dx, dy; // from the centre, px
        float azimuth, distance;
    } cases[] = {
        { 0.0f, -91.8f, 0.0f, 0.5f },                                         // straight up: front
        { -91.8f, 0.0f, 90.0f, 0.5f },                                        // left
        { 91.8f, 0.0f, -90.0f, 0.5f },                                        // right
        { -45.9f, -45.9f, 45.0f, 0.3535534f }, { 0.0f, -400.0f, 0.0f, 1.0f }, // beyond the outer ring
        { 300.0f, 300.0f, -135.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto p =
            Map::screenToPosition (mapCentre + juce::Point<float> (c.dx, c.dy), (float) mapWidth, (float) mapHeight);
        EXPECT_NEAR (p.azimuth, c.azimuth, 1.0e-3f) << c.dx << ", " << c.dy;
        EXPECT_NEAR (p.distance, c.distance, 1.0e-5f) << c.dx << ", " << c.dy;
    }

    // Straight down is the back, +-180.
    const auto back =
        Map::screenToPosition (mapCentre + juce::Point<float> (0.0f, 50.0f), (float) mapWidth, (float) mapHeight);
    // The back may come out as +180 or -180, so only the magnitude is checked.
    EXPECT_NEAR (std::abs (back.azimuth), 180.0f, 1.0e-3f);
}

TEST (SpatialMapGeometry, PositionsRoundTripThroughTheScreen)
{
    const struct
    {
        float azimuth, distance;
        // Offsets are distance * mapRadius times (-sin az, -cos az): for -60 at 0.3, x = 0.3 *
        // 183.6 * 0.866 and y = -0.3 * 183.6 * 0.5.
        float dx, dy; // expected offset from the centre, px
    } cases[] = {
        { 0.0f, 1.0f, 0.0f, -mapRadius },
        { 90.0f, 1.0f, -mapRadius, 0.0f },
        { -90.0f, 0.5f, 0.5f * mapRadius, 0.0f },
        { 180.0f, 0.25f, 0.0f, 0.25f * mapRadius },
        { 135.0f, 0.8f, -0.8f * mapRadius * 0.7071068f, 0.8f * mapRadius * 0.7071068f },
        { -60.0f, 0.3f, 0.3f * mapRadius * 0.8660254f, -0.3f * mapRadius * 0.5f },
    };

    for (const auto& c : cases)
    {
        const auto screen = Map::positionToScreen (c.azimuth, c.distance, (float) mapWidth, (float) mapHeight);
        EXPECT_NEAR (screen.x - mapCentre.x, c.dx, 1.0e-3f) << c.azimuth;
        EXPECT_NEAR (screen.y - mapCentre.y, c.dy, 1.0e-3f) << c.azimuth;

        const auto back = Map::screenToPosition (screen, (float) mapWidth, (float) mapHeight);
        // The difference is taken modulo 360, so an azimuth that comes back as its equivalent at
        // -180 or +180 still counts as a round trip.
        EXPECT_NEAR (std::remainder (back.azimuth - c.azimuth, 360.0f), 0.0f, 1.0e-3f) << c.azimuth;
        EXPECT_NEAR (back.distance, c.distance, 1.0e-5f) << c.azimuth;
    }
}

TEST (SpatialMapGeometry, DiscsGrowWithElevationAndHitRadiiNeverShrinkBelowTenPixels)
{
    const struct
    {
        // Level discs are 14 px and selection adds 4; full elevation up adds 5 and full elevation
        // down takes 3, with 30 degrees giving half of that change. In every row the hit radius is
        // max(10, diameter / 2 + 2), e.g. 19 / 2 + 2 = 11.5.
        float elevation;
        bool selected;
        float diameter, hitRadius;
    } cases[] = {
        { 0.0f, false, 14.0f, 10.0f },   { 0.0f, true, 18.0f, 11.0f },    { 90.0f, false, 19.0f, 11.5f },
        { 90.0f, true, 23.0f, 13.5f },   { -90.0f, false, 11.0f, 10.0f }, { -90.0f, true, 15.0f, 10.0f },
        { 30.0f, false, 16.5f, 10.25f }, { -30.0f, true, 16.5f, 10.25f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (Map::discDiameter (c.elevation, c.selected), c.diameter, 1.0e-4f)
            << c.elevation << " " << c.selected;
        EXPECT_NEAR (Map::hitRadius (c.elevation, c.selected), c.hitRadius, 1.0e-4f)
            << c.elevation << " " << c.selected;
    }
}

TEST (SpatialMapComponent, StarFieldComesFromTheFixedSequence)
{
    const auto stars = Map::makeStarField();

    // The first two stars, worked out from the generator (state 95218192, six outputs each).
    EXPECT_NEAR (stars[0].x, 0.3930784f, 1.0e-6f);
    EXPECT_NEAR (stars[0].y, 0.8336741f, 1.0e-6f);
    EXPECT_NEAR (stars[0].phase, 5.4966127f, 1.0e-5f);
    EXPECT_NEAR (stars[0].speed, 1.6993591f, 1.0e-6f);
    EXPECT_EQ (stars[0].size, 2.0f);
    EXPECT_EQ (stars[0].colour, juce::Colour (0xffe0f0fa));
    EXPECT_NEAR (stars[1].x, 0.1269875f, 1.0e-6f);
    EXPECT_NEAR (stars[1].phase, 1.4958687f, 1.0e-5f);
    EXPECT_EQ (stars[1].size, 1.0f);

    // Two fresh maps must hold identical stars that match makeStarField, so the field doesn't
    // depend on the instance. Each speed must stay within 0.7 to 2.1, some star must have the
    // colour counted as warm, and fewer must have the violet one.
    Map a, b;
    int warm = 0, violet = 0;
    for (size_t i = 0; i < stars.size(); ++i)
    {
        EXPECT_EQ (a.getStars()[i].x, b.getStars()[i].x);
        EXPECT_EQ (a.getStars()[i].phase, stars[i].phase);
        ASSERT_GE (stars[i].speed, 0.7f);
        ASSERT_LE (stars[i].speed, 2.1f);
        warm += stars[i].colour == juce::Colour (0xfff0d8a8) ? 1 : 0;
        violet += stars[i].colour == juce::Colour (0xffc0a8f0) ? 1 : 0;
    }
    EXPECT_GT (warm, 0);
    EXPECT_LT (violet, warm);
}

TEST (SpatialMapComponent, HitTestingPrefersTheSelectedObjectThenHigherNumbers)
{
    RecordingMap m;
    // Objects 2, 7 and 9 sit on the same spot, with 9 disabled, and 0 sits elsewhere, so selecting
    // 0 leaves the stack with no selected object in it.
    m.place (2, 30.0f, 0.5f);
    m.place (7, 30.0f, 0.5f);
    m.place (9, 30.0f, 0.5f, 0.0f, false); // disabled: never hit, though on top
    m.place (0, -90.0f, 0.7f);
    const auto spot = m.screenOf (2);

    // With no selected object under the point, the higher number, 7, wins; selecting 2 makes it
    // win; once 7 is disabled, 2 is all that is left.
    m.map.setSelectedObject (0);
    EXPECT_EQ (m.map.findObjectAt (spot), 7);

    m.map.setSelectedObject (2);
    EXPECT_EQ (m.map.findObjectAt (spot), 2);

    m.place (7, 30.0f, 0.5f, 0.0f, false);
    m.map.setSelectedObject (0);
    EXPECT_EQ (m.map.findObjectAt (spot), 2);

    // Hit radius: 10 px for an unselected level disc, 11 px for the selected one.
    const auto zero = m.screenOf (0);
    // Object 0 is level, so its hit radius is 10 px unselected and 11 px selected: 10.5 px away
    // misses while 2 is selected and hits once 0 is.
    m.map.setSelectedObject (2);
    EXPECT_EQ (m.map.findObjectAt (zero + juce::Point<float> (9.9f, 0.0f)), 0);
    EXPECT_EQ (m.map.findObjectAt (zero + juce::Point<float> (10.5f, 0.0f)), -1);
    m.map.setSelectedObject (0);
    EXPECT_EQ (m.map.findObjectAt (zero + juce::Point<float> (10.5f, 0.0f)), 0);

    // A disabled object isn't hit even at its own centre.
    m.place (0, -90.0f, 0.7f, 0.0f, false);
    EXPECT_EQ (m.map.findObjectAt (zero), -1);
}

TEST (SpatialMapComponent, DragSelectsStartsMovesAzimuthAndDistanceAndEndsOnce)
{
    RecordingMap m;
    m.place (3, 0.0f, 0.5f, 25.0f);
    m.map.setSelectedObject (0);

    // 3.6 px off the centre of object 3, which is within 10 px even unselected; the press selects
    // it first and then starts the drag.
    m.press (m.screenOf (3) + juce::Point<float> (3.0f, 2.0f));
    EXPECT_EQ (m.map.getDragIndex(), 3);
    EXPECT_EQ (m.events, (std::vector<std::string> { "selected 3", "start 3" }));

    // Half the radius to the left is azimuth 90 at distance 0.5, and each drag step reports
    // exactly one "moved".
    m.dragTo (mapCentre + juce::Point<float> (-0.5f * mapRadius, 0.0f));
    ASSERT_EQ (m.events.size(), 3u);
    EXPECT_EQ (m.events.back(), "moved 3");
    EXPECT_NEAR (m.lastAzimuth, 90.0f, 1.0e-3f);
    EXPECT_NEAR (m.lastDistance, 0.5f, 1.0e-5f);

    // Twice the radius straight down is past the outer ring, so distance is clamped to 1 at the
    // back.
    m.dragTo (mapCentre + juce::Point<float> (0.0f, 2.0f * mapRadius));
    EXPECT_NEAR (std::abs (m.lastAzimuth), 180.0f, 1.0e-3f);
    EXPECT_EQ (m.lastDistance, 1.0f);

    const auto& moved = m.map.getObject (3);
    EXPECT_NEAR (std::abs (moved.azimuth), 180.0f, 1.0e-3f);
    EXPECT_EQ (moved.distance, 1.0f);
    // The drag changes only azimuth and distance; elevation and enabled keep their values.
    EXPECT_EQ (moved.elevation, 25.0f);
    EXPECT_TRUE (moved.enabled);

    // The second release comes after the drag has ended and must raise no second end.
    m.release ({});
    m.release ({});
    EXPECT_EQ (m.events.back(), "end 3");
    EXPECT_EQ (std::count (m.events.begin(), m.events.end(), "end 3"), 1);
    EXPECT_EQ (m.map.getDragIndex(), -1);
}

TEST (SpatialMapComponent, ClickOnEmptySpaceStartsNothingAndItsReleaseRaisesNothing)
{
    RecordingMap m;
    m.place (0, 0.0f, 0.5f);
    m.place (5, 0.0f, 0.9f, 0.0f, false); // disabled objects are empty space

    // The centre is 91.8 px from object 0, well outside its hit radius, and object 5 is disabled,
    // so neither press starts a drag and nothing that follows raises an event.
    for (const auto p : { mapCentre, m.screenOf (5) })
    {
        m.press (p);
        EXPECT_EQ (m.map.getDragIndex(), -1);
        m.dragTo (p + juce::Point<float> (40.0f, 10.0f));
        m.release (p);
    }

    EXPECT_TRUE (m.events.empty());
    EXPECT_EQ (m.map.getObject (5).distance, 0.9f);
}

struct SpatialMapPaint : ::testing::Test
{
    SpatialMapPaint()
    {
        map.setSize (mapWidth, mapHeight);
        map.setTime (3.0f);
        // A fixed time makes the animated parts draw the same on every render; selecting 11 leaves
        // object 0, which the tests draw, unselected.
        map.setSelectedObject (11);
    }

    juce::Point<float> spot() const
    {
        // 90 degrees at distance 0.5 is 91.8 px left of the centre, (186.2, 204), which rounds to
        // (186, 204).
        const auto p = Map::positionToScreen (90.0f, 0.5f, (float) mapWidth, (float) mapHeight);
        return { std::round (p.x), std::round (p.y) };
    }

    void show (float elevation, bool enabled = true) { map.setObject (0, { 90.0f, elevation, 0.5f, enabled }); }

    Map map;
};

TEST_F (SpatialMapPaint, DisabledObjectsAreNotDrawn)
{
    const auto empty = render (map);
    show (0.0f, false);
    map.setLevel (0, 1.0f);
    map.setOscActive (0, true);

    const auto disabled = render (map);
    // Checks every third pixel each way: a disabled object with full level and OSC activity must
    // leave the image as it was with no object.
    for (int y = 0; y < mapHeight; y += 3)
        for (int x = 0; x < mapWidth; x += 3)
            ASSERT_EQ (disabled.getPixelAt (x, y), empty.getPixelAt (x, y)) << x << ", " << y;

    show (0.0f);
    // Enabling the same object must change a pixel inside its disc.
    EXPECT_NE (pixelAt (render (map), spot() + juce::Point<float> (4.0f, -1.0f)),
               pixelAt (empty, spot() + juce::Point<float> (4.0f, -1.0f)));
}

TEST_F (SpatialMapPaint, DiscsBelowTheListenerAreDrawnAtThirtyPercent)
{
    const auto inside = spot() + juce::Point<float> (4.0f, -1.0f); // inside the disc, clear of its number
    const auto background = pixelAt (render (map), inside);
    const auto colour = Map::objectColours[0];

    show (30.0f);
    const auto above = pixelAt (render (map), inside);
    // Above the listener the disc is drawn in its palette colour at full strength, to within 2
    // levels.
    expectColourNear (above, colour.getRed(), colour.getGreen(), colour.getBlue(), 2.0f, "above");

    show (-30.0f);
    const auto below = pixelAt (render (map), inside);
    // At -30 each channel is a 30 percent blend over the background, e.g. 200 over 20 gives 0.3 *
    // 200 + 0.7 * 20 = 74.
    const auto mix = [] (juce::uint8 c, juce::uint8 bg) { return 0.3f * (float) c + 0.7f * (float) bg; };
    expectColourNear (below, mix (colour.getRed(), background.getRed()), mix (colour.getGreen(), background.getGreen()),
                      mix (colour.getBlue(), background.getBlue()), 3.0f, "below");
}

TEST_F (SpatialMapPaint, ActivityGlowsAndBrightensOnlyAboveTheThreshold)
{
    show (0.0f);
    const auto glowSpot = spot() + juce::Point<float> (13.0f, 0.0f); // beyond the disc, inside the glow
    const auto inside = spot() + juce::Point<float> (4.0f, -1.0f);

    map.setRipplePhase (0, 0.02f);
    map.setLevel (0, 0.0f);
    const auto quiet = render (map);
    // A level of 0.005 must give the same pixels as silence, both in the glow and inside the disc,
    // so the threshold lies above 0.005.
    map.setLevel (0, 0.005f);
    const auto barely = render (map);
    EXPECT_EQ (pixelAt (barely, glowSpot), pixelAt (quiet, glowSpot));
    EXPECT_EQ (pixelAt (barely, inside), pixelAt (quiet, inside));
    EXPECT_EQ (pixelAt (quiet, inside), Map::objectColours[0]);

    map.setLevel (0, 1.0f);
    const auto loud = render (map);
    EXPECT_GT (pixelAt (loud, glowSpot).getPerceivedBrightness(), pixelAt (quiet, glowSpot).getPerceivedBrightness());

    // Ripple phase 0.02 brightens by e = 1.3333: each channel v becomes 255 - (255 - v) / e.
    const auto c = Map::objectColours[0];
    // e.g. v = 60 becomes 255 - 195 / 1.3333 = 108.75.
    const auto lift = [] (juce::uint8 v) { return 255.0f - (255.0f - (float) v) / 1.3333334f; };
    expectColourNear (pixelAt (loud, inside), lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), 2.0f,
                      "brightened");
}

TEST_F (SpatialMapPaint, PreviewFollowsTheSelectedObjectsShape)
{
    // An orbit at distance 0.8 around the front, its current phase 1/6 in: forward runs
    // u = 1 - phase, so the brightest part of the path sits at azimuth -60.
    map.setObject (11, { 0.0f, 0.0f, 0.8f, true });
    const auto onPath = Map::positionToScreen (-60.0f, 0.8f, (float) mapWidth, (float) mapHeight);
    // Sampled before the trajectory is set, so the only change at this point comes from the
    // preview.
    const auto without = pixelAt (render (map), onPath);

    Map::TrajectoryState orbit;
    orbit.centreDistance = 0.8f;
    orbit.shape = TrajectoryShapes::orbit;
    orbit.phase = 1.0f / 6.0f;
    // Only centreDistance, shape and phase are set; every other field of the state keeps its
    // default.
    map.setTrajectory (11, orbit);
    const auto with = pixelAt (render (map), onPath);
    EXPECT_GT ((int) with.getRed(), (int) without.getRed() + 40);

    // Not for a disabled selected object, nor for an unselected one.
    map.setObject (11, { 0.0f, 0.0f, 0.8f, false });
    EXPECT_EQ (pixelAt (render (map), onPath), without);
    map.setObject (11, { 0.0f, 0.0f, 0.8f, true });
    // Object 11 keeps its orbit, but the preview follows the selection, so selecting 10 takes it
    // away.
    map.setSelectedObject (10);
    map.setObject (10, { -90.0f, 0.0f, 0.2f, true });
    EXPECT_EQ (pixelAt (render (map), onPath), without);
}

TEST (SpatialMapSnapshots, RendersShapesWithActivityToPngs)
{
    // Declared before the maps, so the array outlives every map that reads it through
    // setTrajectorySource.
    std::array<ObjectTrajectory, ParamIDs::numObjects> trajectories;
    // A fixed seed makes the random shape and each rendered image repeat from run to run.
    juce::Random random (7);

    const struct
    {
        int shape;
        const char* name;
        float azimuth, elevation, distance;
    } shots[] = {
        { TrajectoryShapes::orbit, "Orbit", 30.0f, 20.0f, 0.6f },
        { TrajectoryShapes::heart, "Heart", 0.0f, 10.0f, 0.35f },
        { TrajectoryShapes::random, "Random", -40.0f, 0.0f, 0.5f },
        { TrajectoryShapes::spiral, "Spiral", 120.0f, -20.0f, 0.3f },
        { TrajectoryShapes::helix, "Helix", -100.0f, 0.0f, 0.7f },
    };

    for (const auto& shot : shots)
    {
        Map map;
        map.setSize (mapWidth, mapHeight);
        map.setTime (7.3f);
        map.setTrajectorySource (&trajectories);

        for (int i = 0; i < ParamIDs::numObjects; ++i)
        {
            // (i * 37) % 120 - 60 spreads elevations over -60 to 59, e.g. -60, -23, 14 for i = 0,
            // 1, 2.
            const float elevation = (float) ((i * 37) % 120 - 60);
            map.setObject (i, { (float) i * 30.0f - 165.0f, elevation, 0.35f + 0.05f * (float) (i % 6), true });
            // Levels cycle through 0, 1/3, 2/3 and 1, so some discs are quiet and some glow.
            map.setLevel (i, (float) (i % 4) / 3.0f);
            map.setRipplePhase (i, 0.015f * (float) i);
        }
        map.setOscActive (4, true);

        const int selected = 2;
        ObjectTrajectory::Input in;
        in.shape = shot.shape;
        in.speed = 0.4f;
        in.azimuth = shot.azimuth;
        in.elevation = shot.elevation;
        in.distance = shot.distance;
        // Forty updates of 0.01 each move the selected object along its path, so the snapshot
        // shows it part-way along.
        for (int block = 0; block < 40; ++block)
            trajectories[(size_t) selected].update (in, 0.01, random);

        const auto now = trajectories[(size_t) selected].getEffectivePosition();
        map.setObject (selected, { now.azimuth, now.elevation, now.distance, true });
        map.setSelectedObject (selected);
        map.setTrajectory (selected, Map::trajectoryStateOf (trajectories[(size_t) selected], shot.shape, true));

        const auto file = ComponentTestUtils::writeSnapshot (map, juce::String ("SpatialMap_") + shot.name + ".png");
        // A size above 10000 bytes only shows that a substantial image was written.
        EXPECT_GT (file.getSize(), 10000) << file.getFullPathName();
    }
}
