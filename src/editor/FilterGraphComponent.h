#pragma once

#include "editor/CRVLookAndFeel.h"

#include <functional>

// The TONE section's response view: the magnitude of the feedback path's second-order
// high-pass and low-pass filters over 20 Hz..20 kHz (log axis) and +-18 dB, with one handle
// per filter sitting on the curve. Dragging a handle sideways sets its cutoff, up and down
// its Q. The graph keeps its own copy of the four values; the owner refreshes them from the
// parameters and turns the callbacks into parameter writes.
class FilterGraphComponent : public juce::Component
{
public:
    FilterGraphComponent();
    ~FilterGraphComponent() override;

    std::function<void (float highPassHz, float lowPassHz)> onFrequencyChange;
    std::function<void (float q)> onHighPassQChange;
    std::function<void (float q)> onLowPassQChange;
    std::function<void (bool isHighPass)> onDragStart;
    std::function<void (bool isHighPass)> onDragEnd;

    void setHighPassFrequency (float hz);
    void setLowPassFrequency (float hz);
    void setHighPassQ (float q);
    void setLowPassQ (float q);
    void setFilterEnabled (bool shouldBeEnabled);

    float getHighPassFrequency() const noexcept { return highPassHz; }
    float getLowPassFrequency() const noexcept { return lowPassHz; }
    float getHighPassQ() const noexcept { return highPassQ; }
    float getLowPassQ() const noexcept { return lowPassQ; }
    bool isFilterEnabled() const noexcept { return filterEnabled; }

    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float minQ = 0.1f;
    static constexpr float maxQ = 8.0f;
    static constexpr float rangeDb = 18.0f;
    // A handle is taken when the mouse is closer than this horizontally (px).
    static constexpr float handleReach = 12.0f;
    // Q grows by e^(qPerPixel) for every pixel dragged upwards (about x1.52 per 10 px).
    static constexpr float qPerPixel = 0.042f;

    // x of a frequency in a graph of the given width; frequencies below 20 Hz sit at 0.
    static float frequencyToX (float hz, float width);
    // The frequency at x, 20 Hz..20 kHz.
    static float xToFrequency (float x, float width);
    // y of a level in dB in a graph of the given height; never above 2 px from the top.
    static float levelToY (float db, float height);
    // The combined level of both sections at a frequency, in dB, floored at -80 dB.
    static float responseDb (float hz, float highPassHz, float highPassQ, float lowPassHz, float lowPassQ);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    enum class DragMode
    {
        none,
        highPass,
        lowPass
    };

    float levelAt (float hz) const;
    juce::Point<float> handlePosition (float hz) const;

    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;

    float highPassHz = minFrequency;
    float lowPassHz = maxFrequency;
    float highPassQ = 0.707f;
    float lowPassQ = 0.707f;
    bool filterEnabled = true;

    DragMode dragMode = DragMode::none;
    int dragStartY = 0;
    float dragStartQ = 0.707f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraphComponent)
};
