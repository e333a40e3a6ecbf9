#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/IndicatorToggle.h"
#include "osc/OscController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The sidebar's OSC section: its header, the RECEIVE and SEND toggles, the receive port, the
// send address and the send port. What is typed goes through the OSC controller's setters;
// text the controller would refuse gives way to what it holds. Message thread only.
class OscPanelComponent : public juce::Component
{
public:
    static constexpr int preferredHeight = 60;

    explicit OscPanelComponent (OscController& osc);
    ~OscPanelComponent() override;

    // Shows a receive port changed elsewhere (OSC, a restore), unless one is being typed.
    void refresh();

    // A port typed into a label: trimmed integer text that OscValidation accepts.
    static std::optional<int> parseOscPort (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;

    IndicatorToggle& getReceiveToggle() noexcept { return receiveToggle; }
    IndicatorToggle& getSendToggle() noexcept { return sendToggle; }
    juce::Label& getReceivePortLabel() noexcept { return receivePortLabel; }
    juce::Label& getSendAddressLabel() noexcept { return sendAddressLabel; }
    juce::Label& getSendPortLabel() noexcept { return sendPortLabel; }

private:
    void setupLabel (juce::Label& label);
    void receivePortEdited();
    void sendAddressEdited();
    void sendPortEdited();

    OscController& osc;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    IndicatorToggle receiveToggle, sendToggle;
    juce::Label receivePortLabel, sendAddressLabel, sendPortLabel;
    int shownReceivePort = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPanelComponent)
};
