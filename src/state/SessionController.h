#pragma once

#include "state/GlobalOffsets.h"
#include "state/PluginUndoManager.h"
#include "state/PresetLibrary.h"
#include "state/PresetParameters.h"
#include "state/SessionModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The session-wide operations a user asks for: loading and saving presets, recording undo
// steps and stepping through them. Owns the preset list and the undo history; works on the
// parameter tree, the session model and the global offsets. Message thread only.
class SessionController
{
public:
    SessionController (juce::AudioProcessorValueTreeState& parameters, SessionModel& session,
                       GlobalOffsets& globalOffsets, juce::File presetDirectory);

    //==============================================================================
    // Presets. The list holds the factory presets, then the user presets.
    void loadAllPresets();
    const PresetLibrary& getPresetLibrary() const noexcept { return presetLibrary; }

    // Applies preset `index` of the list: the global offsets back to 0 (the objects stay), then
    // host-notifying parameter changes inside change gestures, the HRTF profile after the
    // global parameters and before the objects; makes it the current preset, and then
    // onPresetApplied hands the audio side its part: the preset as the parameters took it
    // (clamped to their ranges, never the file's own numbers). Out-of-range indices do nothing.
    void loadPreset (int index);
    std::function<void (const PresetData& preset, const PresetLoadPlan& plan)> onPresetApplied;

    // Loads preset `index` as a user's choice in the window's menu or the host's program list:
    // loadPreset, then the undo step "Load Preset". Out-of-range indices do nothing.
    void choosePreset (int index);

    // The preset fields as the parameters and the configuration hold them now.
    PresetData currentSettings() const;

    // Saves the current settings as a user preset file and makes it the current preset.
    void saveUserPreset (const juce::String& name, const juce::String& category);

    //==============================================================================
    // Undo: each snapshot is a copy of the parameter state, which carries the session's child.
    void captureUndoState (const juce::String& transactionName);
    void performInternalUndo();
    void performInternalRedo();
    void applyUndoState (const juce::ValueTree& snapshot);
    const PluginUndoManager& getUndoManager() const noexcept { return undoManager; }

private:
    void applyPresetWrites (const PresetLoadPlan& plan);

    juce::AudioProcessorValueTreeState& parameters;
    SessionModel& session;
    GlobalOffsets& globalOffsets;
    PresetLibrary presetLibrary;
    PluginUndoManager undoManager;

    JUCE_DECLARE_NON_COPYABLE (SessionController)
};
