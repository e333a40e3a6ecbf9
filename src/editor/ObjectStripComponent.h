#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"
#include "editor/IndicatorToggle.h"
#include "editor/KnobUndoRule.h"
#include "editor/ReverseSlider.h"
#include "editor/StyledButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The controls of the selected object along the bottom of the editor: on/off, six knobs
// (azimuth, elevation, distance, pitch, Doppler, trajectory speed), the trajectory shape and
// direction, and the input channel. Every control is bound to the parameters of one object
// at a time; selectObject re-binds them all and recolours the strip in the object's colour.
// The owner lays the strip out over the strip area (556 x 120 in the 820 x 580 editor) and
// calls the update functions from its refresh timer, because the direction arrows, the
// input-channel button and the enabled state follow values nothing here listens to.
class ObjectStripComponent : public juce::Component
{
public:
    static constexpr float disabledAlpha = 0.3f;

    // Layout extents in strip coordinates (px): ON, the knob columns and the trajectory
    // column share the width up to the last object button of the row above (x 506), whose
    // right edge (548) is where the SPEED column ends.
    static constexpr int controlsRight = 506;
    static constexpr int speedRight = 548;

    explicit ObjectStripComponent (const EditorContext& context);
    ~ObjectStripComponent() override;

    // Binds every control to object `index` (clamped to 0..11) and recolours the strip.
    void selectObject (int index);
    int getSelectedObject() const noexcept { return selectedObject; }
    juce::Colour getObjectColour() const;

    // Refresh-timer hooks; each touches a control only when its state differs.
    void updateInputChannelVisibility(); // the input-channel button is shown for stereo input only
    void updateTrajectoryControls();     // shape combo and direction arrows follow the shape
    void updateEnabledState();           // a disabled object greys out everything but "ON"

    // The millisecond clock that times knob drags; high-resolution time unless replaced.
    void setClock (std::function<double()> millisecondClock);

    IndicatorToggle& getOnToggle() noexcept { return onToggle; }
    ReverseSlider& getAzimuthKnob() noexcept { return azimuthKnob; }
    juce::Slider& getElevationKnob() noexcept { return elevationKnob; }
    juce::Slider& getDistanceKnob() noexcept { return distanceKnob; }
    juce::Slider& getPitchKnob() noexcept { return pitchKnob; }
    juce::Slider& getDopplerKnob() noexcept { return dopplerKnob; }
    juce::Slider& getSpeedKnob() noexcept { return speedKnob; }
    juce::ComboBox& getTrajectoryCombo() noexcept { return trajectoryCombo; }
    juce::Label& getTrajectoryLabel() noexcept { return trajectoryLabel; }
    StyledButton& getForwardButton() noexcept { return forwardButton; }
    StyledButton& getReverseButton() noexcept { return reverseButton; }
    juce::ComboBox& getDirectionCombo() noexcept { return directionCombo; }
    StyledButton& getInputChannelButton() noexcept { return inputChannelButton; }
    juce::ComboBox& getInputChannelCombo() noexcept { return inputChannelCombo; }

    // The six knobs and their labels, in layout order: azimuth, elevation, distance, pitch,
    // Doppler, speed.
    static constexpr int numKnobs = 6;
    juce::Slider& getKnob (int k);
    juce::Label& getKnobLabel (int k) { return knobLabels[(size_t) k]; }

    // Width of the trajectory column (px): the wider of the longest shape name in the combo
    // font plus room for the arrow, and the TRAJECTORY caption.
    int getTrajectoryColumnWidth();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption);
    void setupHiddenCombo (juce::ComboBox& combo, const juce::StringArray& items);
    void releaseAttachments();
    void attachSlider (std::unique_ptr<SliderAttachment>& slot, const char* name, juce::Slider& knob);

    juce::RangedAudioParameter* objectParameter (const char* name) const;
    float objectValue (const char* name, float fallback) const;
    // Writes one parameter of the selected object as a complete user edit (gesture, host
    // notice and undo step).
    void writeObjectParameter (const char* name, float value, const juce::String& undoName);

    void trajectoryChosen();
    void directionClicked (int direction);
    void inputChannelClicked();
    void showDirection (int comboId);
    void showInputChannel (int comboId);

    juce::Rectangle<int> inputCaptionArea() const;
    juce::Rectangle<int> directionCaptionArea() const;

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;

    IndicatorToggle onToggle;
    ReverseSlider azimuthKnob;
    juce::Slider elevationKnob, distanceKnob, pitchKnob, dopplerKnob, speedKnob;
    std::array<juce::Label, numKnobs> knobLabels;
    juce::Label trajectoryLabel;
    juce::ComboBox trajectoryCombo;
    StyledButton reverseButton, forwardButton;
    juce::ComboBox directionCombo;
    StyledButton inputChannelButton;
    juce::ComboBox inputChannelCombo;

    // Declared after the controls so that they are released first.
    std::unique_ptr<SliderAttachment> azimuthAttachment, elevationAttachment, distanceAttachment, dopplerAttachment,
        pitchAttachment, speedAttachment;
    std::unique_ptr<ButtonAttachment> enabledAttachment;
    std::unique_ptr<ComboBoxAttachment> inputChannelAttachment, directionAttachment;

    // A knob drag is one undo step, "Adjust perObject".
    KnobUndoRule knobUndoRule;
    int selectedObject = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectStripComponent)
};
