/*
 * Keeps a button in step with a switch parameter: parameter changes arrive in show, and clicks
 * write the opposite value as one gesture.
 */
#include "editor/ToggleAttachment.h"

ToggleAttachment::ToggleAttachment (juce::Button& buttonToUse, juce::RangedAudioParameter& parameter,
                                    std::function<void()> onEditedToUse) :
    button (buttonToUse),
    onEdited (std::move (onEditedToUse)),
    attachment (parameter, [this] (float value) { show (value); })
{
    // The button never toggles itself, so its state changes only through show.
    button.setClickingTogglesState (false);
    button.onClick = [this] {
        attachment.beginGesture();
        // Writes the inverse of the state currently shown, as 0 or 1.
        attachment.setValueAsPartOfGesture (button.getToggleState() ? 0.0f : 1.0f);
        attachment.endGesture();
        if (onEdited)
            onEdited();
    };
    attachment.sendInitialUpdate();
}

ToggleAttachment::~ToggleAttachment()
{
    // Stops later clicks from calling into this destroyed attachment.
    button.onClick = nullptr;
}

void ToggleAttachment::show (float value)
{
    // Any value of 0.5 or more counts as on.
    const auto on = value >= 0.5f;
    button.setToggleState (on, juce::dontSendNotification);
    if (onStateShown)
        onStateShown (on);
}
