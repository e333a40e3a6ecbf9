#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/ReverseSlider.h"
#include "vocabulary/ParameterIds.h"

#include <array>
#include <functional>

// The narrow drawer over the map's left edge with six knobs that offset every enabled object
// at once (azimuth, elevation, distance, pitch, Doppler, speed). A 16 px handle strip on its
// right edge opens and closes it with a short eased animation; the owner resizes the drawer
// to getCurrentWidth() on every step. The drawer only reports knob movements as deltas in
// knob units; applying them to the objects is the owner's job (see GlobalOffsetDelta).
class GlobalOffsetDrawerComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int numOffsets = (int) std::size (ParamIDs::globalOffsetIds);
    static constexpr int openWidth = 78;
    static constexpr int closedWidth = 14;
    static constexpr int handleWidth = 16;
    static constexpr int panelWidth = 62;
    static constexpr int animationIntervalMs = 16;

    // The six knobs and their captions, sliding with the drawer's right edge.
    class KnobPanel : public juce::Component
    {
    public:
        KnobPanel() = default;

        juce::Slider& getKnob (int offset);
        juce::Label& getLabel (int offset);
        ReverseSlider& getAzimuthKnob() noexcept { return azimuthKnob; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        ReverseSlider azimuthKnob;
        std::array<juce::Slider, numOffsets - 1> otherKnobs;
        std::array<juce::Label, numOffsets> labels;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobPanel)
    };

    GlobalOffsetDrawerComponent();
    ~GlobalOffsetDrawerComponent() override;

    std::function<void (int offset, float delta)> onValueDelta;
    // Raised on every animation step, including the last.
    std::function<void()> onOpenChanged;
    std::function<void (int offset)> onDragStart;
    std::function<void (int offset)> onDragEnd;

    bool isOpen() const noexcept { return open; }
    int getCurrentWidth() const noexcept { return currentWidth; }
    int getTargetWidth() const noexcept { return targetWidth; }
    bool isHandleHovered() const noexcept { return handleHover; }

    // Sets the open state and both widths at once, without animating or notifying.
    void setOpenImmediately (bool shouldBeOpen);

    // While set, knob value changes are not reported, for programmatic moves.
    void setUpdating (bool isUpdating) noexcept { updating = isUpdating; }
    bool isUpdating() const noexcept { return updating; }

    juce::Slider& getKnob (int offset) { return knobPanel.getKnob (offset); }
    KnobPanel& getKnobPanel() noexcept { return knobPanel; }

    // Moves a knob without reporting a delta and makes the value the base of the next delta,
    // so a later user move reports only its own change.
    void setKnobValue (int offset, double value);
    float getLastValue (int offset) const { return lastValues[(size_t) offset]; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& name, double minimum, double maximum,
                    double step, int offset);
    void knobValueChanged (int offset);
    bool isOverHandle (juce::Point<float> position) const;
    void setHandleHover (bool shouldHover);

    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    KnobPanel knobPanel;
    std::array<float, numOffsets> lastValues {};

    bool open = false;
    bool updating = false;
    bool handleHover = false;
    int currentWidth = closedWidth;
    int targetWidth = closedWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOffsetDrawerComponent)
};
