/*
 * Connects the host to the delay engine, the renderer and the output stage: prepareToPlay sizes
 * every scratch buffer for one prepared block, and runBlock cuts each host block into sub-blocks
 * of at most that size. Each processed sub-block sets smoother targets, moves the objects along
 * their trajectories, runs the tap core into per-object signals, renders those to the active
 * output format and mixes them with the delayed dry signal in the output stage. Message-thread
 * work (preset loads, host programs, custom SOFA sets, layout requests) reaches the audio thread
 * through atomics, locks and published snapshots. A preset load publishes a placement and requests
 * a soft reset, which the audio thread answers by fading out, clearing its signal state and fading
 * in; a host reset or a full bypass instead marks restartPending, and a transport jump starts the
 * transport fade. The 16 ms timer loads pending host programs, applies the session rules and tells
 * the host about state changes.
 */
#include "plugin/PluginProcessor.h"

#include "dsp/DistanceGain.h"
#include "dsp/FiniteSignal.h"
#include "editor/CorvaneEditor.h"
#include "engine/SmoothedValues.h"
#include "plugin/BusLayoutRules.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/LayoutBuilder.h"
#include "state/CustomHrtfFile.h"
#include "state/StateBlock.h"
#include "state/StateMigration.h"
#include "vocabulary/ParameterLayout.h"

// Stereo input; the default output set is chosen by BusLayoutRules from the wrapper type the
// plugin was loaded as and from whether the host is Ableton Live. Both buses are enabled by
// default.
juce::AudioProcessor::BusesProperties CorvaneProcessor::makeBuses (bool ableton)
{
    return juce::AudioProcessor::BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", BusLayoutRules::defaultOutput (juce::PluginHostType::getPluginLoadedAs(), ableton),
                     true);
}

// Called twice while constructing: once for the buses and once for the parameter layout.
bool CorvaneProcessor::isAbletonLiveHost()
{
    return juce::PluginHostType().isAbletonLive();
}

juce::AudioProcessorValueTreeState::ParameterLayout CorvaneProcessor::createParameterLayout (bool isAbletonLive)
{
    return ParameterLayout::create (isAbletonLive);
}

// osc receives the parameters and the hooks from makeOscHooks; those hooks capture this and read
// publishedTrajectories and session only when they are called.
CorvaneProcessor::CorvaneProcessor() :
    juce::AudioProcessor (makeBuses (isAbletonLiveHost())),
    parameters (*this, nullptr, "Parameters", createParameterLayout (isAbletonLiveHost())),
    osc (parameters, makeOscHooks())
{
    // The generator is passed to every trajectory update in updateObjects; a random seed keeps two
    // instances from drawing the same sequence.
    random.setSeedRandomly();
    // Binds the handles that every ParameterCache::read in this file goes through.
    params.bind (parameters);
    // Known from the start, so hosts that read the latency before activating see it.
    setLatencySamples (latencySamples);

    // Any settings change may request another output format, so the layout is reactivated only if
    // the resolved format differs, and the host program follows the current preset.
    session.onSettingsChanged = [this] {
        followRequestedOutputFormat();
        refreshHostProgram();
    };
    // A chosen preset reaches the audio thread through presetApplied: a published placement plus a
    // soft reset request.
    controller.onPresetApplied = [this] (const PresetData& preset, const PresetLoadPlan& plan) {
        presetApplied (preset, plan);
    };

    // The current preset starts at "Quad Ping-Pong" without being applied.
    controller.loadAllPresets();
    // The host's program list is built from the categorised presets; getProgramName and
    // setCurrentProgram index into it.
    programs = HostPrograms (controller.getPresetLibrary().getCategorizedPresets());
    // std::max turns a negative index from indexOf into 0, the first preset.
    session.setCurrentPresetIndex (std::max (0, controller.getPresetLibrary().indexOf ("Quad Ping-Pong")));
    // Construction is no change a host needs to hear about.
    session.takeHostNotificationRequest();
}

CorvaneProcessor::~CorvaneProcessor()
{
    // Stops the timer first, so timerCallback cannot run while the members it uses are destroyed.
    stopTimer();
}

//==============================================================================
void CorvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The custom SOFA reader resamples to this rate, and updateObjects and updateFilterDesign
    // derive seconds and samples per millisecond from it.
    currentSampleRate = sampleRate;
    // At least 1: with 0 the sub-block loops in runBlock would never advance start.
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    // Every stage prepares from this and allocates here; longer host blocks run in pieces.
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) preparedBlockSize,
                                               (juce::uint32) getTotalNumOutputChannels() };

    engine.prepare (processSpec);
    wobble.prepare (processSpec);
    setLatencySamples (latencySamples);
    dryDelay.prepare (processSpec);

    // Each scratch vector holds exactly one sub-block, so no sub-block may be longer than
    // preparedBlockSize.
    for (auto* v : { &inputL, &inputR, &rawInputL, &rawInputR, &dryOutL, &dryOutR, &dryWetValues, &outputGainValues,
                     &baseDelayValues, &tapCountValues, &inputGainValues, &feedbackValues })
        v->assign ((size_t) preparedBlockSize, 0.0f);
    // The signal pointers are taken after assign, since assign may reallocate and leave older
    // pointers dangling.
    frame = {};
    for (size_t i = 0; i < objectSignals.size(); ++i)
    {
        objectSignals[i].assign ((size_t) preparedBlockSize, 0.0f);
        frame.signals[i] = objectSignals[i].data();
    }

    // The ramp length is floor(rate × seconds): at 48000 Hz, 0.02 s gives 960 samples. Current and
    // target both start at the parameter's value, so nothing ramps when playback starts.
    const auto resetSmoother = [sampleRate] (Smoother& s, double seconds, float value) {
        s.reset ((int) std::floor (sampleRate * seconds));
        s.setCurrentAndTargetValue (value);
    };
    resetSmoother (dryWetSmoother, 0.02, ParameterCache::read (params.dryWet, 0.5f));
    resetSmoother (feedbackSmoother, 0.02, ParameterCache::read (params.feedback, 0.3f));
    // The gain parameters are in dB and smooth as linear gain; 0 dB starts at 1.0.
    resetSmoother (inputGainSmoother, 0.02, decibelsToGain (ParameterCache::read (params.inputGain, 0.0f)));
    resetSmoother (outputGainSmoother, 0.02, decibelsToGain (ParameterCache::read (params.outputGain, 0.0f)));
    // The base delay starts at the value for the host tempo known now, or without one if the play
    // head reports none.
    delaySmoother.prepare (processSpec, delayRampMs, delayCornerMs, computeBaseDelayMs (queryHostBpm()));
    // Starts at 1, matching activeTapCount below.
    resetSmoother (tapCountSmoother, 0.05, 1.0f);
    listener.prepare (processSpec, listenerTarget());
    activeTapCount = 1;

    for (auto& t : trajectories)
        t.reset();
    // Readers of publishedTrajectories (the editor context and the OSC hooks) see the reset
    // trajectories at once.
    publishedTrajectories.publish (trajectories);

    outputStage.prepare (processSpec);
    bypassFade.prepare (processSpec);
    transport.reset (sampleRate);
    // Everything is silent now: an earlier host reset has nothing left to clear.
    hostResetRequested.store (false);
    restartPending = false;

    if (auto* bus = getBus (false, 0))
    {
        // The host's channel count limits which loudspeaker formats activateRequestedLayout may
        // choose.
        session.setHostOutputChannels (bus->getNumberOfChannels());
        // hostOutputBus is read in activateRequestedLayout under this same lock, which
        // onSettingsChanged can also reach.
        const std::lock_guard<std::mutex> activating (layoutActivation);
        hostOutputBus = bus->getCurrentLayout();
    }
    // true: the bus may have changed even if the format index has not, so the layout is rebuilt
    // regardless.
    activateRequestedLayout (true);
    renderer.prepare (processSpec);
    // Roughly 60 ticks a second; releaseResources and the destructor stop it.
    startTimer (16);
}

void CorvaneProcessor::activateRequestedLayout (bool evenIfActive)
{
    // The request is read under the lock, so whichever thread activates last renders the
    // latest request. A loudspeaker format wider than the host's bus falls back to the widest
    // one that fits.
    const std::lock_guard<std::mutex> activating (layoutActivation);
    // The clamp keeps the resolved format inside 0 to numOutputFormats - 1 before it is cast to
    // OutputFormat.
    const auto format = std::clamp ((int) LayoutBuilder::resolveOutputFormat (session.readPublished().outputFormat,
                                                                              session.getHostOutputChannels()),
                                    0, numOutputFormats - 1);
    // Without evenIfActive an unchanged format keeps the current layouts.
    if (! evenIfActive && format == session.getActiveOutputFormat())
        return;
    renderer.layouts().activate ((OutputFormat) format, hostOutputBus);
    session.setActiveOutputFormat (format);
}

// The algorithm follows the format actually activated, which may be a narrower fallback than the
// requested one.
void CorvaneProcessor::followRequestedOutputFormat()
{
    activateRequestedLayout (false);
    session.matchAlgorithmToFormat (session.getActiveOutputFormat());
}

void CorvaneProcessor::applySessionRules()
{
    globalOffsets.applyParameterChanges();
    // prepareToPlay may have fallen back to another format for a narrower bus.
    session.matchAlgorithmToFormat (session.getActiveOutputFormat());
    // A custom profile without its set (a preset, OSC or a state that names it) takes the first.
    if (session.getSettings().hrtfProfile == customHrtfProfile && ! renderer.binauralRenderers().hasCustomSet())
    {
        // Profile numbers start at 1 here, so profile 1 is named from binauralProfiles[0].
        session.setHrtfProfile (1);
        session.setHrtfNotice ("No custom SOFA set is loaded: using profile 1 (" +
                               juce::String (binauralProfiles[0].name) + ")");
    }
}

// Returns an empty string on success and the reader's problem text otherwise; the editor reaches
// it through the callback in getEditorContext. On failure the current set and profile stay as they
// were.
juce::String CorvaneProcessor::loadCustomHrtf (const juce::File& file)
{
    auto loaded = CustomHrtfFile::read (file, currentSampleRate);
    if (loaded.problem.isNotEmpty())
    {
        session.setHrtfNotice (loaded.problem);
        return loaded.problem;
    }

    // The set moves into the binaural renderers before the session records its path and hash,
    // which getStateInformation then saves.
    renderer.binauralRenderers().setCustomSet (std::move (loaded.data));
    session.setCustomHrtf (loaded.path, loaded.hash);
    session.setHrtfProfile (customHrtfProfile);
    session.setHrtfNotice ({});
    return {};
}

void CorvaneProcessor::restoreCustomHrtf()
{
    // Called while a saved state is applied; the path and hash came from session.readHostState.
    const auto path = session.getCustomHrtfPath();
    // An empty or relative path cannot name the saved file, so the custom set and its record are
    // dropped without a notice.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        renderer.binauralRenderers().setCustomSet (nullptr);
        session.setCustomHrtf ({}, {});
        return;
    }

    auto loaded = CustomHrtfFile::read (juce::File (path), currentSampleRate);
    juce::String problem = loaded.problem;
    // The hash comparison rejects a file that still exists at the saved path but holds other data.
    if (problem.isEmpty() && loaded.hash != session.getCustomHrtfHash())
        problem = path + " holds another file than the one this session was saved with";

    if (problem.isEmpty())
    {
        renderer.binauralRenderers().setCustomSet (std::move (loaded.data));
        session.setHrtfNotice ({});
        return;
    }

    renderer.binauralRenderers().setCustomSet (nullptr);
    session.setCustomHrtf ({}, {});
    // The fallback to profile 1 happens only when the custom profile was selected; any other
    // profile stays.
    if (session.getSettings().hrtfProfile == customHrtfProfile)
        session.setHrtfProfile (1);
    session.setHrtfNotice ("The session's custom SOFA set is not used (" + problem + "): using profile 1 (" +
                           juce::String (binauralProfiles[0].name) + ")");
}

// runBlock returns early while the engine is not prepared; prepareToPlay reallocates the four
// freed inputs and restarts the timer.
void CorvaneProcessor::releaseResources()
{
    stopTimer();
    engine.release();
    for (auto* v : { &inputL, &inputR, &rawInputL, &rawInputR })
        *v = {};
}

bool CorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return BusLayoutRules::accepts (layouts, wrapperType);
}

//==============================================================================
void CorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, false);
}

void CorvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, true);
}

void CorvaneProcessor::reset()
{
    // Only a flag: the audio thread takes it at the start of its next block (takeHostReset), with
    // release here pairing with acquire there.
    hostResetRequested.store (true, std::memory_order_release);
}

void CorvaneProcessor::runBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    // Subnormal floats are flushed for the whole block, feedback tails included.
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // An unprepared engine or an empty block leaves the buffer as the host passed it.
    if (! engine.isPrepared() || numSamples < 1)
        return;

    // The reset is taken before the bypass state is set, so a reset arriving with a bypass change
    // still clears the dry delay and marks the restart.
    takeHostReset();
    bypassFade.setBypassed (bypassed);
    // Peaks are reset here and published at the end, so the meters cover the whole host block.
    engine.resetPeaks();

    // The play head and the meters describe the host's block. Everything else runs in
    // sub-blocks of at most the prepared size, so a longer host block needs no more scratch.
    if (bypassFade.isBypassed())
    {
        // The transport is still followed, so that resuming is no jump.
        const auto* head = getPlayHead();
        // The moved result is ignored: nothing is playing on the wet side to clear.
        transport.update (head != nullptr ? head->getPosition() : juce::nullopt, numSamples);
        // A 1000-sample block with a prepared size of 512 runs as sub-blocks of 512 and 488
        // samples.
        for (int start = 0; start < numSamples; start += preparedBlockSize)
            bypassSubBlock (buffer, start, std::min (preparedBlockSize, numSamples - start));
    }
    else
    {
        handleTransport (numSamples);
        // One settings snapshot per host block, so every sub-block renders with the same
        // algorithm, profile and input format.
        blockSettings = session.readPublished();
        for (int start = 0; start < numSamples; start += preparedBlockSize)
            processSubBlock (buffer, start, std::min (preparedBlockSize, numSamples - start));
    }
    engine.publishPeaks (peakLevels);
}

void CorvaneProcessor::takeHostReset()
{
    // exchange reads and clears in one step, so each reset request is taken once.
    if (! hostResetRequested.exchange (false, std::memory_order_acquire))
        return;
    dryDelay.clear();
    outputStage.settle();
    // The wet path itself is cleared later by restartSignalState, in the first sub-block that is
    // not fully bypassed.
    restartPending = true;
}

void CorvaneProcessor::bypassSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // The dry delay keeps running while bypassed, so its content lines up when processing resumes.
    captureInput (buffer, start, numSamples);
    runDryPath (numSamples);
    buffer.clear (start, numSamples);

    std::array<float*, OutputStage::maxChannels> busChannels {}, outputs {};
    const int numOutputs = numOutputChannels (buffer);
    for (int ch = 0; ch < numOutputs; ++ch)
        busChannels[(size_t) ch] = buffer.getWritePointer (ch, start);
    // The renderer only routes bus channels here; its return tells whether W alone should take the
    // dry signal.
    const bool ambisonic = renderer.routeOutputs (busChannels.data(), outputs.data(), numOutputs);
    bypassFade.advance (numSamples);
    bypassFade.mix (outputs.data(), numOutputs, numSamples, dryOutL.data(), dryOutR.data(), ambisonic);
}

void CorvaneProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // Bypass switching: the engine hears the input as loud as the processed side sounds, so a
    // restarted wet path fades its echoes in as well.
    const bool crossfading = ! bypassFade.isProcessing();
    if (crossfading)
        bypassFade.advance (numSamples);

    // Takes any new preset placement before the parameters are read, and starts the fade-out while
    // a soft reset is requested.
    acceptSoftResetRequest();
    readBlockParameters();
    updateFilterDesign (numSamples);
    updateObjects (numSamples);
    // Runs after updateObjects because it reads this block's audibility and positions.
    if (restartPending && ! bypassFade.isBypassed())
        restartSignalState();
    updateDopplerAndAir (numSamples);
    // After the parameter reads and with the blockSettings snapshot from runBlock, whose input
    // format decides between separate channels and their average.
    captureInput (buffer, start, numSamples);
    if (crossfading)
    {
        bypassFade.applyProcessedGain (inputL.data(), numSamples);
        bypassFade.applyProcessedGain (inputR.data(), numSamples);
    }
    // The dry delay takes the raw input, not the inputs scaled by the crossfade.
    runDryPath (numSamples);
    // The input now lives in scratch vectors, so the buffer can be cleared before the renderer
    // writes to it.
    buffer.clear (start, numSamples);
    // Needs highestActiveObject from updateObjects.
    updateActiveTapCount();
    // Clears the state before the tap core runs, so a reset that finished fading out takes effect
    // in this block's output.
    executeSoftResetWhenFadedOut();
    fillMixRamps (numSamples);
    runTapCore (numSamples);
    engine.clearNonFinite (numSamples);

    // Each channel of the format goes to the bus channel of its type (the renderer's routing).
    std::array<float*, OutputStage::maxChannels> busChannels {}, outputs {};
    const int numOutputs = numOutputChannels (buffer);
    for (int ch = 0; ch < numOutputs; ++ch)
        busChannels[(size_t) ch] = buffer.getWritePointer (ch, start);

    const auto branch = renderer.render (frame, blockSettings.algorithm, blockSettings.hrtfProfile, busChannels.data(),
                                         outputs.data(), numOutputs);
    // Only the Ambisonic branch sends the dry signal to W alone in the output stage and the bypass
    // mix.
    const bool ambisonic = branch == RenderRoute::Branch::ambisonic;
    outputStage.process (outputs.data(), numOutputs, numSamples, dryOutL.data(), dryOutR.data(), dryWetValues.data(),
                         outputGainValues.data(), ambisonic);

    // Crossfades the output stage's result against the dry signal in place.
    if (crossfading)
        bypassFade.mix (outputs.data(), numOutputs, numSamples, dryOutL.data(), dryOutR.data(), ambisonic);
    // Fully bypassed from here on: when processing resumes, the wet path starts from silence.
    if (bypassFade.isBypassed())
        restartPending = true;
}

// Empty when there is no play head, no position or no tempo.
std::optional<double> CorvaneProcessor::queryHostBpm() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return std::nullopt;
}

// Reads the delay parameters with their fallback values; tempoSync counts as on above 0.5.
float CorvaneProcessor::computeBaseDelayMs (std::optional<double> hostBpm) const
{
    DelayEngine::DelaySettings s;
    s.tempoSync = ParameterCache::read (params.tempoSync, 0.0f) > 0.5f;
    s.noteDivision = ParameterCache::read (params.noteDivision, 4.0f);
    s.syncMode = (int) ParameterCache::read (params.syncMode, 0.0f);
    s.delayTimeMs = ParameterCache::read (params.delayTime, 500.0f);
    return DelayEngine::baseDelayMs (s, hostBpm);
}

void CorvaneProcessor::handleTransport (int numSamples)
{
    const auto* head = getPlayHead();
    // moved reports a transport start or jump; blockHostBpm keeps the tempo from transport, not
    // from this block's position.
    const bool moved = transport.update (head != nullptr ? head->getPosition() : juce::nullopt, numSamples);
    // Hosts that report positions only now and then keep their last tempo in between.
    blockHostBpm = transport.getBpm();

    if (moved)
    {
        // A jump resets the motion-dependent state, snaps the base delay to its new value without
        // a ramp, and fades the output in over 5 ms.
        engine.clearDopplerDrift();
        engine.resetPitchShifters();
        delaySmoother.setCurrentAndTargetValue (computeBaseDelayMs (blockHostBpm));
        outputStage.startTransportFade();
    }
}

void CorvaneProcessor::acceptSoftResetRequest()
{
    // The placement is taken on every block, whether or not a soft reset is requested.
    takePresetPlacement();
    // The flag stays set until clearSignalState stores false, so the fade-out is requested on each
    // block until then.
    if (softResetRequested.load (std::memory_order_acquire))
        outputStage.requestFadeOut();
}

void CorvaneProcessor::takePresetPlacement()
{
    // One attempt per block: a load being sent right now is taken at the next block.
    PresetPlacement placement;
    // A failed read retries at the next block; an unchanged generation means the placement was
    // already applied. With placementsSent at 3 and placementsTaken at 2, the placement is taken
    // once and later reads of generation 3 return here.
    if (! presetPlacement.tryRead (placement) || placement.generation == placementsTaken)
        return;

    placementsTaken = placement.generation;
    for (size_t i = 0; i < trajectories.size(); ++i)
    {
        const auto& c = placement.trajectoryCentres[i];
        trajectories[i].rebase (c.azimuth, c.elevation, c.distance);
    }
    // Kept for executeSoftResetWhenFadedOut, which clears the engine with these positions once the
    // output is faded out.
    presetPositions = placement.positions;
}

void CorvaneProcessor::readBlockParameters()
{
    const bool wobbleOn = ParameterCache::read (params.wobbleEnabled, 0.0f) > 0.5f;
    // The wobble amount is a percentage: 40 becomes 0.4, and 0 while the wobble is off.
    wobble.setBlockValues (wobbleOn ? ParameterCache::read (params.wobbleAmount, 0.0f) * 0.01f : 0.0f,
                           ParameterCache::read (params.wobbleMorph, 0.0f));

    // Only targets are set here; the smoothers ramp towards them as runTapCore and fillMixRamps
    // read them out.
    delaySmoother.setTargetValue (computeBaseDelayMs (blockHostBpm));
    dryWetSmoother.setTargetValue (ParameterCache::read (params.dryWet, 0.5f));
    feedbackSmoother.setTargetValue (ParameterCache::read (params.feedback, 0.3f));
    inputGainSmoother.setTargetValue (decibelsToGain (ParameterCache::read (params.inputGain, 0.0f)));
    outputGainSmoother.setTargetValue (decibelsToGain (ParameterCache::read (params.outputGain, 0.0f)));
    listener.setTarget (listenerTarget());
}

ListenerRotation::Angles CorvaneProcessor::listenerTarget() const noexcept
{
    return { ParameterCache::read (params.listenerYaw, 0.0f), ParameterCache::read (params.listenerPitch, 0.0f),
             ParameterCache::read (params.listenerRoll, 0.0f) };
}

void CorvaneProcessor::updateFilterDesign (int numSamples)
{
    const FilterBank::Settings target { ParameterCache::read (params.filterLP, 20000.0f),
                                        ParameterCache::read (params.filterHP, 20.0f),
                                        ParameterCache::read (params.filterLPQ, 0.707f),
                                        ParameterCache::read (params.filterHPQ, 0.707f) };
    engine.filters().updateDesign (target, ParameterCache::read (params.filterEnabled, 0.0f) > 0.5f, numSamples);
    // At 48000 Hz this is 48 samples per millisecond, used in runTapCore to turn the base delay
    // into samples.
    samplesPerMs = (float) (currentSampleRate * 0.001);
}

void CorvaneProcessor::updateObjects (int numSamples)
{
    // A 512-sample block at 48000 Hz lasts about 0.0107 s.
    const double blockSeconds = numSamples / currentSampleRate;
    // Stays -1 when no object is audible; updateActiveTapCount then uses one tap.
    highestActiveObject = -1;
    // The render stage turns every position by the head orientation reached at the block's end.
    frame.listener = listener.advance (numSamples);

    for (size_t i = 0; i < trajectories.size(); ++i)
    {
        const auto& o = params.objects[i];
        ObjectTrajectory::Input in;
        in.shape = (int) std::lround (ParameterCache::read (o.trajectoryShape, 0.0f));
        in.speed = ParameterCache::read (o.trajectorySpeed, 1.0f);
        // A direction value below 0.5 counts as forward.
        in.forward = ParameterCache::read (o.trajectoryDirection, 0.0f) < 0.5f;
        in.azimuth = ParameterCache::read (o.azimuth, 0.0f);
        in.elevation = ParameterCache::read (o.elevation, 0.0f);
        in.distance = ParameterCache::read (o.distance, 0.5f);
        in.oscHeld = osc.isHeld ((int) i);
        trajectories[i].update (in, blockSeconds, random);

        // The fade target follows the enabled switch; audibility comes from the engine, so an
        // object can still be audible for a while after being disabled.
        engine.setFadeTarget ((int) i, ParameterCache::read (o.enabled, 0.0f) > 0.5f);
        frame.audible[i] = engine.isAudible ((int) i);
        // An inaudible object keeps its last position and distance gains in the frame.
        if (! frame.audible[i])
            continue;

        // The effective position in degrees becomes the render position in radians, here only.
        const auto p = trajectories[i].isActive() ? trajectories[i].getEffectivePosition()
                                                  : TrajectoryShapes::Point { in.azimuth, in.elevation, in.distance };
        frame.positions[i] = { juce::degreesToRadians (p.azimuth), juce::degreesToRadians (p.elevation), p.distance };
        // The previous block's gain is kept beside the new one.
        frame.distanceGainPrevious[i] = frame.distanceGain[i];
        frame.distanceGain[i] = distanceGain (p.distance);
        highestActiveObject = (int) i;
    }
    publishedTrajectories.publish (trajectories);
}

void CorvaneProcessor::updateDopplerAndAir (int numSamples)
{
    const double blockSeconds = numSamples / currentSampleRate;
    const bool airOn = ParameterCache::read (params.airAbsorption, 0.0f) > 0.5f;
    auto& filters = engine.filters();
    filters.setAirEnabled (airOn);

    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        // Inaudible objects park their Doppler state and go back to the default air filter.
        if (! frame.audible[(size_t) i])
        {
            engine.parkDoppler (i);
            filters.restoreDefaultAir (i);
            continue;
        }

        const auto& p = frame.positions[(size_t) i];
        engine.updateDoppler (i, p.azimuth, p.elevation, p.distance,
                              ParameterCache::read (params.objects[(size_t) i].dopplerAmount, 0.0f), blockSeconds);

        // Still or moving, the cutoff follows the object's distance.
        if (airOn)
            filters.stepAirTowards (i, p.distance, numSamples);
    }
}

int CorvaneProcessor::numInputChannels (const juce::AudioBuffer<float>& buffer) const
{
    // The smaller of the bus and the buffer, so a host buffer with fewer channels is never read
    // past its end.
    return std::min (getTotalNumInputChannels(), buffer.getNumChannels());
}

int CorvaneProcessor::numOutputChannels (const juce::AudioBuffer<float>& buffer) const
{
    // Also capped at OutputStage::maxChannels, the size of the pointer arrays in both sub-block
    // methods.
    return std::min ({ getTotalNumOutputChannels(), buffer.getNumChannels(), OutputStage::maxChannels });
}

void CorvaneProcessor::captureInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const int channels = numInputChannels (buffer);
    const auto n = (size_t) numSamples;

    // Without input channels every line is silent but still written, since later steps read all
    // four vectors.
    if (channels < 1)
    {
        for (auto* v : { &inputL, &inputR, &rawInputL, &rawInputR })
            std::fill_n (v->begin(), n, 0.0f);
        return;
    }

    std::copy_n (buffer.getReadPointer (0, start), n, rawInputL.begin());
    // With a single channel both raw lines read channel 0.
    std::copy_n (buffer.getReadPointer (channels > 1 ? 1 : 0, start), n, rawInputR.begin());

    // A non-finite sample from upstream becomes silence here, before it reaches any state:
    // in the delay lines, the feedback path or the dry delay it would sound for good.
    FiniteSignal::zeroNonFinite (rawInputL.data(), n);
    FiniteSignal::zeroNonFinite (rawInputR.data(), n);
    const float* in0 = rawInputL.data();
    const float* in1 = rawInputR.data();

    // One channel, or input format 1, keeps the lines separate; any other format averages them.
    if (channels == 1 || blockSettings.inputFormat == 1)
    {
        std::copy_n (in0, n, inputL.begin());
        std::copy_n (in1, n, inputR.begin());
        return;
    }

    // Mono input mode: both lines take the average of the two channels.
    for (size_t i = 0; i < n; ++i)
        inputL[i] = inputR[i] = (in0[i] + in1[i]) * 0.5f;
}

void CorvaneProcessor::runDryPath (int numSamples)
{
    dryDelay.process (rawInputL.data(), rawInputR.data(), dryOutL.data(), dryOutR.data(), numSamples);
}

void CorvaneProcessor::updateActiveTapCount()
{
    // Objects 0 and 2 audible give highestActiveObject 2 and a count of 3.
    const int count = highestActiveObject + 1 > 0 ? highestActiveObject + 1 : 1;
    if (count != activeTapCount)
        engine.startTapCrossfade ((float) activeTapCount);
    activeTapCount = count;
    tapCountSmoother.setCurrentAndTargetValue ((float) count);
}

void CorvaneProcessor::executeSoftResetWhenFadedOut()
{
    // Only true during the soft reset's fade-out once the fade has reached 0.
    if (! outputStage.isFadedOut())
        return;

    // The engine is cleared with the preset's positions from takePresetPlacement; the fade-in then
    // starts.
    clearSignalState (presetPositions);
    outputStage.beginFadeIn();
}

void CorvaneProcessor::restartSignalState()
{
    // The Doppler references stay where the objects are, so the restart moves nothing.
    std::array<DelayEngine::Position, ParamIDs::numObjects> here {};
    // Inaudible objects keep the zero position from the value-initialised array.
    for (size_t i = 0; i < here.size(); ++i)
        if (frame.audible[i])
            here[i] = { frame.positions[i].azimuth, frame.positions[i].elevation, frame.positions[i].distance };
    clearSignalState (here);
    // Unlike the soft reset, the output is set straight to full level with no fade.
    outputStage.settle();
    restartPending = false;
}

void CorvaneProcessor::clearSignalState (
    const std::array<DelayEngine::Position, ParamIDs::numObjects>& referencePositions)
{
    engine.clearForSoftReset (referencePositions);
    engine.snapFadesToTargets();
    engine.completeTapCrossfade();
    renderer.resetSignalState();
    snapSmoothersToTargets();
    // Also ends any pending soft-reset request, so a restart that meets one makes
    // executeSoftResetWhenFadedOut unnecessary.
    softResetRequested.store (false, std::memory_order_release);
}

void CorvaneProcessor::snapSmoothersToTargets()
{
    // Every smoother jumps to its target, so the restarted state does not ramp from stale values.
    for (auto* s : { &dryWetSmoother, &inputGainSmoother, &outputGainSmoother, &feedbackSmoother, &tapCountSmoother })
        s->setCurrentAndTargetValue (s->getTargetValue());
    delaySmoother.setCurrentAndTargetValue (delaySmoother.getTargetValue());
    wobble.snapAmountToTarget();
}

void CorvaneProcessor::fillMixRamps (int numSamples)
{
    // The per-sample dry/wet and output gains that outputStage.process reads in this sub-block.
    SmoothedValues::fill (dryWetSmoother, dryWetValues.data(), numSamples);
    SmoothedValues::fill (outputGainSmoother, outputGainValues.data(), numSamples);
}

void CorvaneProcessor::runTapCore (int numSamples)
{
    // Each object's input channel and transposition, read once for the block.
    constexpr int numObjects = ParamIDs::numObjects;
    std::array<DelayEngine::ObjectControls, numObjects> objectControls {};
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        // The float parameter is truncated to the channel index.
        objectControls[i].inputChannel = (int) ParameterCache::read (params.objects[i].inputChannel, 0.0f);
        objectControls[i].pitchSemitones = ParameterCache::read (params.objects[i].pitchShift, 0.0f);
    }
    frame.numSamples = numSamples;

    // The smoothed controls, one value per sample, before the engine runs the block. The base
    // delay goes from ms to samples, then the wobble moves it.
    float* baseDelay = baseDelayValues.data();
    // A 500 ms base delay becomes 24000 samples at 48000 Hz before the wobble moves it.
    delaySmoother.fill (baseDelay, numSamples);
    for (int n = 0; n < numSamples; ++n)
        baseDelay[n] = samplesPerMs * baseDelay[n];
    wobble.modulateBlock (baseDelay, numSamples);
    SmoothedValues::fill (tapCountSmoother, tapCountValues.data(), numSamples);
    SmoothedValues::fill (inputGainSmoother, inputGainValues.data(), numSamples);
    SmoothedValues::fill (feedbackSmoother, feedbackValues.data(), numSamples);

    std::array<float*, numObjects> outputs {};
    for (size_t i = 0; i < (size_t) numObjects; ++i)
        outputs[i] = objectSignals[i].data();

    const DelayEngine::BlockControls controls {
        inputL.data(),         inputR.data(), inputGainValues.data(), feedbackValues.data(), baseDelayValues.data(),
        tapCountValues.data(), numSamples
    };
    // The engine writes each object's signal into objectSignals, which frame.signals points at,
    // and fills frame.active for the renderer.
    engine.processBlock (controls, objectControls.data(), outputs.data(), frame.active.data());
}

//==============================================================================
EditorContext CorvaneProcessor::getEditorContext() noexcept
{
    // Hands the editor the shared objects; the last entry lets it load a SOFA file through
    // loadCustomHrtf.
    return { *this,
             parameters,
             session,
             controller,
             globalOffsets,
             osc,
             publishedTrajectories,
             peakLevels,
             [this] (const juce::File& file) { return loadCustomHrtf (file); } };
}

juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    // The host owns the returned editor.
    return new CorvaneEditor (getEditorContext());
}

void CorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The parameter tree plus the session and OSC settings become one XML document, written by
    // StateBlock.
    auto state = parameters.copyState();
    session.writeHostState (state, osc.getSessionSettings());

    if (auto xml = state.createXml())
        StateBlock::write (*xml, destData);
}

void CorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Held for the whole restore; a state that fails to read returns with the parameters
    // untouched.
    const SessionModel::ScopedStateApplication restoring (session);

    const auto xml = StateBlock::read (data, sizeInBytes, parameters.state.getType().toString());
    if (xml == nullptr)
        return;

    // A restored session supersedes a program the host set before it (Ardour sets the session's
    // last program just before restoring the state). A program the processor timer is loading
    // right now finishes first, so the two never write the parameters at the same time.
    hostStateRestore.store (true);
    // hostStateRestore is stored first, so a load that starts after this skips its preset choice,
    // and one already running is waited for.
    waitForProgramLoad();
    // A program still waiting to settle is dropped in favour of the restored state.
    pendingProgram.store (-1);

    // A root accepted in another letter case is stored under the tree's own type, so the
    // next save writes the usual root name.
    juce::ValueTree state (parameters.state.getType());
    state.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    // The session and OSC settings are read from the tree before migration adjusts the parameter
    // values.
    osc.restoreSessionSettings (session.readHostState (state));
    StateMigration::normaliseParameterValues (state);
    StateMigration::restoreEarlierDefaults (state);
    parameters.replaceState (state);
    // Global offsets are taken from the parameters just replaced.
    globalOffsets.takeParameterValues();
    // Runs after readHostState, which set the path and hash it checks.
    restoreCustomHrtf();

    refreshHostProgram();
    hostStateRestore.store (false);

    // A completed restore leaves nothing to tell the host.
    session.takeHostNotificationRequest();
}

void CorvaneProcessor::timerCallback()
{
    // Loads a pending host program only after programSettleMs since the last request, then updates
    // the program the host sees.
    loadPendingProgram (programSettleMs);
    refreshHostProgram();
    renderer.binauralRenderers().loadRequestedProfile();
    osc.updateReceiver();
    osc.broadcastTick();
    // Runs after the OSC and profile updates of this tick, so their changes are checked in the
    // same tick.
    applySessionRules();

    // Only a change requested since the last tick is reported.
    if (session.takeHostNotificationRequest())
        session.notifyHostOfStateChange();
}

//==============================================================================
int CorvaneProcessor::getCurrentProgram()
{
    // A pending program is reported as current before it is loaded.
    const int pending = pendingProgram.load();
    return pending >= 0 ? pending : hostProgram.load();
}

void CorvaneProcessor::setCurrentProgram (int program)
{
    // Numbers without a program are ignored.
    if (programs.get (program) == nullptr)
        return;

    // The time is stored before the program, so the timer never pairs the new program with an
    // older request time.
    pendingProgramSince.store (juce::Time::getMillisecondCounter());
    pendingProgram.store (program);
    // On the message thread the program loads at once; from other threads the timer loads it once
    // it has settled.
    if (juce::MessageManager::existsAndIsCurrentThread())
        loadPendingProgram (0);
}

const juce::String CorvaneProcessor::getProgramName (int program)
{
    const auto* p = programs.get (program);
    return p != nullptr ? p->label() : juce::String();
}

void CorvaneProcessor::loadPendingProgram (juce::uint32 settleMs)
{
    // Marked before looking, so a host state restore that starts now waits for this load.
    loadingProgram.store (true);
    const bool settled = juce::Time::getMillisecondCounter() - pendingProgramSince.load() >= settleMs;
    if (settled && ! hostStateRestore.load())
        if (const auto* p = programs.get (pendingProgram.exchange (-1)))
            controller.choosePreset (p->presetIndex);
    loadingProgram.store (false);
}

void CorvaneProcessor::waitForProgramLoad() const
{
    // A preset load takes milliseconds; the bound keeps a host that blocks the message thread
    // from stalling its own restore.
    for (int waited = 0; loadingProgram.load() && waited < 1000; ++waited)
        juce::Thread::sleep (1);
}

void CorvaneProcessor::refreshHostProgram()
{
    // jmax maps a negative result from programOfPreset to program 0.
    hostProgram.store (juce::jmax (0, programs.programOfPreset (session.getCurrentPresetIndex())));
}

//==============================================================================
OscProcessorHooks CorvaneProcessor::makeOscHooks()
{
    OscProcessorHooks hooks;
    // The hooks read the published copies, never the trajectories the audio thread is updating.
    hooks.isTrajectoryActive = [this] (int i) { return publishedTrajectories.read (i).isActive(); };
    hooks.trajectoryPosition = [this] (int i) {
        const auto p = publishedTrajectories.read (i).getEffectivePosition();
        return OscPosition { p.azimuth, p.elevation, p.distance };
    };
    hooks.requestedOutputFormat = [this] { return session.getSettings().outputFormat; };
    hooks.markHostDisplayDirty = [this] { session.requestHostNotification(); };
    return hooks;
}

//==============================================================================
void CorvaneProcessor::presetApplied (const PresetData& preset, const PresetLoadPlan& plan)
{
    // Trajectories restart from the preset's positions, and the soft reset moves the objects
    // there; the audio thread takes both at its next block.
    PresetPlacement placement;
    // Each placement gets a new generation, which takePresetPlacement compares with the last one
    // it applied.
    placement.generation = ++placementsSent;
    for (size_t i = 0; i < preset.taps.size(); ++i)
        placement.trajectoryCentres[i] = { preset.taps[i].azimuthDeg, preset.taps[i].elevationDeg,
                                           preset.taps[i].distance };
    for (size_t i = 0; i < plan.positions.size(); ++i)
        placement.positions[i] = { plan.positions[i].azimuth, plan.positions[i].elevation, plan.positions[i].distance };
    presetPlacement.publish (placement);
    // Requested after publishing, so the block that starts the fade-out can take the placement
    // first.
    requestSoftReset();

    // The filters jump to the preset instead of gliding there.
    engine.filters().requestJump ({ preset.filterLP, preset.filterHP, preset.filterLPQ, preset.filterHPQ });
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plugin wrapper takes ownership of the new processor.
    return new CorvaneProcessor();
}
