/*
 * Builds the sidebar's DELAY section: input gain, delay time or note division, and feedback knobs,
 * plus a TIME/SYNC toggle with dotted and triplet buttons. The knobs use slider attachments and an
 * undo rule that records each adjustment; the sync toggle's attachment reports its shown state to
 * showTempoSync, which swaps the time knob for the note division knob and reveals the note
 * buttons. The dotted and triplet buttons never toggle themselves: a click writes syncMode as one
 * gesture, and the parameter attachment's callback, showSyncMode, sets both buttons.
 */
#include "editor/DelaySectionComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "editor/NoteIcons.h"

namespace
{
// syncMode's values: straight, dotted, triplet.
constexpr float straight = 0.0f, dotted = 1.0f, triplet = 2.0f;
} // namespace

DelaySectionComponent::DelaySectionComponent (const EditorContext& contextToUse) :
    context (contextToUse),
    tempoSyncButton ("TIME", Colours_CRV::accentStellar, lookAndFeel->getMonoMedium()),
    dottedButton ({}, Colours_CRV::accentSync, lookAndFeel->getMonoMedium()),
    tripletButton ({}, Colours_CRV::accentSync, lookAndFeel->getMonoMedium()),
    knobUndoRule ([this] (const juce::String& name) { context.controller.captureUndoState (name); })
{
    // The DELAY rule ends exactly on the right edge; a clip there would shade its last pixel
    // differently from the other sections' rules.
    setPaintingIsUnclipped (true);

    for (auto [label, text] : { std::pair { &inputGainLabel, "INPUT" }, std::pair { &timeLabel, "TIME" },
                                std::pair { &feedbackLabel, "FEEDBACK" } })
    {
        styleLabel (*label, text, *lookAndFeel);
        label->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*label);
    }

    for (auto [knob, id] :
         { std::pair { &inputGainKnob, ParamIDs::inputGain }, std::pair { &delayTimeKnob, ParamIDs::delayTime },
           std::pair { &noteDivisionKnob, ParamIDs::noteDivision }, std::pair { &feedbackKnob, ParamIDs::feedback } })
    {
        styleRotaryKnob (*knob, lookAndFeel.get());
        knob->setColour (juce::Slider::thumbColourId, Colours_CRV::accentStellar);
        addAndMakeVisible (*knob);
        // A knob whose parameter is missing is still shown and gets the undo rule, but has no
        // attachment.
        if (context.parameters.getParameter (id) != nullptr)
            knobAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (context.parameters, id, *knob));
        knobUndoRule.install (*knob, juce::String ("Adjust ") + id);
    }

    tempoSyncButton.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (tempoSyncButton);
    if (auto* parameter = context.parameters.getParameter (ParamIDs::tempoSync))
    {
        tempoSyncAttachment = std::make_unique<ToggleAttachment> (
            tempoSyncButton, *parameter, [this] { context.controller.captureUndoState ("Toggle Tempo Sync"); });
        tempoSyncAttachment->onStateShown = [this] (bool sync) { showTempoSync (sync); };
    }

    dottedButton.setIcon (NoteIcons::dotted(), 1.0f);
    tripletButton.setIcon (NoteIcons::triplet(), 1.0f);
    for (auto* button : { &dottedButton, &tripletButton })
    {
        button->setLookAndFeel (&lookAndFeel.get());
        // Turning off click toggling means the buttons' state changes only through showSyncMode,
        // which follows the parameter.
        button->setClickingTogglesState (false);
        // Added hidden; showTempoSync shows them only while sync is on.
        addChildComponent (*button);
    }
    dottedButton.onClick = [this] { syncModeButtonClicked (true); };
    tripletButton.onClick = [this] { syncModeButtonClicked (false); };
    if (auto* parameter = context.parameters.getParameter (ParamIDs::syncMode))
    {
        syncModeAttachment =
            std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) { showSyncMode (value); });
        syncModeAttachment->sendInitialUpdate();
    }

    // Called once here so the section starts in the mode the toggle shows, even without a
    // tempoSync parameter.
    showTempoSync (tempoSyncButton.getToggleState());
}

DelaySectionComponent::~DelaySectionComponent()
{
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void DelaySectionComponent::setClock (std::function<double()> millisecondClock)
{
    // The clock is passed to the undo rule.
    knobUndoRule.setClock (std::move (millisecondClock));
}

void DelaySectionComponent::showTempoSync (bool sync)
{
    const auto accent = sync ? Colours_CRV::accentSync : Colours_CRV::accentStellar;

    delayTimeKnob.setVisible (! sync);
    noteDivisionKnob.setVisible (sync);
    dottedButton.setVisible (sync);
    tripletButton.setVisible (sync);

    tempoSyncButton.setButtonText (sync ? "SYNC" : "TIME");
    tempoSyncButton.setAccent (accent);
    delayTimeKnob.setColour (juce::Slider::thumbColourId, accent);
    noteDivisionKnob.setColour (juce::Slider::thumbColourId, accent);
}

void DelaySectionComponent::showSyncMode (float syncMode)
{
    const auto mode = juce::roundToInt (syncMode);
    // Rounding maps any syncMode value to one mode; at most one button is lit, and straight (0)
    // leaves both off.
    dottedButton.setToggleState (mode == juce::roundToInt (dotted), juce::dontSendNotification);
    tripletButton.setToggleState (mode == juce::roundToInt (triplet), juce::dontSendNotification);
}

void DelaySectionComponent::syncModeButtonClicked (bool isDotted)
{
    if (syncModeAttachment == nullptr)
        return;

    // A click switches its own note value on or off; the buttons then show the parameter.
    const bool nowOn = ! (isDotted ? dottedButton : tripletButton).getToggleState();
    syncModeAttachment->beginGesture();
    syncModeAttachment->setValueAsPartOfGesture (nowOn ? (isDotted ? dotted : triplet) : straight);
    syncModeAttachment->endGesture();
    context.controller.captureUndoState ("Change Sync Mode");
}

void DelaySectionComponent::resized()
{
    // Three knob columns 80 px apart, centred in the section; the note buttons under TIME.
    const auto mx = (getWidth() - 232) / 2;
    inputGainLabel.setBounds (mx, 18, 72, 12);
    inputGainKnob.setBounds (mx, 30, 72, 54);
    timeLabel.setBounds (mx + 80, 18, 72, 12);
    delayTimeKnob.setBounds (mx + 80, 30, 72, 54);
    noteDivisionKnob.setBounds (mx + 80, 30, 72, 54);
    feedbackLabel.setBounds (mx + 160, 18, 72, 12);
    feedbackKnob.setBounds (mx + 160, 30, 72, 54);
    // The toggle (91..141) and the two note buttons (91..115 and 117..141) are centred on x = mx +
    // 116, the middle of the TIME column.
    tempoSyncButton.setBounds (mx + 91, 86, 50, 18);
    dottedButton.setBounds (mx + 91, 106, 24, 18);
    tripletButton.setBounds (mx + 117, 106, 24, 18);
}

void DelaySectionComponent::paint (juce::Graphics& g)
{
    drawSectionHeader (g, *lookAndFeel, 0, 0, getWidth(), "DELAY");
}
