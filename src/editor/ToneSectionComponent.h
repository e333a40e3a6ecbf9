#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"
#include "editor/FilterGraphComponent.h"
#include "editor/IndicatorToggle.h"
#include "editor/ToggleAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The sidebar's TONE section: its header with the FLT toggle, the filter graph and the readout
// under it. The graph and the toggle are bound to filterHP, filterLP, filterHPQ, filterLPQ and
// filterEnabled through parameter attachments, so they show every change whoever makes it; a
// handle drag is one gesture on its cutoff and Q and one undo step, "Adjust Filter".
class ToneSectionComponent : public juce::Component
{
public:
    static constexpr int preferredHeight = 140;

    explicit ToneSectionComponent (const EditorContext& context);
    ~ToneSectionComponent() override;

    // The readout under the graph.
    static juce::String filterReadout (float highPassHz, float highPassQ, float lowPassHz, float lowPassQ);

    void paint (juce::Graphics& g) override;
    void resized() override;

    FilterGraphComponent& getFilterGraph() noexcept { return filterGraph; }
    IndicatorToggle& getFilterToggle() noexcept { return filterToggle; }

private:
    // The four values the graph shows, in the order of filterParameterIds.
    enum Value
    {
        highPass,
        lowPass,
        highPassQ,
        lowPassQ,
        numValues
    };

    void show (int value, float realValue);

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    FilterGraphComponent filterGraph;
    IndicatorToggle filterToggle;
    std::array<std::unique_ptr<juce::ParameterAttachment>, numValues> attachments;
    std::unique_ptr<ToggleAttachment> enabledAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneSectionComponent)
};
