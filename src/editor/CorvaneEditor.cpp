/*
 * Builds the plug-in window and keeps it in step with the processor. The constructor creates the
 * areas, wires the map's drags and the global offset drawer to parameter gestures, selects the
 * first object and records the first undo state. A timer then polls shared state: it smooths peak
 * levels into map ripples, copies the published trajectories into the map's object states, and
 * refreshes the strip, OSC panel and undo buttons. User edits pass through ParameterAttachment
 * gestures and finish with captureUndoState, so each drag or knob turn becomes one undo step.
 */
#include "editor/CorvaneEditor.h"

#include "editor/Colours_CRV.h"

#include <cmath>

namespace
{
constexpr int headerHeight = TopBarComponent::preferredHeight;
constexpr int sidebarOuterWidth = 264;
// Both paint and resized use these constants, so the painted panels and the laid-out areas stay
// lined up.
constexpr int stripHeight = 120;
} // namespace

//==============================================================================
CorvaneEditor::CorvaneEditor (const EditorContext& contextToUse) :
    juce::AudioProcessorEditor (contextToUse.processor),
    context (contextToUse),
    delaySection (contextToUse),
    modSection (contextToUse, SidebarSectionComponent::mod),
    topBar (contextToUse),
    oscPanel (contextToUse.osc),
    objectStrip (contextToUse),
    objectButtons (contextToUse),
    toneSection (contextToUse),
    mixSection (contextToUse, SidebarSectionComponent::mix)
{
    // Components created afterwards fall back to this look-and-feel; the destructor clears it only
    // if it is still the default.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());

    setupMap();
    setupDrawer();
    for (auto* area : std::initializer_list<juce::Component*> { &delaySection, &modSection, &mixSection, &topBar,
                                                                &oscPanel, &objectStrip, &objectButtons, &toneSection })
        addAndMakeVisible (*area);
    objectButtons.onObjectClicked = [this] (int index) { selectObject (index); };

    setLookAndFeel (&lookAndFeel.get());
    setSize (editorWidth, editorHeight);
    setWantsKeyboardFocus (true);

    // Selecting object 0 before capturing the undo state makes the initial state include a
    // selected object.
    selectObject (0);
    context.controller.captureUndoState ("Initial State");
    topBar.updateUndoButtons();
    // The timer runs at the visible rate first; visibilityChanged switches it to the other rate.
    startTimer (visibleTimerMs);
}

CorvaneEditor::~CorvaneEditor()
{
    stopTimer();
    spatialMap.removeListener (this);

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
juce::RangedAudioParameter* CorvaneEditor::parameter (const juce::String& id) const
{
    return context.parameters.getParameter (id);
}

float CorvaneEditor::parameterValue (const juce::String& id, float fallback) const
{
    // The value is converted from the normalised 0..1 form to the parameter's own units; a missing
    // id gives the fallback.
    if (auto* p = parameter (id))
        return p->convertFrom0to1 (p->getValue());
    return fallback;
}

//==============================================================================
void CorvaneEditor::setupMap()
{
    addAndMakeVisible (spatialMap);
    spatialMap.addListener (this);
    // The map reads the trajectories by pointer, and refreshMapObjects replaces them on every
    // tick.
    spatialMap.setTrajectorySource (&drawnTrajectories);

    // A drag is one gesture on the object's azimuth and distance.
    spatialMap.onDragStart = [this] (int index) {
        // The attachments' callbacks do nothing because the map shows positions through
        // refreshMapObjects; they are used only to write values inside a host gesture.
        for (auto [attachment, name] :
             { std::pair { &mapDragAzimuth, ParamIDs::azimuth }, std::pair { &mapDragDistance, ParamIDs::distance } })
            if (auto* p = parameter (ParamIDs::objectParam (index, name)))
            {
                *attachment = std::make_unique<juce::ParameterAttachment> (*p, [] (float) {});
                (*attachment)->beginGesture();
            }
    };
    // When a drag ends, both gestures are closed and one undo state is captured for the whole
    // move.
    spatialMap.onDragEnd = [this] (int) {
        for (auto* attachment : { &mapDragAzimuth, &mapDragDistance })
            if (*attachment != nullptr)
            {
                (*attachment)->endGesture();
                // Resetting the attachment sends later objectPositionChanged calls down the
                // direct-write path.
                attachment->reset();
            }
        context.controller.captureUndoState ("Move Object");
        topBar.updateUndoButtons();
    };
}

void CorvaneEditor::objectPositionChanged (int index, float azimuthDegrees, float distance)
{
    // Inside a drag the gesture's attachments write; a move from elsewhere writes directly.
    if (mapDragAzimuth != nullptr && mapDragDistance != nullptr)
    {
        // The gesture branch needs both attachments; if either parameter is missing, the direct
        // write below is used.
        mapDragAzimuth->setValueAsPartOfGesture (azimuthDegrees);
        mapDragDistance->setValueAsPartOfGesture (distance);
        return;
    }
    for (auto [name, value] :
         { std::pair { ParamIDs::azimuth, azimuthDegrees }, std::pair { ParamIDs::distance, distance } })
        if (auto* p = parameter (ParamIDs::objectParam (index, name)))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void CorvaneEditor::objectSelected (int index)
{
    selectObject (index);
}

void CorvaneEditor::setupDrawer()
{
    addAndMakeVisible (globalOffsetDrawer);
    // The drawer starts open or closed from the session, without animating.
    globalOffsetDrawer.setOpenImmediately (context.session.isDrawerOpen());

    // The knobs show their parameters whoever moves them (host automation, OSC, undo).
    for (int offset = 0; offset < GlobalOffsetDelta::numOffsets; ++offset)
        if (auto* p = parameter (ParamIDs::globalOffsetIds[offset]))
            drawerAttachments[(size_t) offset] =
                std::make_unique<juce::ParameterAttachment> (*p, [this, offset] (float value) {
                    // The knob is written only when it differs by more than 1e-6, so an echo of
                    // the knob's own write does not move it again.
                    if (std::abs (value - (float) globalOffsetDrawer.getKnob (offset).getValue()) > 1.0e-6f)
                        globalOffsetDrawer.setKnobValue (offset, value);
                });
    // The initial update makes each knob show its parameter's current value.
    for (auto& attachment : drawerAttachments)
        if (attachment != nullptr)
            attachment->sendInitialUpdate();

    // A drag is one gesture; the knob sets its parameter and the objects follow it by the
    // session's rule at once.
    globalOffsetDrawer.onDragStart = [this] (int offset) { context.globalOffsets.beginGesture (offset); };
    // The callback's delta argument is ignored; the knob's absolute value is written, and the
    // offsets are applied to the objects at once.
    globalOffsetDrawer.onValueDelta = [this] (int offset, float) {
        if (auto& attachment = drawerAttachments[(size_t) offset])
            attachment->setValueAsPartOfGesture ((float) globalOffsetDrawer.getKnob (offset).getValue());
        context.globalOffsets.applyParameterChanges();
    };
    globalOffsetDrawer.onDragEnd = [this] (int) {
        context.globalOffsets.endGesture();
        // One undo state is captured for each finished drag.
        context.controller.captureUndoState ("Adjust Global Tap");
    };
    globalOffsetDrawer.onOpenChanged = [this] {
        context.session.setDrawerOpen (globalOffsetDrawer.isOpen());
        // The width is re-applied after a toggle because resized only runs when the window is
        // resized.
        globalOffsetDrawer.setBounds (globalOffsetDrawer.getX(), globalOffsetDrawer.getY(),
                                      globalOffsetDrawer.getCurrentWidth(), globalOffsetDrawer.getHeight());
        globalOffsetDrawer.repaint();
    };
}

//==============================================================================
void CorvaneEditor::selectObject (int index)
{
    // Clamping keeps the index in range, so -1 becomes 0 and a value past the end becomes
    // numObjects - 1.
    selectedObject = juce::jlimit (0, ParamIDs::numObjects - 1, index);
    objectStrip.selectObject (selectedObject);
    objectButtons.setSelectedObject (selectedObject);
    spatialMap.setSelectedObject (selectedObject);
    spatialMap.repaint();
    repaint();
}

bool CorvaneEditor::keyPressed (const juce::KeyPress& key)
{
    const bool isZ = key.getKeyCode() == 'Z' || key.getKeyCode() == 'z';
    if (! isZ)
        return false;

    // The mask keeps only the four modifier keys, so command+Z matches exactly while command+alt+Z
    // or control+command+Z falls through.
    const auto modifiers = key.getModifiers().getRawFlags() &
        (juce::ModifierKeys::commandModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier |
         juce::ModifierKeys::altModifier);
    if (modifiers == juce::ModifierKeys::commandModifier)
        topBar.undo();
    else if (modifiers == (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier))
        topBar.redo();
    else
        return false;
    return true;
}

void CorvaneEditor::visibilityChanged()
{
    startTimer (isVisible() ? visibleTimerMs : hiddenTimerMs);
}

//==============================================================================
void CorvaneEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto t = juce::jmin (h, headerHeight);
    const auto s = juce::jmin (w, sidebarOuterWidth);
    // With an 820-wide window, s = 264, so the sidebar content starts at x = 572 and is 232 wide
    // after a 16 px margin on each side.
    const auto sx = w - s + 16;
    const auto sw = w < 32 ? 0 : s - 32;
    // The map takes what is left above a strip of up to 120 px; at a height of 580 the strip
    // starts at st = 460, the row where paint draws the strip panel.
    const auto m = (h - t) - juce::jmin (h - t, stripHeight);
    const auto st = m + t;

    topBar.setBounds (0, 0, w, t);

    // The sidebar's sections from their headers down; a header's switch sits 2 px above it.
    delaySection.setBounds (sx, t + 6, sw, DelaySectionComponent::preferredHeight);
    modSection.setBounds (sx, t + 136, sw, SidebarSectionComponent::preferredHeight);
    toneSection.setBounds (sx, t + 220, sw, ToneSectionComponent::preferredHeight);
    mixSection.setBounds (sx, t + 370, sw, SidebarSectionComponent::preferredHeight);
    // When h - t ≥ 12 this gives f = h - 6, so at a height of 580 the OSC panel's top is at 514.
    const auto f = juce::jmax (h - t - 12, 0) + t + 6;
    oscPanel.setBounds (sx, f - 60, sw, OscPanelComponent::preferredHeight);

    // Object strip: the buttons over the selected object's controls.
    objectStrip.setBounds (0, st, w - s, h - st);
    objectButtons.setBounds (8, st + 8, ObjectButtonsComponent::preferredWidth,
                             ObjectButtonsComponent::preferredHeight);

    // Map area and drawer.
    spatialMap.setBounds (0, t, w - s, m);
    // The drawer is laid out over the map's left edge at its current width and brought to the
    // front so the map does not cover it.
    globalOffsetDrawer.setBounds (0, t, globalOffsetDrawer.getCurrentWidth(), m);
    globalOffsetDrawer.toFront (false);
}

//==============================================================================
void CorvaneEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (Colours_CRV::bgVoid);

    // Top bar with its glow line.
    g.setColour (Colours_CRV::bgHeader);
    g.fillRect (0, 0, w, headerHeight);
    g.setColour (Colours_CRV::borderSubtle);
    g.drawLine (0.0f, (float) headerHeight, (float) w, (float) headerHeight, 1.0f);
    // The gradient is fully transparent at both ends and peaks at 0x33 alpha in the middle, so the
    // line under the header fades out toward the sides.
    juce::ColourGradient glow (Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0), 0.0f, (float) headerHeight,
                               Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0), (float) w, (float) headerHeight,
                               false);
    glow.addColour (0.2, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x1f));
    glow.addColour (0.5, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x33));
    glow.addColour (0.8, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x1f));
    g.setGradientFill (glow);
    g.fillRect (0, headerHeight, w, 2);

    // Sidebar and strip panels.
    g.setColour (Colours_CRV::bgPanel);
    g.fillRect (w - sidebarOuterWidth, headerHeight, sidebarOuterWidth, h - headerHeight);
    g.setColour (Colours_CRV::borderDim);
    g.drawLine ((float) (w - sidebarOuterWidth), (float) headerHeight, (float) (w - sidebarOuterWidth), (float) h,
                1.0f);

    g.setColour (Colours_CRV::bgPanel);
    g.fillRect (0, h - stripHeight, w - sidebarOuterWidth, stripHeight);
    g.setColour (Colours_CRV::borderDim);
    g.drawLine (0.0f, (float) (h - stripHeight), (float) (w - sidebarOuterWidth), (float) (h - stripHeight), 1.0f);
    g.drawLine ((float) (w - sidebarOuterWidth), (float) (h - stripHeight), (float) (w - sidebarOuterWidth), (float) h,
                1.0f);
}

//==============================================================================
void CorvaneEditor::refreshMapAnimation()
{
    // One tick is 1/30 s of map time; a sounding object's ripple repeats every 90 ticks.
    mapTime += 0.033333335f;
    spatialMap.setTime (mapTime);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        auto& level = smoothedLevels[(size_t) i];
        // This is a one-pole smoother that takes 70% of the new peak: from 0 with a steady peak of
        // 1 it gives 0.7, then 0.91, then 0.973.
        level = 0.7f * context.peakLevels[(size_t) i].load (std::memory_order_relaxed) + 0.3f * level;
        spatialMap.setLevel (i, level);

        auto& ripple = ripplePhases[(size_t) i];
        if (level > 0.01f)
        {
            const auto next = ripple + 0.011111112f;
            // Each tick adds 1/90; on reaching 1 the phase wraps by the same step minus one, so it
            // stays in 0..1 without drifting.
            ripple = next >= 1.0f ? ripple - 0.98888886f : next;
        }
        else
        {
            // A quiet object's ripple restarts from 0 when it sounds again.
            ripple = 0.0f;
        }
        spatialMap.setRipplePhase (i, ripple);
    }
    spatialMap.setListenerYaw (parameterValue (ParamIDs::listenerYaw));
    spatialMap.repaint();
}

void CorvaneEditor::refreshMapObjects()
{
    // A copy is taken of what the audio thread published, so the map draws from one consistent set
    // during this tick.
    drawnTrajectories = context.trajectories.readAll();
    auto& osc = context.osc;
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        SpatialMapComponent::ObjectState state;
        state.enabled = parameterValue (ParamIDs::objectParam (i, ParamIDs::enabled)) > 0.5f;

        const auto& trajectory = drawnTrajectories[(size_t) i];
        // An active trajectory overrides the position parameters; otherwise a missing distance
        // parameter falls back to 0.5.
        if (trajectory.isActive())
        {
            const auto position = trajectory.getEffectivePosition();
            state.azimuth = position.azimuth;
            state.elevation = position.elevation;
            state.distance = position.distance;
        }
        else
        {
            state.azimuth = parameterValue (ParamIDs::objectParam (i, ParamIDs::azimuth));
            state.elevation = parameterValue (ParamIDs::objectParam (i, ParamIDs::elevation));
            state.distance = parameterValue (ParamIDs::objectParam (i, ParamIDs::distance), 0.5f);
        }
        spatialMap.setObject (i, state);
        spatialMap.setOscActive (i, osc.isHeld (i));

        const auto shape = juce::roundToInt (parameterValue (ParamIDs::objectParam (i, ParamIDs::trajectoryShape)));
        // A direction value below 0.5 counts as forward.
        const bool forward = parameterValue (ParamIDs::objectParam (i, ParamIDs::trajectoryDirection)) < 0.5f;
        spatialMap.setTrajectory (i, SpatialMapComponent::trajectoryStateOf (trajectory, shape, forward));
    }
    spatialMap.repaint();
}

void CorvaneEditor::timerCallback()
{
    // While hidden only the animation is skipped; object states, strip, OSC panel and undo buttons
    // still update at the slower rate.
    if (isVisible())
        refreshMapAnimation();
    refreshMapObjects();
    objectStrip.updateInputChannelVisibility();
    objectStrip.updateTrajectoryControls();
    objectStrip.updateEnabledState();
    oscPanel.refresh();
    topBar.updateUndoButtons();
    repaint();
}
