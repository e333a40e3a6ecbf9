/*
 * Builds the OSC sidebar section and keeps its two toggles and three editable labels in step with
 * the OSC controller. Toggle clicks and committed label edits go straight to the controller's
 * setters. After each edit the label is rewritten from what the controller then reports, so text
 * that is refused is replaced by the value it still holds. The owner calls refresh repeatedly to
 * pick up receive-port changes made elsewhere; shownReceivePort lets it skip unchanged values.
 * resized places the labels relative to each toggle's preferred width, and paint draws the header
 * and the small captions beside the controls.
 */
#include "editor/OscPanelComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "osc/OscValidation.h"

OscPanelComponent::OscPanelComponent (OscController& oscToUse) :
    osc (oscToUse),
    receiveToggle ("RECEIVE", Colours_CRV::accentGreen, lookAndFeel->getMonoMedium()),
    sendToggle ("SEND", Colours_CRV::accentGreen, lookAndFeel->getMonoMedium())
{
    // The header's rule ends exactly on the right edge; a clip there would shade its last
    // pixel differently from the other sections' rules.
    setPaintingIsUnclipped (true);
    // Both toggles flip their own state when clicked, so each onClick reads the new state and
    // passes it on.
    for (auto* toggle : { &receiveToggle, &sendToggle })
    {
        toggle->setLookAndFeel (&lookAndFeel.get());
        toggle->setClickingTogglesState (true);
        addAndMakeVisible (*toggle);
    }
    // The initial states are set without notification and before onClick is assigned, so building
    // the panel writes nothing back to the controller.
    receiveToggle.setToggleState (osc.isReceiveEnabled(), juce::dontSendNotification);
    sendToggle.setToggleState (osc.isSendEnabled(), juce::dontSendNotification);
    receiveToggle.onClick = [this] { osc.setReceiveEnabled (receiveToggle.getToggleState()); };
    sendToggle.onClick = [this] { osc.setSendEnabled (sendToggle.getToggleState()); };

    for (auto* label : { &receivePortLabel, &sendAddressLabel, &sendPortLabel })
        setupLabel (*label);
    // Records what the label shows, so refresh only rewrites it when the controller's port
    // actually differs.
    shownReceivePort = osc.getReceivePort();
    receivePortLabel.setText (juce::String (shownReceivePort), juce::dontSendNotification);
    sendAddressLabel.setText (osc.getSendIP(), juce::dontSendNotification);
    sendPortLabel.setText (juce::String (osc.getSendPort()), juce::dontSendNotification);

    // onTextChange fires when an inline edit is committed; each handler validates the text and
    // then restores the label from the controller.
    receivePortLabel.onTextChange = [this] { receivePortEdited(); };
    sendAddressLabel.onTextChange = [this] { sendAddressEdited(); };
    sendPortLabel.onTextChange = [this] { sendPortEdited(); };
}

OscPanelComponent::~OscPanelComponent()
{
    // Clears the look-and-feel on every child so none keeps a pointer to the shared look-and-feel
    // once the panel is gone.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void OscPanelComponent::setupLabel (juce::Label& label)
{
    label.setLookAndFeel (&lookAndFeel.get());
    // Editing starts on a single or double click, and losing focus commits the text rather than
    // discarding it.
    label.setEditable (true, true, false);
    label.setFont (makeFont (lookAndFeel->getMonoRegular(), 11.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Colours_CRV::textSecondary);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundWhenEditingColourId, Colours_CRV::bgWell);
    label.setColour (juce::Label::outlineWhenEditingColourId, Colours_CRV::accentStellar);
    label.setColour (juce::TextEditor::highlightColourId, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x59));
    label.setColour (juce::Label::backgroundColourId, Colours_CRV::bgRecessed);
    label.setColour (juce::Label::outlineColourId, Colours_CRV::borderDim);
    // isAddress is worked out once, at setup. Only the address editor is limited to 15 characters
    // of digits and dots, which is the length of the longest dotted IPv4 address. Port text is
    // filtered later by parseOscPort.
    label.onEditorShow = [&label, isAddress = &label == &sendAddressLabel] {
        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            if (isAddress)
                editor->setInputRestrictions (15, "0123456789.");
            // Selects the old value so that typing replaces it.
            editor->selectAll();
        }
    };
    addAndMakeVisible (label);
}

void OscPanelComponent::refresh()
{
    const auto port = osc.getReceivePort();
    // Skips the update while the user is typing, so a remote change never overwrites text that is
    // half entered.
    if (port != shownReceivePort && ! receivePortLabel.isBeingEdited())
    {
        shownReceivePort = port;
        receivePortLabel.setText (juce::String (port), juce::dontSendNotification);
    }
}

std::optional<int> OscPanelComponent::parseOscPort (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The length limit rejects long digit strings before getIntValue, so they cannot overflow. For
    // example, " 9000 " passes after the trim, while "123456" and "90a0" fail. The port range
    // itself is left to OscValidation.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 5)
        return std::nullopt;

    const auto port = trimmed.getIntValue();
    if (! OscValidation::isValidPort (port))
        return std::nullopt;
    return port;
}

void OscPanelComponent::receivePortEdited()
{
    // Bad text leaves the controller untouched; the label is rewritten either way, so typing "abc"
    // brings back the previous port.
    if (const auto port = parseOscPort (receivePortLabel.getText()))
        osc.setReceivePort (*port);
    // shownReceivePort is not changed here; the next refresh sees the new port differ from it and
    // records it.
    receivePortLabel.setText (juce::String (osc.getReceivePort()), juce::dontSendNotification);
}

void OscPanelComponent::sendAddressEdited()
{
    const auto text = sendAddressLabel.getText().trim();
    // Only an address that passes the IPv4 check reaches the controller; anything else is replaced
    // on the next line by the stored address.
    if (OscValidation::isValidIPv4 (text))
        osc.setOscSendIP (text);
    sendAddressLabel.setText (osc.getSendIP(), juce::dontSendNotification);
}

void OscPanelComponent::sendPortEdited()
{
    if (const auto port = parseOscPort (sendPortLabel.getText()))
        osc.setSendPort (*port);
    sendPortLabel.setText (juce::String (osc.getSendPort()), juce::dontSendNotification);
}

void OscPanelComponent::resized()
{
    // The header on the first row, then the receive row and the send row, 24 px apart.
    const auto face = lookAndFeel->getMonoMedium();
    // The toggle widths depend on the caption font. The receive port label starts 34 px past its
    // toggle, leaving room for the 4 px gap and the 28 px "Port" caption drawn in paint.
    const auto wR = IndicatorToggle::getPreferredWidth (face, receiveToggle.getButtonText());
    const auto wS = IndicatorToggle::getPreferredWidth (face, sendToggle.getButtonText());
    receiveToggle.setBounds (0, 16, wR, 20);
    receivePortLabel.setBounds (wR + 34, 16, 54, 20);
    sendToggle.setBounds (0, 40, wS, 20);
    sendAddressLabel.setBounds (wS + 4, 40, 90, 20);
    sendPortLabel.setBounds (wS + 98, 40, 48, 20);
}

void OscPanelComponent::paint (juce::Graphics& g)
{
    // The header spans the full width on the top row; the constructor turned off clipping so its
    // rule reaches the last pixel.
    drawSectionHeader (g, *lookAndFeel, 0, 0, getWidth(), "OSC");

    g.setColour (Colours_CRV::textDim);
    g.setFont (makeFont (lookAndFeel->getMonoMedium(), 10.0f, 0.08f));
    // Draws a caption 4 px to the right of a component, over the same vertical span, in the given
    // width.
    const auto captionRight = [&g] (const juce::Component& c, int width, const char* text) {
        g.drawText (text, c.getRight() + 4, c.getY(), width, c.getHeight(), juce::Justification::centredLeft, false);
    };
    captionRight (receiveToggle, 28, "Port");
    captionRight (sendToggle, 14, "IP");
    captionRight (sendAddressLabel, 28, "Port");
}
