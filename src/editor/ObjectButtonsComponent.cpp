/*
 * Builds one text button per object, labelled from 1 upward, and colours each by whether its
 * object is enabled and whether it is selected. Enabled state arrives through one
 * ParameterAttachment per object and selection through setSelectedObject; both lead to showObject,
 * which recomputes that button's colours. A click only calls onObjectClicked, so toggle state
 * changes only through setSelectedObject.
 */
#include "editor/ObjectButtonsComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/ObjectColours.h"

ObjectButtonsComponent::ObjectButtonsComponent (const EditorContext& contextToUse) : context (contextToUse)
{
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        auto& button = buttons[(size_t) i];
        button.setButtonText (juce::String (i + 1));
        button.setClickingTogglesState (false);
        button.setLookAndFeel (&lookAndFeel.get());
        button.onClick = [this, i] {
            if (onObjectClicked)
                onObjectClicked (i);
        };
        addAndMakeVisible (button);

        // A missing enabled parameter leaves no attachment, and that object stays shown as
        // disabled.
        if (auto* parameter = context.parameters.getParameter (ParamIDs::objectParam (i, ParamIDs::enabled)))
        {
            enabledAttachments[(size_t) i] =
                std::make_unique<juce::ParameterAttachment> (*parameter, [this, i] (float value) {
                    enabled[(size_t) i] = value > 0.5f;
                    showObject (i);
                });
            // Reads the current value into enabled at once, before setSelectedObject colours all
            // the buttons.
            enabledAttachments[(size_t) i]->sendInitialUpdate();
        }
    }
    setSelectedObject (0);
}

ObjectButtonsComponent::~ObjectButtonsComponent()
{
    for (auto& button : buttons)
        button.setLookAndFeel (nullptr);
}

void ObjectButtonsComponent::setSelectedObject (int index)
{
    selectedObject = juce::jlimit (0, ParamIDs::numObjects - 1, index);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        buttons[(size_t) i].setToggleState (i == selectedObject, juce::dontSendNotification);
        showObject (i);
    }
}

void ObjectButtonsComponent::showObject (int index)
{
    const auto colour = ObjectColours::forObject (index);
    const bool selected = index == selectedObject;

    juce::Colour fill, text;
    if (enabled[(size_t) index])
    {
        fill = colour.withAlpha ((juce::uint8) (selected ? 0x66 : 0x40));
        text = selected ? Colours_CRV::textPrimary : colour;
    }
    else
    {
        fill = Colours_CRV::bgRecessed;
        text = selected ? colour : Colours_CRV::textDim;
    }

    auto& button = buttons[(size_t) index];
    // Only the off colours are compared, because the on colours are always set to the same values.
    // Skipping unchanged colours avoids needless repaints when the attachment reports a value that
    // does not change the look.
    if (button.findColour (juce::TextButton::buttonColourId) != fill ||
        button.findColour (juce::TextButton::textColourOffId) != text)
    {
        button.setColour (juce::TextButton::buttonColourId, fill);
        button.setColour (juce::TextButton::buttonOnColourId, fill);
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::textColourOnId, text);
    }
}

void ObjectButtonsComponent::resized()
{
    // The first three buttons are a pixel wider and 46 px apart, the others 45 px apart.
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        // Button 3 starts at 138 = 3 * 46. Button 11 starts at 138 + 8 * 45 = 498 and ends at 540,
        // the preferredWidth.
        const auto x = i < 3 ? 46 * i : 138 + 45 * (i - 3);
        buttons[(size_t) i].setBounds (x, 0, i < 3 ? 43 : 42, preferredHeight);
    }
}
