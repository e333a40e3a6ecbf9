#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"
#include "editor/GlobalOffsetDrawerComponent.h"
#include "editor/HistoryButton.h"
#include "editor/IndicatorToggle.h"
#include "editor/ObjectStripComponent.h"
#include "editor/OscPanelComponent.h"
#include "editor/PresetSaveOverlay.h"
#include "editor/SpatialMapComponent.h"
#include "editor/StyledButton.h"
#include "editor/ToggleAttachment.h"
#include "editor/ToneSectionComponent.h"
#include "state/GlobalOffsetDelta.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The plug-in window: a fixed 820 x 580 surface with the top bar (presets, undo, input mode,
// output format, algorithm or HRTF profile), the spatial map with the global offset drawer over
// its left edge, the sidebar (DELAY, MOD, TONE, MIX, OSC) and the object strip. The TONE
// section, the OSC panel and the object strip are components of their own. Parameters are
// edited through attachments, each edit one gesture; the settings that are not parameters are
// written through the session model, whose listener tells the host. Undoable edits end with a
// named undo snapshot. A 33 ms timer (200 ms while hidden) brings the other views up to date.
class CorvaneEditor : public juce::AudioProcessorEditor, public juce::Timer, public SpatialMapComponent::Listener
{
public:
    static constexpr int editorWidth = 820;
    static constexpr int editorHeight = 580;
    static constexpr int visibleTimerMs = 33;
    static constexpr int hiddenTimerMs = 200;
    // A knob released sooner than this after it was grabbed was a click, not an edit (ms).
    static constexpr double minimumKnobDragMs = 20.0;

    // The maker's web page. Empty while it is not settled: the link button then shows the
    // about bubble instead of opening a browser.
    static const char* const makerWebPage;

    explicit CorvaneEditor (const EditorContext& context);
    ~CorvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void timerCallback() override;

    // Map listener: a dragged object's new place, a clicked object.
    void objectPositionChanged (int index, float azimuthDegrees, float distance) override;
    void objectSelected (int index) override;

    //==============================================================================
    void selectObject (int index);
    int getSelectedObject() const noexcept { return selectedObject; }

    void updatePresetButtonText();
    void updateUndoButtons();
    void updateObjectButtonColours();

    // Presets: the menu, stepping through the menu order (-1 back, +1 forward), loading and
    // the save window.
    void showPresetMenu();
    void stepPreset (int direction);
    void loadPresetFromEditor (int presetIndex);
    void showSaveOverlay();
    static juce::PopupMenu buildPresetMenu (const std::vector<CategorizedPreset>& presets, int currentPresetIndex);

    //==============================================================================
    // Pure rules behind the controls.

    // The preset "<" (direction -1) or ">" (+1) loads; -1 when the order is empty.
    static int steppedPresetIndex (const std::vector<int>& menuOrder, int currentIndex, int direction);

    //==============================================================================
    // Layout values computed by resized() and used by paint().
    struct FrameLayout
    {
        int sidebarX = 0, sidebarWidth = 0;
        int delayHeaderY = 0, modHeaderY = 0, toneHeaderY = 0, mixHeaderY = 0, oscHeaderY = 0;
        int stripTop = 0;
        juce::Rectangle<int> mapArea;
    };
    const FrameLayout& getFrameLayout() const noexcept { return frame; }

    // The millisecond clock behind the knob undo rule; replaceable for tests.
    std::function<double()> clock;

    // Controls, for the host of the editor and for tests. Global knobs by parameter ID; an
    // unknown ID gives the OUTPUT knob.
    juce::Slider& getGlobalKnob (const juce::String& parameterId);
    juce::Label& getGlobalKnobLabel (const juce::String& parameterId);
    juce::Slider& getWobbleAmountKnob() noexcept { return wobbleAmountKnob; }
    juce::Slider& getWobbleMorphKnob() noexcept { return wobbleMorphKnob; }
    StyledButton& getTempoSyncButton() noexcept { return tempoSyncButton; }
    StyledButton& getDottedButton() noexcept { return dottedButton; }
    StyledButton& getTripletButton() noexcept { return tripletButton; }
    IndicatorToggle& getModToggle() noexcept { return modToggle; }
    IndicatorToggle& getAirToggle() noexcept { return airToggle; }
    OscPanelComponent& getOscPanel() noexcept { return oscPanel; }
    juce::ComboBox& getAlgorithmBox() noexcept { return algorithmBox; }
    juce::ComboBox& getProfileBox() noexcept { return profileBox; }
    juce::ComboBox& getOutputFormatBox() noexcept { return outputFormatBox; }
    juce::ComboBox& getInputModeBox() noexcept { return inputModeBox; }
    juce::TextButton& getPresetButton() noexcept { return presetButton; }
    juce::TextButton& getPreviousPresetButton() noexcept { return previousPresetButton; }
    juce::TextButton& getNextPresetButton() noexcept { return nextPresetButton; }
    juce::TextButton& getSavePresetButton() noexcept { return savePresetButton; }
    HistoryButton& getUndoButton() noexcept { return *undoButton; }
    HistoryButton& getRedoButton() noexcept { return *redoButton; }
    juce::TextButton& getObjectButton (int index) { return objectButtons[(size_t) index]; }
    ObjectStripComponent& getObjectStrip() noexcept { return objectStrip; }
    StyledButton& getLinkButton() noexcept { return *linkButton; }
    SpatialMapComponent& getSpatialMap() noexcept { return spatialMap; }
    GlobalOffsetDrawerComponent& getDrawer() noexcept { return globalOffsetDrawer; }
    ToneSectionComponent& getToneSection() noexcept { return toneSection; }
    PresetSaveOverlay& getPresetSaveOverlay() noexcept { return presetSaveOverlay; }
    juce::Component* getAboutBubble() const noexcept { return aboutBubble.get(); }
    // The profile menu's last item, which opens a file chooser; the message about the HRTF
    // profile (a refused or missing custom SOFA file) shows in a bubble under the menu.
    static constexpr int loadSofaItemId = 100;
    juce::Component* getHrtfNoticeBubble() const noexcept { return hrtfNoticeBubble.get(); }
    // What the chooser does with the chosen file.
    void loadSofaFile (const juce::File& file);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    struct GlobalKnob
    {
        const char* parameterId;
        const char* labelText;
        juce::Slider* knob;
        juce::Label* label;
    };

    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float parameterValue (const juce::String& id, float fallback = 0.0f) const;
    void setParameterValue (const juce::String& id, float value);

    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& labelText, juce::Colour accent);
    void installKnobUndoRule (juce::Slider& knob, const juce::String& parameterId);
    void setupTopBarLabel (juce::Label& label, const juce::String& text);
    void setupMap();
    void setupDrawer();
    void setupSidebar();
    void setupTopBar();
    void setupObjectButtons();

    void syncModeButtonClicked (bool dotted);
    void updateTempoSyncDisplay();
    void outputFormatChosen();
    void linkButtonClicked();
    void showAboutBubble();

    int linkButtonWidth() const;

    // Timer steps.
    void refreshMapAnimation();
    void refreshMapObjects();
    void refreshModulationState();
    void refreshOutputFormatItems();
    void refreshAlgorithmSelectors();
    void chooseSofaFile();
    void refreshHrtfProfile();
    void refreshTempoSync();

    EditorContext context;
    // The trajectories the map draws this tick: a copy of what the audio thread published.
    TrajectoryPublisher::Trajectories drawnTrajectories;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    std::unique_ptr<StyledButton> linkButton;
    bool modulationEnabled = false;

    SpatialMapComponent spatialMap;
    GlobalOffsetDrawerComponent globalOffsetDrawer;

    juce::Slider inputGainKnob, outputGainKnob, delayTimeKnob, noteDivisionKnob, feedbackKnob;
    juce::Slider filterHPKnob, filterLPKnob, dryWetKnob;
    juce::Label inputGainLabel, outputGainLabel, timeLabel, feedbackLabel;
    juce::Label filterHPLabel, filterLPLabel, dryWetLabel;

    juce::ComboBox algorithmBox, profileBox, syncModeBox, outputFormatBox, inputModeBox;
    juce::Label algorithmLabel, profileLabel, outputFormatLabel, inputModeLabel;

    StyledButton tempoSyncButton, dottedButton, tripletButton;

    std::array<juce::TextButton, ParamIDs::numObjects> objectButtons;
    ObjectStripComponent objectStrip;

    juce::Label presetLabel;
    juce::TextButton presetButton, previousPresetButton { "<" }, nextPresetButton { ">" }, savePresetButton { "Save" };
    PresetSaveOverlay presetSaveOverlay;

    ToneSectionComponent toneSection;

    OscPanelComponent oscPanel;

    juce::Slider wobbleAmountKnob, wobbleMorphKnob;
    juce::Label wobbleAmountLabel, wobbleMorphLabel;
    IndicatorToggle airToggle, modToggle;
    std::vector<std::unique_ptr<ToggleAttachment>> toggleAttachments;

    std::unique_ptr<HistoryButton> undoButton, redoButton;

    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::unique_ptr<ComboBoxAttachment> syncModeAttachment;

    std::unique_ptr<juce::BubbleMessageComponent> aboutBubble, hrtfNoticeBubble;
    std::unique_ptr<juce::FileChooser> sofaChooser;
    juce::String shownHrtfNotice;

    int selectedObject = 0;
    double dragStartTime = 0.0;
    std::array<std::unique_ptr<juce::ParameterAttachment>, GlobalOffsetDelta::numOffsets> drawerAttachments;
    std::unique_ptr<juce::ParameterAttachment> mapDragAzimuth, mapDragDistance;
    float mapTime = 0.0f;
    std::array<float, ParamIDs::numObjects> smoothedLevels {}, ripplePhases {};
    int cachedHostOutputChannels = 0;
    int cachedAlgorithmItemSet = -1;
    FrameLayout frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};
