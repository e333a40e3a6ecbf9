#pragma once

#include "editor/CRVLookAndFeel.h"
#include "engine/ObjectTrajectory.h"
#include "vocabulary/ParameterIds.h"

#include <array>
#include <functional>

// Top-down view of the twelve objects around the listener: a drifting star field, distance
// rings, the listener marker, the selected object's trajectory path and one disc per enabled
// object, sized by elevation and lit by audio activity. Discs can be dragged to a new azimuth
// and distance. The map owns no parameters: the editor pushes the display state through the
// setters, then calls repaint(), and turns the callbacks into parameter writes.
class SpatialMapComponent : public juce::Component
{
public:
    static constexpr int numStars = 80;
    static constexpr int numPreviewPoints = 240;

    // Object colours, indexed by object; shared with the object buttons and controls.
    static const std::array<juce::Colour, ParamIDs::numObjects> objectColours;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void objectPositionChanged (int index, float azimuthDegrees, float distance) = 0;
        virtual void objectSelected (int index) = 0;
    };

    struct ObjectState
    {
        float azimuth = 0.0f;   // degrees, positive to the listener's left
        float elevation = 0.0f; // degrees
        float distance = 0.5f;  // 0..1
        bool enabled = false;
    };

    // What the path preview needs of an object's trajectory.
    struct TrajectoryState
    {
        float centreAzimuth = 0.0f;
        float centreElevation = 0.0f;
        float centreDistance = 0.5f;
        int shape = 0;      // TrajectoryShapes::Shape, 0 = none
        float phase = 0.0f; // 0..1
        bool forward = true;
        float randomOffset = 0.0f; // the Random motion's current time (2 pi x random phase)
    };

    struct Star
    {
        float x = 0.0f, y = 0.0f; // 0..1 across the map
        float phase = 0.0f;       // 0..2 pi
        float speed = 0.0f;       // twinkle rate, rad/s
        float size = 1.0f;        // px
        juce::Colour colour;
    };

    struct MapPosition
    {
        float azimuth = 0.0f;  // degrees, -180..180
        float distance = 0.0f; // 0..1
    };

    SpatialMapComponent();
    ~SpatialMapComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    std::function<void (int index)> onDragStart;
    std::function<void (int index)> onDragEnd;

    // Display state, pushed by the editor on every tick. Indices outside 0..11 are ignored.
    void setObject (int index, const ObjectState& state);
    void setTime (float seconds) noexcept { time = seconds; }
    void setLevel (int index, float level);
    void setRipplePhase (int index, float phase);
    void setOscActive (int index, bool active);
    void setTrajectory (int index, const TrajectoryState& state);
    // The preview record of an object from the processor's trajectory state and its shape and
    // direction parameters.
    static TrajectoryState trajectoryStateOf (const ObjectTrajectory& trajectory, int shape, bool forward);
    void setSelectedObject (int index);
    // The processor's trajectory states, read for the Random shape's preview; may be null.
    void setTrajectorySource (const std::array<ObjectTrajectory, ParamIDs::numObjects>* source) noexcept
    {
        trajectorySource = source;
    }

    const ObjectState& getObject (int index) const { return objects[(size_t) index]; }
    float getTime() const noexcept { return time; }
    int getSelectedObject() const noexcept { return selectedObject; }
    int getDragIndex() const noexcept { return dragIndex; }
    const std::array<Star, numStars>& getStars() const noexcept { return stars; }

    // The star field every map shows, from a fixed linear congruential sequence.
    static std::array<Star, numStars> makeStarField();

    // Where an object sits in a map of the given size (not snapped to pixels).
    static juce::Point<float> positionToScreen (float azimuthDegrees, float distance, float width, float height);
    // The azimuth and distance under a point of a map of the given size; distance stops at 1.
    static MapPosition screenToPosition (juce::Point<float> point, float width, float height);
    // Disc diameter in px: higher objects look bigger, lower ones smaller.
    static float discDiameter (float elevationDegrees, bool selected);
    // How close (px) the mouse must be to a disc's centre to take it.
    static float hitRadius (float elevationDegrees, bool selected);

    // The object a press at this point takes: the selected one first, then the highest
    // enabled number; -1 for none.
    int findObjectAt (juce::Point<float> point) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void rebuildStaticLayers();
    void paintStars (juce::Graphics& g);
    void computePreviewPoints (const TrajectoryState& t);
    void paintPreview (juce::Graphics& g);
    void paintObject (juce::Graphics& g, int index);
    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter);
    void strokeCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float stroke);
    const juce::GlyphArrangement& elevationGlyphsFor (int degrees);

    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    juce::ListenerList<Listener> listeners;

    std::array<ObjectState, ParamIDs::numObjects> objects {};
    std::array<float, ParamIDs::numObjects> levels {};
    std::array<float, ParamIDs::numObjects> ripplePhases {};
    std::array<juce::uint8, ParamIDs::numObjects> oscActive {};
    std::array<TrajectoryState, ParamIDs::numObjects> trajectories {};
    const std::array<ObjectTrajectory, ParamIDs::numObjects>* trajectorySource = nullptr;
    const std::array<Star, numStars> stars;
    float time = 0.0f;
    int selectedObject = 0;
    int dragIndex = -1;

    // Built for the current size: the vignetted void and the fixed grid with its labels.
    juce::Image background;
    juce::Path axesPath, diagonalsPath, ringsPath, markerOutlinePath, markerTicksPath, markerDotPath;
    juce::GlyphArrangement ringLabelGlyphs, letterGlyphs;

    // Built once: the fonts, and the object numbers and badge centred on the origin.
    juce::Font numberFont, elevationFont;
    std::array<juce::GlyphArrangement, ParamIDs::numObjects> numberGlyphs;
    juce::GlyphArrangement oscGlyphs;

    // Reused every frame so painting keeps its memory.
    juce::Path scratchPath;
    std::array<juce::Point<float>, numPreviewPoints> previewPoints {};
    std::array<float, numPreviewPoints> previewElevations {};
    juce::GlyphArrangement elevationGlyphs;
    int elevationGlyphsDegrees = 0;
    bool elevationGlyphsValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpatialMapComponent)
};
