#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Binds an on/off button to a switch parameter: the button shows the parameter's state
// whoever changes it (host automation, OSC, undo), and a click flips the parameter as one
// change gesture, then calls onEdited (where the owner records its undo step). The button's
// own toggling is turned off, so its state only ever follows the parameter. Message thread.
class ToggleAttachment
{
public:
    ToggleAttachment (juce::Button& button, juce::RangedAudioParameter& parameter, std::function<void()> onEdited);
    ~ToggleAttachment();

    // Called after the button has taken a new state (on the message thread).
    std::function<void (bool isOn)> onStateShown;

    bool isOn() const noexcept { return button.getToggleState(); }

private:
    void show (float value);

    juce::Button& button;
    std::function<void()> onEdited;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (ToggleAttachment)
};
