#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"
#include "editor/KnobUndoRule.h"
#include "editor/StyledButton.h"
#include "editor/ToggleAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// The sidebar's DELAY section: its header, the INPUT, TIME and FEEDBACK knobs, the tempo-sync
// button under TIME and, while it is on, the dotted and triplet note buttons. TIME is the
// delayTime knob without tempo sync and the noteDivision knob with it. Every control is bound to
// its parameter, so it shows every change whoever makes it; a knob drag records "Adjust " and
// the parameter ID, a click on a button its own undo step. Message thread only.
class DelaySectionComponent : public juce::Component
{
public:
    static constexpr int preferredHeight = 130;

    explicit DelaySectionComponent (const EditorContext& context);
    ~DelaySectionComponent() override;

    // The millisecond clock that times knob drags.
    void setClock (std::function<double()> millisecondClock);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getInputGainKnob() noexcept { return inputGainKnob; }
    juce::Slider& getDelayTimeKnob() noexcept { return delayTimeKnob; }
    juce::Slider& getNoteDivisionKnob() noexcept { return noteDivisionKnob; }
    juce::Slider& getFeedbackKnob() noexcept { return feedbackKnob; }
    juce::Label& getTimeLabel() noexcept { return timeLabel; }
    juce::Label& getFeedbackLabel() noexcept { return feedbackLabel; }
    StyledButton& getTempoSyncButton() noexcept { return tempoSyncButton; }
    StyledButton& getDottedButton() noexcept { return dottedButton; }
    StyledButton& getTripletButton() noexcept { return tripletButton; }

private:
    void showTempoSync (bool sync);
    void showSyncMode (float syncMode);
    void syncModeButtonClicked (bool dotted);

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    juce::Slider inputGainKnob, delayTimeKnob, noteDivisionKnob, feedbackKnob;
    juce::Label inputGainLabel, timeLabel, feedbackLabel;
    StyledButton tempoSyncButton, dottedButton, tripletButton;

    // Declared after the controls so that they are released first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> knobAttachments;
    std::unique_ptr<ToggleAttachment> tempoSyncAttachment;
    std::unique_ptr<juce::ParameterAttachment> syncModeAttachment;
    KnobUndoRule knobUndoRule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelaySectionComponent)
};
