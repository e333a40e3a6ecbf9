#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/DelaySectionComponent.h"
#include "editor/EditorContext.h"
#include "editor/GlobalOffsetDrawerComponent.h"
#include "editor/ObjectButtonsComponent.h"
#include "editor/ObjectStripComponent.h"
#include "editor/OscPanelComponent.h"
#include "editor/SidebarSectionComponent.h"
#include "editor/SpatialMapComponent.h"
#include "editor/ToneSectionComponent.h"
#include "editor/TopBarComponent.h"
#include "state/GlobalOffsetDelta.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>

// The plug-in window: a fixed 820 x 580 surface holding the top bar, the spatial map with the
// global offset drawer over its left edge, the sidebar (the DELAY, MOD, TONE and MIX sections
// and the OSC panel) and, along the bottom, the object buttons over the selected object's strip.
// Each area is a component bound to what it shows; the window lays them out, paints the
// panels behind them, keeps the selected object, and runs a 33 ms timer (200 ms while hidden)
// for the views that follow the audio thread: the map, the strip's state and the undo buttons.
class CorvaneEditor : public juce::AudioProcessorEditor, public juce::Timer, public SpatialMapComponent::Listener
{
public:
    static constexpr int editorWidth = 820;
    static constexpr int editorHeight = 580;
    static constexpr int visibleTimerMs = 33;
    static constexpr int hiddenTimerMs = 200;

    explicit CorvaneEditor (const EditorContext& context);
    ~CorvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Command+Z undoes, command+shift+Z redoes.
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void timerCallback() override;

    // Map listener: a dragged object's new place, a clicked object.
    void objectPositionChanged (int index, float azimuthDegrees, float distance) override;
    void objectSelected (int index) override;

    // Shows object `index` (clamped to 0..11) in the strip, the map and the object buttons.
    void selectObject (int index);
    int getSelectedObject() const noexcept { return selectedObject; }

    // The window's areas.
    TopBarComponent& getTopBar() noexcept { return topBar; }
    SpatialMapComponent& getSpatialMap() noexcept { return spatialMap; }
    GlobalOffsetDrawerComponent& getDrawer() noexcept { return globalOffsetDrawer; }
    DelaySectionComponent& getDelaySection() noexcept { return delaySection; }
    SidebarSectionComponent& getModSection() noexcept { return modSection; }
    ToneSectionComponent& getToneSection() noexcept { return toneSection; }
    SidebarSectionComponent& getMixSection() noexcept { return mixSection; }
    OscPanelComponent& getOscPanel() noexcept { return oscPanel; }
    ObjectButtonsComponent& getObjectButtons() noexcept { return objectButtons; }
    ObjectStripComponent& getObjectStrip() noexcept { return objectStrip; }

private:
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float parameterValue (const juce::String& id, float fallback = 0.0f) const;

    void setupMap();
    void setupDrawer();

    // Timer steps.
    void refreshMapAnimation();
    void refreshMapObjects();

    EditorContext context;
    // The trajectories the map draws this tick: a copy of what the audio thread published.
    TrajectoryPublisher::Trajectories drawnTrajectories;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;

    SpatialMapComponent spatialMap;
    GlobalOffsetDrawerComponent globalOffsetDrawer;
    DelaySectionComponent delaySection;
    SidebarSectionComponent modSection;
    TopBarComponent topBar;
    OscPanelComponent oscPanel;
    ObjectStripComponent objectStrip;
    ObjectButtonsComponent objectButtons;
    ToneSectionComponent toneSection;
    SidebarSectionComponent mixSection;

    int selectedObject = 0;
    std::array<std::unique_ptr<juce::ParameterAttachment>, GlobalOffsetDelta::numOffsets> drawerAttachments;
    std::unique_ptr<juce::ParameterAttachment> mapDragAzimuth, mapDragDistance;
    float mapTime = 0.0f;
    std::array<float, ParamIDs::numObjects> smoothedLevels {}, ripplePhases {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};
