#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"
#include "editor/IndicatorToggle.h"
#include "editor/KnobUndoRule.h"
#include "editor/ToggleAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// A sidebar section of two knobs under a header with a switch at its right end: MOD (the
// wobble's amount and morph, switched by wobbleEnabled, which greys the knobs out while off)
// and MIX (dry/wet and output gain, with the AIR switch for air absorption). The controls are
// bound to their parameters, so they show every change whoever makes it; a knob drag records
// "Adjust " and the parameter ID, a click on the switch its own undo step. Message thread only.
class SidebarSectionComponent : public juce::Component
{
public:
    static constexpr int preferredHeight = 84;
    static constexpr float disabledAlpha = 0.3f;

    struct Knob
    {
        const char* parameterId;
        const char* label;
        juce::Colour accent;
    };

    // What a section shows.
    struct Contents
    {
        const char* title;
        const char* switchText;
        juce::Colour switchAccent;
        const char* switchParameterId;
        const char* switchUndoName;
        bool switchEnablesKnobs; // while the switch is off, the knobs are greyed out
        std::array<Knob, 2> knobs;
    };
    static const Contents mod, mix;

    SidebarSectionComponent (const EditorContext& context, const Contents& contents);
    ~SidebarSectionComponent() override;

    // The millisecond clock that times knob drags.
    void setClock (std::function<double()> millisecondClock);

    void paint (juce::Graphics& g) override;
    void resized() override;

    IndicatorToggle& getSwitch() noexcept { return sectionSwitch; }
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }
    juce::Label& getKnobLabel (int index) noexcept { return labels[(size_t) index]; }

private:
    void showSwitch (bool on);

    EditorContext context;
    const Contents& contents;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    IndicatorToggle sectionSwitch;
    std::array<juce::Slider, 2> knobs;
    std::array<juce::Label, 2> labels;

    // Declared after the controls so that they are released first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 2> knobAttachments;
    std::unique_ptr<ToggleAttachment> switchAttachment;
    KnobUndoRule knobUndoRule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarSectionComponent)
};
