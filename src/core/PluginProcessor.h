#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/DryDelay.h"
#include "core/OutputStage.h"
#include "core/ParameterCache.h"
#include "core/TransportTracker.h"
#include "engine/DelayEngine.h"
#include "engine/DelayLines.h"
#include "engine/ObjectTrajectory.h"
#include "engine/Wobble.h"
#include "osc/OscController.h"
#include "spatial/ObjectFrame.h"
#include "spatial/ObjectRenderer.h"
#include "state/HostPrograms.h"
#include "state/PluginUndoManager.h"
#include "state/PresetLibrary.h"
#include "state/PresetParameters.h"
#include "state/StateConfiguration.h"

#include <array>
#include <atomic>
#include <optional>
#include <vector>

// The audio processor: owns every piece of audio state, the parameter tree and the
// configuration values, and runs the block loop as a sequence of named stages.
class CorvaneProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    static constexpr int latencySamples = DryDelay::length;
    static_assert (DelayEngine::tapLatencySamples == latencySamples, "the wet path lags as much as the dry path");
    static constexpr double tailSeconds = DelayLines::capacitySeconds;

    CorvaneProcessor();
    ~CorvaneProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (bool isAbletonLive);
    static bool isAbletonLiveHost();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Corvane v" JucePlugin_VersionString; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return tailSeconds; }

    // The factory presets as the host's program list (HostPrograms). Hosts may set a program from
    // any thread (VST3 hosts from the audio thread); the preset then loads on the message thread.
    int getNumPrograms() override { return juce::jmax (1, programs.size()); }
    int getCurrentProgram() override;
    void setCurrentProgram (int program) override;
    const juce::String getProgramName (int program) override;
    void changeProgramName (int, const juce::String&) override {}
    const HostPrograms& getHostPrograms() const noexcept { return programs; }

    // A host may set the session's last program just before it restores the session's state
    // (Ardour does). The timer lets a program set off the message thread wait this long first,
    // so such a restore supersedes it rather than racing it.
    static constexpr juce::uint32 programSettleMs = 100;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void timerCallback() override;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Configuration values kept beside the parameters (written on the message thread,
    // read by the audio thread once per block).
    std::atomic<int> algorithmIndex { 1 };
    std::atomic<int> hrtfProfileIndex { 0 };
    std::atomic<int> outputFormatIndex { 0 };
    std::atomic<int> inputFormatIndex { 1 };

    // Channel count of the host's main output bus, as seen by the last prepareToPlay.
    std::atomic<int> hostOutputChannels { 0 };

    // Makes `format` (an OutputFormat id, clamped) the rendered output format. Message thread;
    // callers pass the result of LayoutBuilder::resolveOutputFormat.
    void activateLayout (int format);
    // The OutputFormat id being rendered.
    int getActiveOutputFormat() const noexcept { return renderer.layouts().active().format; }

    // Soft reset handshake: set (release) by a preset load, taken (acquire) by the block loop.
    std::atomic<bool> softResetRequested { false };

    // Non-parameter state changed; the processor timer tells the host.
    std::atomic<bool> hostDisplayDirty { false };

    //==============================================================================
    // OSC remote control: receiving, sending and their settings (message thread).
    OscController& getOsc() noexcept { return osc; }
    const OscController& getOsc() const noexcept { return osc; }

    //==============================================================================
    // Session settings stored in the host state beside the parameters (message thread).
    bool globalDrawerOpen = false;
    int currentPresetIndex = 0;

    // The stored OSC settings apply at the first restore of an instance only; later restores
    // keep what the user has set since.
    bool oscReceiveRestored = false;
    bool oscSendRestored = false;

    // True while setStateInformation runs: parameter changes it causes are not undo steps.
    bool restoringState = false;

    // Set when a restore completes; the editor refreshes the preset name it shows.
    std::atomic<bool> presetDisplayDirty { false };

    // Last applied values of the six global tap parameters, in ParamIDs::globalTapIds order.
    std::array<float, 6> lastAppliedGlobalTap {};

    //==============================================================================
    // Presets (message thread). The list holds the factory presets, then the user presets.
    void loadAllPresets();
    std::vector<CategorizedPreset> getCategorizedPresets() const { return presetLibrary.getCategorizedPresets(); }
    const std::vector<int>& getPresetMenuOrder() const noexcept { return presetLibrary.getPresetMenuOrder(); }
    const PresetLibrary& getPresetLibrary() const noexcept { return presetLibrary; }
    juce::File getPresetDirectory() const { return presetLibrary.getPresetDirectory(); }

    // Applies preset `index` of the list with host-notifying parameter changes, then fades the
    // output out, clears the delay memory and fades back in. Out-of-range indices do nothing.
    void loadPreset (int index);

    // Loads preset `index` as a user's choice in the editor's menu or the host's program list:
    // clears the global tap offsets, applies the preset (loadPreset) and records the undo step
    // "Load Preset".
    void choosePreset (int index);

    // Saves the current settings as a user preset file and makes it the current preset.
    void saveUserPreset (const juce::String& name, const juce::String& category);

    //==============================================================================
    // Undo and redo of whole-state snapshots, recorded by the editor (message thread).
    void captureUndoState (const juce::String& transactionName);
    void performInternalUndo();
    void performInternalRedo();
    void applyUndoState (const juce::ValueTree& snapshot);
    const PluginUndoManager& getUndoManager() const noexcept { return undoManager; }

    // True while applyUndoState runs: changes it causes are not new undo steps.
    bool applyingUndo = false;

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    const OutputStage& getOutputStage() const noexcept { return outputStage; }
    BinauralRendererPair& getBinauralRenderers() noexcept { return renderer.binauralRenderers(); }
    const DelayEngine& getDelayEngine() const noexcept { return engine; }

    // Per-object trajectory state, advanced by the audio thread and read by the editor.
    std::array<ObjectTrajectory, ParamIDs::numObjects> trajectories;

    // Largest |tap output| of each object in the last block, for the editor's meters.
    std::array<std::atomic<float>, ParamIDs::numObjects> peakLevels {};

    // Doppler reference positions (radians, distance 0..1) a soft reset moves the objects to;
    // written by a preset load before it raises softResetRequested.
    std::array<DelayEngine::Position, ParamIDs::numObjects> presetPositions {};

    static float decibelsToGain (float dB) noexcept { return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Stereo in; the output bus the plug-in format can carry (BusLayoutRules).
    static BusesProperties makeBuses (bool ableton);

    // Host state restore, after the block is accepted and the tree migrated.
    StateConfiguration currentConfiguration() const noexcept;
    void applyConfiguration (const StateConfiguration& config) noexcept;
    void restoreOscReceiveSettings (const juce::ValueTree& state);
    void restoreOscSendSettings (const juce::ValueTree& state);
    void copyGlobalTapParametersToMirrors();
    OscProcessorHooks makeOscHooks();

    // Preset loading, after the parameters are written.
    void applyPresetWrites (const PresetLoadPlan& plan);
    // The preset fields as the parameters and the configuration hold them now.
    PresetData currentSettings() const;

    void resetGlobalTapOffsets();

    // Host programs: a program set off the message thread waits here for the processor timer,
    // and the current program is kept where any thread may read it. A host state restore and a
    // timer's program load never overlap (see setStateInformation).
    void loadPendingProgram (juce::uint32 settleMs);
    void waitForProgramLoad() const;
    void refreshHostProgram();

    // Block-loop stages, in the order processBlock runs them; a host block longer than the
    // prepared size runs as several sub-blocks.
    void handleTransport (int numSamples);
    void processSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void acceptSoftResetRequest();
    void readBlockParameters();
    void updateFilterDesign();
    void updateObjects (int numSamples);
    void updateDopplerAndAir (int numSamples);
    void captureInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void runDryPath (int numSamples);
    void updateActiveTapCount();
    void executeSoftResetWhenFadedOut();
    void fillMixRamps (int numSamples);
    void runTapCore (int numSamples);

    void clearSignalStateForSoftReset();
    std::optional<double> queryHostBpm() const;
    float computeBaseDelayMs (std::optional<double> hostBpm) const;
    void snapSmoothersToTargets();
    int numInputChannels (const juce::AudioBuffer<float>& buffer) const;
    int numOutputChannels (const juce::AudioBuffer<float>& buffer) const;

    juce::AudioProcessorValueTreeState parameters;
    ParameterCache params;
    OscController osc;

    PresetLibrary presetLibrary { PresetLibrary::defaultPresetDirectory() };
    HostPrograms programs;
    std::atomic<int> pendingProgram { -1 };
    std::atomic<juce::uint32> pendingProgramSince { 0 }; // millisecond counter when it was set
    std::atomic<int> hostProgram { 0 };
    std::atomic<bool> loadingProgram { false }, hostStateRestore { false };
    PluginUndoManager undoManager;

    double currentSampleRate = 44100.0;
    int preparedBlockSize = 0;

    DelayEngine engine;
    Wobble wobble;
    DryDelay dryDelay;
    TransportTracker transport;
    OutputStage outputStage;
    ObjectRenderer renderer;
    juce::Random random;

    Smoother dryWetSmoother, inputGainSmoother, outputGainSmoother, feedbackSmoother;
    Smoother delaySmoother;    // base delay, ms
    Smoother tapCountSmoother; // active tap count driving the feedback tap
    std::optional<double> blockHostBpm;
    float samplesPerMs = 44.1f;
    bool airWasOn = false;
    int activeTapCount = 1;
    int highestActiveObject = -1;

    // The objects as the render stage receives them: this block's positions, distance gains
    // (the previous block's beside), flags and signals.
    ObjectFrame frame;

    // Block scratch for the prepared block size, allocated in prepareToPlay.
    std::vector<float> inputL, inputR, rawInputL, rawInputR, dryOutL, dryOutR, dryWetValues, outputGainValues;

    // Tap outputs after the enable fade, before distance gain and panning (the frame's signals).
    std::array<std::vector<float>, ParamIDs::numObjects> objectSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneProcessor)
};
