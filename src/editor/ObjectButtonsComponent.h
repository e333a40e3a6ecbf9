#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The twelve object buttons above the object strip, "1" to "12", each in its object's colour:
// bright when the object is enabled, recessed when not, and brighter still for the selected
// object. Each button follows its object's enabled parameter through an attachment; a click
// asks the owner to select that object. Message thread only.
class ObjectButtonsComponent : public juce::Component
{
public:
    static constexpr int preferredWidth = 540;
    static constexpr int preferredHeight = 22;

    explicit ObjectButtonsComponent (const EditorContext& context);
    ~ObjectButtonsComponent() override;

    // Called with the index (0..11) of a clicked button.
    std::function<void (int index)> onObjectClicked;

    // Marks object `index` (clamped to 0..11) as the selected one.
    void setSelectedObject (int index);

    void resized() override;

    juce::TextButton& getButton (int index) { return buttons[(size_t) index]; }

private:
    void showObject (int index);

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    std::array<juce::TextButton, ParamIDs::numObjects> buttons;
    std::array<bool, ParamIDs::numObjects> enabled {};
    int selectedObject = 0;

    // Declared after the buttons so that they are released first.
    std::array<std::unique_ptr<juce::ParameterAttachment>, ParamIDs::numObjects> enabledAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectButtonsComponent)
};
