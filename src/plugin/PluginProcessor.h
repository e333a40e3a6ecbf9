#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/EditorContext.h"
#include "engine/DelayEngine.h"
#include "engine/DelayLines.h"
#include "engine/ObjectTrajectory.h"
#include "engine/RoundedRamp.h"
#include "engine/Seqlock.h"
#include "engine/TrajectoryPublisher.h"
#include "engine/Wobble.h"
#include "osc/OscController.h"
#include "plugin/BypassFade.h"
#include "plugin/DryDelay.h"
#include "plugin/OutputStage.h"
#include "plugin/TransportTracker.h"
#include "spatial/ListenerSmoother.h"
#include "spatial/ObjectFrame.h"
#include "spatial/ObjectRenderer.h"
#include "state/GlobalOffsets.h"
#include "state/HostPrograms.h"
#include "state/SessionController.h"
#include "state/SessionModel.h"
#include "vocabulary/ParameterCache.h"

#include <array>
#include <atomic>
#include <mutex>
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
    // The host's bypass (JUCE's VST3 wrapper's own bypass parameter, the LV2 "enabled" port):
    // the input delayed by the latency, as the dry path delays it, after a crossfade of
    // BypassFade::fadeMs. The wet path stops; it starts again from silence.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    // Any thread (JUCE's VST3 wrapper calls it from setProcessing (false), on the host's
    // thread): the next block starts from silence, every delay, feedback, filter, convolver,
    // pitch shifter and the dry delay cleared as the soft reset clears them.
    void reset() override;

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
    // The objects the processor owns and hands to its window, the tools and the tests.
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    SessionModel& getSession() noexcept { return session; }
    const SessionModel& getSession() const noexcept { return session; }
    SessionController& getSessionController() noexcept { return controller; }
    const SessionController& getSessionController() const noexcept { return controller; }
    GlobalOffsets& getGlobalOffsets() noexcept { return globalOffsets; }
    OscController& getOsc() noexcept { return osc; }
    const OscController& getOsc() const noexcept { return osc; }
    // All of them as the window takes them.
    EditorContext getEditorContext() noexcept;

    // The session's rules that run on the message thread, which the timer applies every tick
    // (and an offline host after it configures the processor): moved global offsets move the
    // objects, and the algorithm follows the rendered format's family.
    void applySessionRules();

    // Message thread: reads and checks a user's SOFA file and selects it as the "Custom SOFA"
    // profile, switched to with the same crossfade as any profile. Returns why the file was
    // refused (the previous profile stays), or nothing.
    juce::String loadCustomHrtf (const juce::File& file);

    // Per-object trajectory state as the audio thread last published it, and the largest
    // |tap output| of each object in the last block: read without locking for display.
    TrajectoryPublisher::Trajectories getTrajectories() const noexcept { return publishedTrajectories.readAll(); }
    const std::array<std::atomic<float>, ParamIDs::numObjects>& getPeakLevels() const noexcept { return peakLevels; }

    // Soft reset handshake: requested (release) by a preset load, taken (acquire) by the block
    // loop, which fades the output out, clears the delay memory and fades back in.
    void requestSoftReset() noexcept { softResetRequested.store (true, std::memory_order_release); }
    bool isSoftResetPending() const noexcept { return softResetRequested.load (std::memory_order_acquire); }

    // Where the last preset load put the objects (radians, distance 0..1) for the soft reset,
    // as the audio thread took them at the start of its next block.
    const std::array<DelayEngine::Position, ParamIDs::numObjects>& getPresetPositions() const noexcept
    {
        return presetPositions;
    }

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    const OutputStage& getOutputStage() const noexcept { return outputStage; }
    BinauralRendererPair& getBinauralRenderers() noexcept { return renderer.binauralRenderers(); }
    const LayoutPublisher& getLayouts() const noexcept { return renderer.layouts(); }
    const DelayEngine& getDelayEngine() const noexcept { return engine; }

    static float decibelsToGain (float dB) noexcept { return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Stereo in; the output bus the plug-in format can carry (BusLayoutRules).
    static BusesProperties makeBuses (bool ableton);

    OscProcessorHooks makeOscHooks();

    // Makes the session's output format, resolved against the host's bus, the rendered one;
    // unless evenIfActive, only when it differs from the active format.
    void activateRequestedLayout (bool evenIfActive);
    // The session's output format, resolved against the host's bus, becomes the rendered one.
    void followRequestedOutputFormat();
    // The audio side of a preset load, after its parameters are written.
    void presetApplied (const PresetData& preset, const PresetLoadPlan& plan);

    // Host programs: a program set off the message thread waits here for the processor timer,
    // and the current program is kept where any thread may read it. A host state restore and a
    // timer's program load never overlap (see setStateInformation).
    void loadPendingProgram (juce::uint32 settleMs);
    void waitForProgramLoad() const;
    void refreshHostProgram();

    // After a restore: the session's custom SOFA file is loaded again if it still holds the
    // bytes the session was saved with; otherwise the session falls back to profile 1 and says
    // why. A different file under the same name is never loaded.
    void restoreCustomHrtf();

    // Block-loop stages, in the order processBlock runs them; a host block longer than the
    // prepared size runs as several sub-blocks.
    void runBlock (juce::AudioBuffer<float>& buffer, bool bypassed);
    void takeHostReset();
    void bypassSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void handleTransport (int numSamples);
    void processSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void acceptSoftResetRequest();
    void takePresetPlacement();
    void readBlockParameters();
    ListenerRotation::Angles listenerTarget() const noexcept; // degrees
    void updateFilterDesign (int numSamples);
    void updateObjects (int numSamples);
    void updateDopplerAndAir (int numSamples);
    void captureInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void runDryPath (int numSamples);
    void updateActiveTapCount();
    void executeSoftResetWhenFadedOut();
    void fillMixRamps (int numSamples);
    void runTapCore (int numSamples);

    void clearSignalState (const std::array<DelayEngine::Position, ParamIDs::numObjects>& referencePositions);
    void restartSignalState();
    std::optional<double> queryHostBpm() const;
    float computeBaseDelayMs (std::optional<double> hostBpm) const;
    void snapSmoothersToTargets();
    int numInputChannels (const juce::AudioBuffer<float>& buffer) const;
    int numOutputChannels (const juce::AudioBuffer<float>& buffer) const;

    juce::AudioProcessorValueTreeState parameters;
    ParameterCache params;
    SessionModel session { parameters };
    GlobalOffsets globalOffsets { parameters };
    SessionController controller { parameters, session, globalOffsets, PresetLibrary::defaultPresetDirectory() };
    OscController osc;
    SessionSettings blockSettings; // the session's configuration for this block

    // Per-object trajectory state, written by the audio thread only, and the copy it publishes;
    // the meters (see the getters).
    std::array<ObjectTrajectory, ParamIDs::numObjects> trajectories;
    TrajectoryPublisher publishedTrajectories;
    std::array<std::atomic<float>, ParamIDs::numObjects> peakLevels {};

    // A preset load's positions, sent by the message thread and taken by the audio thread at
    // the start of a block: the trajectories re-base on them, and the soft reset handshake
    // moves the objects there. A new generation marks a new load.
    struct PresetPlacement
    {
        std::uint32_t generation = 0;
        std::array<TrajectoryShapes::Point, ParamIDs::numObjects> trajectoryCentres {};
        std::array<DelayEngine::Position, ParamIDs::numObjects> positions {};
    };
    Seqlock<PresetPlacement> presetPlacement;
    std::uint32_t placementsSent = 0;  // message thread
    std::uint32_t placementsTaken = 0; // audio thread
    std::atomic<bool> softResetRequested { false };
    // A host's reset, taken by the audio thread at the start of its next block.
    std::atomic<bool> hostResetRequested { false };
    // Audio thread: the wet path starts from silence at the next processed block (after a host
    // reset, or once fully bypassed).
    bool restartPending = false;
    std::array<DelayEngine::Position, ParamIDs::numObjects> presetPositions {};

    HostPrograms programs;
    std::atomic<int> pendingProgram { -1 };
    std::atomic<juce::uint32> pendingProgramSince { 0 }; // millisecond counter when it was set
    std::atomic<int> hostProgram { 0 };
    std::atomic<bool> loadingProgram { false }, hostStateRestore { false };

    // prepareToPlay activates a layout on whichever thread the host calls it from, the session
    // on the message thread: one at a time, so the layout and the active format always agree.
    // The audio thread never takes it.
    std::mutex layoutActivation;
    juce::AudioChannelSet hostOutputBus; // the bus prepareToPlay saw, under layoutActivation

    double currentSampleRate = 44100.0;
    int preparedBlockSize = 0;

    DelayEngine engine;
    Wobble wobble;
    DryDelay dryDelay;
    TransportTracker transport;
    OutputStage outputStage;
    BypassFade bypassFade;
    ObjectRenderer renderer;
    juce::Random random;

    Smoother dryWetSmoother, inputGainSmoother, outputGainSmoother, feedbackSmoother;
    // The base delay (ms) ramps over 100 ms to each new time, its corners rounded, so the
    // transposition a glide brings starts and stops without a tick.
    static constexpr double delayRampMs = 100.0, delayCornerMs = 20.0;
    RoundedRamp delaySmoother;
    Smoother tapCountSmoother; // active tap count driving the feedback tap
    ListenerSmoother listener; // head orientation turning the scene
    std::optional<double> blockHostBpm;
    float samplesPerMs = 44.1f;
    int activeTapCount = 1;
    int highestActiveObject = -1;

    // The objects as the render stage receives them: this block's positions, distance gains
    // (the previous block's beside), flags and signals.
    ObjectFrame frame;

    // Block scratch for the prepared block size, allocated in prepareToPlay.
    std::vector<float> inputL, inputR, rawInputL, rawInputR, dryOutL, dryOutR, dryWetValues, outputGainValues;
    // The tap core's per-sample controls: base delay (samples), feedback tap count, gains.
    std::vector<float> baseDelayValues, tapCountValues, inputGainValues, feedbackValues;

    // Tap outputs after the enable fade, before distance gain and panning (the frame's signals).
    std::array<std::vector<float>, ParamIDs::numObjects> objectSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneProcessor)
};
