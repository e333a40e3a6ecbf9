/*
 * An audio processor for a spatial multi-tap delay. processBlock splits each host block into
 * sub-blocks no longer than the prepared size. For each sub-block it reads parameters, moves
 * object trajectories, captures input and runs the dry delay, then computes every object's signal
 * into objectSignals, which frame points at. The renderer spatialises frame into the output
 * channels, and OutputStage then mixes in the dry signal and applies the fades. On the message
 * thread the processor saves and restores state, loads presets and host programs, and keeps undo
 * snapshots. The atomic flags softResetRequested, pendingProgram, loadingProgram, hostStateRestore
 * and hostDisplayDirty carry requests between those threads. prepareToPlay must run before audio
 * is processed.
 */
#include "core/PluginProcessor.h"

#include "core/BusLayoutRules.h"
#include "core/ParameterLayout.h"
#include "dsp/FiniteSignal.h"
#include "editor/CorvaneEditor.h"
#include "engine/DistanceGain.h"
#include "spatial/LayoutBuilder.h"
#include "state/PresetParameters.h"
#include "state/StateBlock.h"
#include "state/StateMigration.h"
#include "state/StoredNumber.h"

// The input is always stereo; the output's channel set comes from BusLayoutRules::defaultOutput,
// which depends on the wrapper type and on whether the host is Ableton Live.
juce::AudioProcessor::BusesProperties CorvaneProcessor::makeBuses (bool ableton)
{
    return juce::AudioProcessor::BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", BusLayoutRules::defaultOutput (juce::PluginHostType::getPluginLoadedAs(), ableton),
                     true);
}

bool CorvaneProcessor::isAbletonLiveHost()
{
    return juce::PluginHostType().isAbletonLive();
}

juce::AudioProcessorValueTreeState::ParameterLayout CorvaneProcessor::createParameterLayout (bool isAbletonLive)
{
    return ParameterLayout::create (isAbletonLive);
}

// The host check runs twice, once for the buses and once for the parameter layout, because both
// are needed before the constructor body runs.
CorvaneProcessor::CorvaneProcessor() :
    juce::AudioProcessor (makeBuses (isAbletonLiveHost())),
    parameters (*this, nullptr, "Parameters", createParameterLayout (isAbletonLiveHost())),
    osc (parameters, makeOscHooks())
{
    random.setSeedRandomly();
    params.bind (parameters);
    // Known from the start, so hosts that read the latency before activating see it.
    setLatencySamples (latencySamples);

    // The current preset starts at "Quad Ping-Pong" without being applied.
    loadAllPresets();
    programs = HostPrograms (presetLibrary.getCategorizedPresets());
    // A negative result from indexOf is clamped to 0, so the index always names a preset slot.
    currentPresetIndex = std::max (0, presetLibrary.indexOf ("Quad Ping-Pong"));
    refreshHostProgram();
}

CorvaneProcessor::~CorvaneProcessor()
{
    stopTimer();
}

//==============================================================================
void CorvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    // Clamped to at least 1 so the sub-block loop in processBlock always advances; a size of 0
    // would never move start forward.
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    // Every stage prepares from this and allocates here; longer host blocks run in pieces.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize,
                                        (juce::uint32) getTotalNumOutputChannels() };

    engine.prepare (spec);
    wobble.prepare (spec);
    setLatencySamples (latencySamples);
    dryDelay.prepare (spec);

    for (auto* v : { &inputL, &inputR, &rawInputL, &rawInputR, &dryOutL, &dryOutR, &dryWetValues, &outputGainValues })
        v->assign ((size_t) preparedBlockSize, 0.0f);
    frame = {};
    // frame.signals must point at the freshly assigned vectors, so the pointers are taken again on
    // every prepare.
    for (size_t i = 0; i < objectSignals.size(); ++i)
    {
        objectSignals[i].assign ((size_t) preparedBlockSize, 0.0f);
        frame.signals[i] = objectSignals[i].data();
    }

    // The ramp length in samples is sampleRate × seconds: 0.02 s at 48 kHz gives 960 samples.
    const auto resetSmoother = [sampleRate] (Smoother& s, double seconds, float value) {
        s.reset ((int) std::floor (sampleRate * seconds));
        s.setCurrentAndTargetValue (value);
    };
    resetSmoother (dryWetSmoother, 0.02, ParameterCache::read (params.dryWet, 0.5f));
    resetSmoother (feedbackSmoother, 0.02, ParameterCache::read (params.feedback, 0.3f));
    resetSmoother (inputGainSmoother, 0.02, decibelsToGain (ParameterCache::read (params.inputGain, 0.0f)));
    resetSmoother (outputGainSmoother, 0.02, decibelsToGain (ParameterCache::read (params.outputGain, 0.0f)));
    // The delay smoother starts at the current base delay, so playback does not open with a glide.
    resetSmoother (delaySmoother, 0.1, computeBaseDelayMs (queryHostBpm()));
    resetSmoother (tapCountSmoother, 0.05, 1.0f);
    // activeTapCount is kept equal to the tap-count smoother's starting value of 1.
    activeTapCount = 1;
    airWasOn = false;

    for (auto& t : trajectories)
        t.reset();

    outputStage.prepare (spec);
    transport.reset (sampleRate);

    if (auto* bus = getBus (false, 0))
        hostOutputChannels.store (bus->getNumberOfChannels());
    // The stored output format is resolved against the host bus's channel count before the layout
    // is activated.
    activateLayout ((int) LayoutBuilder::resolveOutputFormat (outputFormatIndex.load(), hostOutputChannels.load()));
    renderer.prepare (spec);
    // The 16 ms timer loads pending programs, binaural profiles and OSC updates away from the
    // audio thread.
    startTimer (16);
}

void CorvaneProcessor::activateLayout (int format)
{
    // An out-of-range index is clamped to the first or last output format.
    renderer.layouts().activate ((OutputFormat) std::clamp (format, 0, numOutputFormats - 1));
}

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
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    if (! engine.isPrepared() || numSamples < 1)
        return;

    // The play head and the meters describe the host's block. Everything else runs in
    // sub-blocks of at most the prepared size, so a longer host block needs no more scratch.
    handleTransport (numSamples);
    engine.resetPeaks();
    for (int start = 0; start < numSamples; start += preparedBlockSize)
        processSubBlock (buffer, start, std::min (preparedBlockSize, numSamples - start));
    engine.publishPeaks (peakLevels);
}

void CorvaneProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // A soft-reset request is taken up first, so the fade out begins in this sub-block.
    acceptSoftResetRequest();
    readBlockParameters();
    updateFilterDesign();
    updateObjects (numSamples);
    updateDopplerAndAir (numSamples);
    // The input must be copied out before buffer.clear, because the same buffer carries the host's
    // input and receives the output.
    captureInput (buffer, start, numSamples);
    runDryPath (numSamples);
    buffer.clear (start, numSamples);
    updateActiveTapCount();
    // A reset that completes here clears the engine before runTapCore reads from it in this same
    // sub-block.
    executeSoftResetWhenFadedOut();
    // fillMixRamps must fill the dry/wet and gain ramps before outputStage.process reads them
    // below.
    fillMixRamps (numSamples);
    runTapCore (numSamples);
    engine.clearNonFinite (numSamples);

    std::array<float*, OutputStage::maxChannels> outputs {};
    const int numOutputs = numOutputChannels (buffer);
    for (int ch = 0; ch < numOutputs; ++ch)
        outputs[(size_t) ch] = buffer.getWritePointer (ch, start);

    // The branch returned by the renderer tells the output stage whether to route the dry signal
    // the Ambisonic way.
    const auto branch = renderer.render (frame, algorithmIndex.load (std::memory_order_relaxed),
                                         hrtfProfileIndex.load (std::memory_order_relaxed), outputs.data(), numOutputs);
    outputStage.process (outputs.data(), numOutputs, numSamples, dryOutL.data(), dryOutR.data(), dryWetValues.data(),
                         outputGainValues.data(), branch == RenderRoute::Branch::ambisonic);
}

std::optional<double> CorvaneProcessor::queryHostBpm() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return std::nullopt;
}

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
    // update returns true when the play position jumped; a host with no play head passes an empty
    // position.
    const bool moved = transport.update (head != nullptr ? head->getPosition() : juce::nullopt, numSamples);
    // Hosts that report positions only now and then keep their last tempo in between.
    blockHostBpm = transport.getBpm();

    if (moved)
    {
        // After a jump, Doppler drift and the pitch shifters are reset, the delay snaps to the
        // tempo's value without gliding, and the output ramps up from silence.
        engine.clearDopplerDrift();
        engine.resetPitchShifters();
        delaySmoother.setCurrentAndTargetValue (computeBaseDelayMs (blockHostBpm));
        outputStage.startTransportFade();
    }
}

void CorvaneProcessor::acceptSoftResetRequest()
{
    // The acquire load pairs with the release store in loadPreset, so presetPositions are already
    // written when the request is seen here.
    if (softResetRequested.load (std::memory_order_acquire))
        outputStage.requestFadeOut();
}

void CorvaneProcessor::readBlockParameters()
{
    const bool wobbleOn = ParameterCache::read (params.wobbleEnabled, 0.0f) > 0.5f;
    // The wobble amount is a percentage: 50 becomes 0.5, and switching wobble off sends 0.
    wobble.setBlockValues (wobbleOn ? ParameterCache::read (params.wobbleAmount, 0.0f) * 0.01f : 0.0f,
                           ParameterCache::read (params.wobbleMorph, 0.0f));

    // Only the targets are set here; the smoothers advance one sample at a time in runTapCore and
    // fillMixRamps.
    delaySmoother.setTargetValue (computeBaseDelayMs (blockHostBpm));
    dryWetSmoother.setTargetValue (ParameterCache::read (params.dryWet, 0.5f));
    feedbackSmoother.setTargetValue (ParameterCache::read (params.feedback, 0.3f));
    inputGainSmoother.setTargetValue (decibelsToGain (ParameterCache::read (params.inputGain, 0.0f)));
    outputGainSmoother.setTargetValue (decibelsToGain (ParameterCache::read (params.outputGain, 0.0f)));
}

void CorvaneProcessor::updateFilterDesign()
{
    const FilterBank::Settings target { ParameterCache::read (params.filterLP, 20000.0f),
                                        ParameterCache::read (params.filterHP, 20.0f),
                                        ParameterCache::read (params.filterLPQ, 0.707f),
                                        ParameterCache::read (params.filterHPQ, 0.707f) };
    engine.filters().updateDesign (target, ParameterCache::read (params.filterEnabled, 0.0f) > 0.5f);
    // For example, 48 kHz gives 48 samples per millisecond.
    samplesPerMs = (float) (currentSampleRate * 0.001);
}

void CorvaneProcessor::updateObjects (int numSamples)
{
    // For example, 512 samples at 48 kHz is about 0.0107 s of trajectory movement.
    const double blockSeconds = numSamples / currentSampleRate;
    // Stays at −1 when no object is audible, and updateActiveTapCount then uses one tap.
    highestActiveObject = -1;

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

        // The fade target is set even for silent objects; an object that is not audible skips the
        // rest and keeps its last position and gains.
        engine.setFadeTarget ((int) i, ParameterCache::read (o.enabled, 0.0f) > 0.5f);
        frame.audible[i] = engine.isAudible ((int) i);
        if (! frame.audible[i])
            continue;

        // The effective position in degrees becomes the render position in radians, here only.
        const auto p = trajectories[i].isActive() ? trajectories[i].getEffectivePosition()
                                                  : TrajectoryShapes::Point { in.azimuth, in.elevation, in.distance };
        frame.positions[i] = { juce::degreesToRadians (p.azimuth), juce::degreesToRadians (p.elevation), p.distance };
        // The previous block's distance gain is kept beside the new one.
        frame.distanceGainPrevious[i] = frame.distanceGain[i];
        frame.distanceGain[i] = distanceGain (p.distance);
        highestActiveObject = (int) i;
    }
}

void CorvaneProcessor::updateDopplerAndAir (int numSamples)
{
    const double blockSeconds = numSamples / currentSampleRate;
    const bool airOn = ParameterCache::read (params.airAbsorption, 0.0f) > 0.5f;
    // This is true only in the first sub-block after the switch, so air filters step once even for
    // objects that have not moved.
    const bool airSwitched = airOn != airWasOn;
    airWasOn = airOn;
    auto& filters = engine.filters();
    filters.setAirEnabled (airOn);

    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        if (! frame.audible[(size_t) i])
        {
            // Inaudible objects park their Doppler and go back to the default air filter.
            engine.parkDoppler (i);
            filters.restoreDefaultAir (i);
            continue;
        }

        const auto& p = frame.positions[(size_t) i];
        engine.updateDoppler (i, p.azimuth, p.elevation, p.distance,
                              ParameterCache::read (params.objects[(size_t) i].dopplerAmount, 0.0f), blockSeconds);

        // While air is on, the filter steps towards the distance only on a switch or when the tap
        // moved.
        if (airOn && (airSwitched || engine.tap (i).moved))
            filters.stepAirTowards (i, p.distance);
    }
}

int CorvaneProcessor::numInputChannels (const juce::AudioBuffer<float>& buffer) const
{
    return std::min (getTotalNumInputChannels(), buffer.getNumChannels());
}

int CorvaneProcessor::numOutputChannels (const juce::AudioBuffer<float>& buffer) const
{
    return std::min ({ getTotalNumOutputChannels(), buffer.getNumChannels(), OutputStage::maxChannels });
}

void CorvaneProcessor::captureInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const int channels = numInputChannels (buffer);
    const auto n = (size_t) numSamples;

    if (channels < 1)
    {
        for (auto* v : { &inputL, &inputR, &rawInputL, &rawInputR })
            std::fill_n (v->begin(), n, 0.0f);
        return;
    }

    std::copy_n (buffer.getReadPointer (0, start), n, rawInputL.begin());
    // With a single input channel, channel 0 also fills the right raw line.
    std::copy_n (buffer.getReadPointer (channels > 1 ? 1 : 0, start), n, rawInputR.begin());

    // A non-finite sample from upstream becomes silence here, before it reaches any state:
    // in the delay lines, the feedback path or the dry delay it would sound for good.
    FiniteSignal::zeroNonFinite (rawInputL.data(), n);
    FiniteSignal::zeroNonFinite (rawInputR.data(), n);
    const float* in0 = rawInputL.data();
    const float* in1 = rawInputR.data();

    // With one channel or with input format 1, the lines take the channels unchanged; any other
    // format with two or more channels averages them, as below.
    if (channels == 1 || inputFormatIndex.load (std::memory_order_relaxed) == 1)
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
    // The dry path takes the raw input, before mono summing and before the input gain.
    dryDelay.process (rawInputL.data(), rawInputR.data(), dryOutL.data(), dryOutR.data(), numSamples);
}

void CorvaneProcessor::updateActiveTapCount()
{
    // The tap count is the highest audible object's index plus one, with a minimum of 1: if object
    // 4 is the highest, 5 taps run.
    const int count = highestActiveObject + 1 > 0 ? highestActiveObject + 1 : 1;
    // The crossfade starts from the old count; the smoother is then set straight to the new count
    // rather than gliding.
    if (count != activeTapCount)
        engine.startTapCrossfade ((float) activeTapCount);
    activeTapCount = count;
    tapCountSmoother.setCurrentAndTargetValue ((float) count);
}

void CorvaneProcessor::executeSoftResetWhenFadedOut()
{
    // The reset runs only once the output stage has faded fully out.
    if (! outputStage.isFadedOut())
        return;

    // State is cleared while the output is silent, and the fade in starts only afterwards.
    clearSignalStateForSoftReset();
    outputStage.beginFadeIn();
}

void CorvaneProcessor::clearSignalStateForSoftReset()
{
    engine.clearForSoftReset (presetPositions);
    engine.snapFadesToTargets();
    engine.completeTapCrossfade();
    renderer.resetSignalState();
    snapSmoothersToTargets();
    // Clearing the flag stops acceptSoftResetRequest from starting a new fade out on the next
    // sub-block.
    softResetRequested.store (false, std::memory_order_release);
}

void CorvaneProcessor::snapSmoothersToTargets()
{
    for (auto* s : { &dryWetSmoother, &inputGainSmoother, &outputGainSmoother, &feedbackSmoother, &delaySmoother,
                     &tapCountSmoother })
        s->setCurrentAndTargetValue (s->getTargetValue());
    wobble.snapAmountToTarget();
}

void CorvaneProcessor::fillMixRamps (int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
    {
        // One ramp value per sample, consumed by OutputStage::process after rendering.
        dryWetValues[(size_t) n] = dryWetSmoother.getNextValue();
        outputGainValues[(size_t) n] = outputGainSmoother.getNextValue();
    }
}

void CorvaneProcessor::runTapCore (int numSamples)
{
    // Each object's input channel and transposition, read once for the block.
    constexpr int numObjects = ParamIDs::numObjects;
    std::array<int, numObjects> inputChannels {};
    std::array<float, numObjects> pitchShifts {};
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        // The float parameter is truncated to a channel index.
        inputChannels[i] = (int) ParameterCache::read (params.objects[i].inputChannel, 0.0f);
        pitchShifts[i] = ParameterCache::read (params.objects[i].pitchShift, 0.0f);
    }
    // An object counts as active for the sub-block if its fade was above zero on any sample.
    frame.active.fill (false);
    frame.numSamples = numSamples;

    // t runs from 0 towards 1 across the sub-block: for N = 4 it takes the values 0, 0.25, 0.5 and
    // 0.75.
    const float invN = 1.0f / (float) numSamples;

    for (int n = 0; n < numSamples; ++n)
    {
        const float delayMs = delaySmoother.getNextValue();
        const float w = wobble.nextAmount();
        float baseDelay = samplesPerMs * delayMs;
        if (w > 0.0f)
            baseDelay = wobble.modulate (baseDelay, w);

        const float tapCount = tapCountSmoother.getNextValue();
        const float inputGain = inputGainSmoother.getNextValue();
        const float feedback = feedbackSmoother.getNextValue();

        // Each sample is written once before any object reads, and the feedback step comes after
        // all the reads.
        engine.write (inputL[(size_t) n], inputR[(size_t) n], inputGain, feedback);

        const float t = (float) n * invN;
        for (int i = 0; i < numObjects; ++i)
        {
            const float fade = engine.stepFade (i);
            const float y =
                engine.readObjectSample (i, baseDelay, t, inputChannels[(size_t) i], pitchShifts[(size_t) i]);
            objectSignals[(size_t) i][(size_t) n] = fade * y;
            frame.active[(size_t) i] = frame.active[(size_t) i] || fade > 0.0f;
        }

        engine.processFeedbackSample (tapCount, baseDelay, feedback);
    }
}

//==============================================================================
juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    return new CorvaneEditor (*this);
}

void CorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    // Configuration, OSC and editor settings are stored as properties beside the parameter tree.
    state.setProperty ("pluginStateVersion", StateMigration::currentVersion, nullptr);
    state.setProperty ("configAlgorithm", algorithmIndex.load(), nullptr);
    state.setProperty ("configHrtfProfile", hrtfProfileIndex.load(), nullptr);
    state.setProperty ("configOutputFormat", outputFormatIndex.load(), nullptr);
    state.setProperty ("configInputFormat", inputFormatIndex.load(), nullptr);
    state.setProperty ("oscReceiveEnabled", osc.isReceiveEnabled(), nullptr);
    state.setProperty ("oscReceivePort", osc.getReceivePort(), nullptr);
    state.setProperty ("globalDrawerOpen", globalDrawerOpen, nullptr);
    state.setProperty ("currentPresetIndex", currentPresetIndex, nullptr);
    state.setProperty ("oscSendEnabled", osc.isSendEnabled(), nullptr);
    state.setProperty ("oscSendPort", osc.getSendPort(), nullptr);
    state.setProperty ("oscSendIP", osc.getSendIP(), nullptr);

    // If the XML cannot be created, nothing is written to destData.
    if (auto xml = state.createXml())
        StateBlock::write (*xml, destData);
}

void CorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // While this is set, captureUndoState passes the flag to the undo manager.
    restoringState = true;

    // A null result means the block was rejected, and nothing changes.
    const auto xml = StateBlock::read (data, sizeInBytes, parameters.state.getType().toString());
    if (xml == nullptr)
    {
        restoringState = false;
        return;
    }

    // A restored session supersedes a program the host set before it (Ardour sets the session's
    // last program just before restoring the state). A program the processor timer is loading
    // right now finishes first, so the two never write the parameters at the same time.
    hostStateRestore.store (true);
    waitForProgramLoad();
    // Any program still waiting to load is dropped.
    pendingProgram.store (-1);

    // A root accepted in another letter case is stored under the tree's own type, so the
    // next save writes the usual root name.
    juce::ValueTree state (parameters.state.getType());
    state.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    // The migration may rewrite the configuration for older states; the result is applied before
    // the parameters.
    auto config = currentConfiguration();
    StateMigration::migrate (state, config);
    applyConfiguration (config);

    // The OSC settings are restored only once per instance, on the first restore that gets this
    // far.
    restoreOscReceiveSettings (state);
    globalDrawerOpen = StoredNumber::readBool (state.getProperty ("globalDrawerOpen"), false);
    currentPresetIndex = StoredNumber::readInt (state.getProperty ("currentPresetIndex"), 0);
    restoreOscSendSettings (state);

    // Values are normalised and earlier defaults filled in before the tree replaces the live
    // parameters.
    StateMigration::normaliseParameterValues (state);
    StateMigration::restoreEarlierDefaults (state);
    parameters.replaceState (state);
    // Keeps the global tap mirrors equal to the restored parameter values.
    copyGlobalTapParametersToMirrors();

    refreshHostProgram();
    // From here on the timer may load programs again.
    hostStateRestore.store (false);

    // The restore itself does not trigger a host display update; the preset display is marked for
    // refresh instead.
    hostDisplayDirty = false;
    restoringState = false;
    presetDisplayDirty = true;
}

StateConfiguration CorvaneProcessor::currentConfiguration() const noexcept
{
    return { algorithmIndex.load(), hrtfProfileIndex.load(), outputFormatIndex.load(), inputFormatIndex.load() };
}

void CorvaneProcessor::applyConfiguration (const StateConfiguration& config) noexcept
{
    algorithmIndex = config.algorithm;
    hrtfProfileIndex = config.hrtfProfile;
    outputFormatIndex = config.outputFormat;
    inputFormatIndex = config.inputFormat;
}

void CorvaneProcessor::restoreOscReceiveSettings (const juce::ValueTree& state)
{
    if (oscReceiveRestored)
        return;

    // Invalid stored ports are refused and the current one kept. The timer connects the
    // receiver once the switch is on; a stored "off" leaves it as it is.
    osc.setReceivePort (StoredNumber::readInt (state.getProperty ("oscReceivePort"), 4002));
    // Only a stored "on" changes the receiver switch.
    if (StoredNumber::readBool (state.getProperty ("oscReceiveEnabled"), false))
        osc.setReceiveEnabled (true);
    oscReceiveRestored = true;
}

void CorvaneProcessor::restoreOscSendSettings (const juce::ValueTree& state)
{
    if (oscSendRestored)
        return;

    osc.setSendPort (StoredNumber::readInt (state.getProperty ("oscSendPort"), 4003));
    // A missing address falls back to 127.0.0.1.
    osc.setOscSendIP (state.getProperty ("oscSendIP", "127.0.0.1").toString());
    // Enables sending only when it is not already on.
    if (StoredNumber::readBool (state.getProperty ("oscSendEnabled"), false) && ! osc.isSendEnabled())
        osc.setSendEnabled (true); // connects to the restored address and port
    oscSendRestored = true;
}

void CorvaneProcessor::copyGlobalTapParametersToMirrors()
{
    // Ids the tree does not know are skipped, and their mirrors keep their old values.
    for (size_t i = 0; i < lastAppliedGlobalTap.size(); ++i)
        if (const auto* value = parameters.getRawParameterValue (ParamIDs::globalTapIds[i]))
            lastAppliedGlobalTap[i] = value->load();
}

void CorvaneProcessor::timerCallback()
{
    // A program request loads only after it has been pending for at least programSettleMs.
    loadPendingProgram (programSettleMs);
    refreshHostProgram();
    renderer.binauralRenderers().loadRequestedProfile();
    osc.updateReceiver();
    osc.broadcastTick();

    // exchange reads and clears the flag in one step; a flag set after this is picked up on the
    // next tick.
    if (hostDisplayDirty.exchange (false))
        updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
OscProcessorHooks CorvaneProcessor::makeOscHooks()
{
    OscProcessorHooks hooks;
    // The hooks read the trajectories and the format index live, each time they are called.
    hooks.isTrajectoryActive = [this] (int i) { return trajectories[(size_t) i].isActive(); };
    hooks.trajectoryPosition = [this] (int i) {
        const auto p = trajectories[(size_t) i].getEffectivePosition();
        return OscPosition { p.azimuth, p.elevation, p.distance };
    };
    hooks.requestedOutputFormat = [this] { return outputFormatIndex.load(); };
    hooks.markHostDisplayDirty = [this] { hostDisplayDirty.store (true); };
    return hooks;
}

//==============================================================================
void CorvaneProcessor::loadAllPresets()
{
    presetLibrary.loadAllPresets();
}

void CorvaneProcessor::loadPreset (int index)
{
    const auto* preset = presetLibrary.getPreset (index);
    if (preset == nullptr)
        return;

    // The preset's own numbers are written first; currentSettings then reads back what the
    // parameters actually took.
    applyPresetWrites (PresetParameters::makeLoadPlan (*preset));

    // Positions and filters follow what the parameters took from the preset, clamped to their
    // ranges as a host state is, never the file's own numbers (an infinite cutoff written
    // straight into the filters would pin the output).
    const auto applied = currentSettings();
    const auto plan = PresetParameters::makeLoadPlan (applied);

    // Trajectories restart from the preset's positions.
    for (size_t i = 0; i < applied.taps.size(); ++i)
        trajectories[i].rebase (applied.taps[i].azimuthDeg, applied.taps[i].elevationDeg, applied.taps[i].distance);

    // These positions are used when the audio thread clears state for the soft reset, so they must
    // be written before the release store below.
    for (size_t i = 0; i < plan.positions.size(); ++i)
        presetPositions[i] = { plan.positions[i].azimuth, plan.positions[i].elevation, plan.positions[i].distance };
    // The audio thread fades out, clears the engine with these positions and fades back in.
    softResetRequested.store (true, std::memory_order_release);

    // The filters jump to the preset instead of gliding there.
    engine.filters().requestJump ({ applied.filterLP, applied.filterHP, applied.filterLPQ, applied.filterHPQ });

    currentPresetIndex = index;
}

PresetData CorvaneProcessor::currentSettings() const
{
    return PresetParameters::captureFromParameters (
        [this] (const juce::String& id) { return ParameterCache::read (parameters.getRawParameterValue (id), 0.0f); },
        algorithmIndex.load(), hrtfProfileIndex.load());
}

void CorvaneProcessor::choosePreset (int index)
{
    if (presetLibrary.getPreset (index) == nullptr)
        return;

    // The global tap offsets go to zero before the preset loads, and an undo snapshot is taken
    // once everything has been applied.
    resetGlobalTapOffsets();
    loadPreset (index);
    refreshHostProgram();
    captureUndoState ("Load Preset");
}

void CorvaneProcessor::resetGlobalTapOffsets()
{
    std::vector<juce::RangedAudioParameter*> taps;
    for (const auto* id : ParamIDs::globalTapIds)
        if (auto* p = parameters.getParameter (id))
            taps.push_back (p);

    // Every gesture begins before any value is written and ends after all of them, so a host sees
    // one grouped change.
    for (auto* p : taps)
        p->beginChangeGesture();
    lastAppliedGlobalTap.fill (0.0f);
    for (auto* p : taps)
        p->setValueNotifyingHost (p->convertTo0to1 (0.0f));
    for (auto* p : taps)
        p->endChangeGesture();
}

//==============================================================================
int CorvaneProcessor::getCurrentProgram()
{
    const int pending = pendingProgram.load();
    // A requested program is reported as current before it has loaded.
    return pending >= 0 ? pending : hostProgram.load();
}

void CorvaneProcessor::setCurrentProgram (int program)
{
    if (programs.get (program) == nullptr)
        return;

    // The timestamp is stored before the program number, so the timer measures the settle time
    // from this request. A later request replaces an earlier one that has not loaded yet.
    pendingProgramSince.store (juce::Time::getMillisecondCounter());
    pendingProgram.store (program);
    // On the message thread the program loads at once, with no settle time.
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
    // Unsigned subtraction gives the right elapsed time even when the millisecond counter wraps.
    const bool settled = juce::Time::getMillisecondCounter() - pendingProgramSince.load() >= settleMs;
    if (settled && ! hostStateRestore.load())
        if (const auto* p = programs.get (pendingProgram.exchange (-1)))
            choosePreset (p->presetIndex);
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
    // A negative program number is clamped to 0.
    hostProgram.store (juce::jmax (0, programs.programOfPreset (currentPresetIndex)));
}

void CorvaneProcessor::applyPresetWrites (const PresetLoadPlan& plan)
{
    // Only parameters that exist get a gesture, and only those gestures are ended.
    std::vector<juce::RangedAudioParameter*> touched;
    touched.reserve (plan.writes.size());
    for (const auto& write : plan.writes)
        if (auto* p = parameters.getParameter (write.parameterID))
        {
            p->beginChangeGesture();
            touched.push_back (p);
        }

    for (size_t i = 0; i < plan.writes.size(); ++i)
    {
        // The HRTF profile follows the global settings, before the objects.
        if (i == (size_t) PresetLoadPlan::numGlobalWrites)
            hrtfProfileIndex = std::clamp (plan.hrtfProfile, 0, BinauralRenderer::numProfiles - 1);
        if (auto* p = parameters.getParameter (plan.writes[i].parameterID))
            p->setValueNotifyingHost (p->convertTo0to1 (plan.writes[i].value));
    }

    for (auto* p : touched)
        p->endChangeGesture();
}

void CorvaneProcessor::saveUserPreset (const juce::String& name, const juce::String& category)
{
    auto record = currentSettings();
    // An empty category becomes "User".
    const auto usedCategory = category.isEmpty() ? juce::String ("User") : category;
    record.name = name;
    record.category = usedCategory;

    // A negative index leaves the current preset unchanged.
    if (const int index = presetLibrary.saveUserPreset (name, usedCategory, record); index >= 0)
        currentPresetIndex = index;
}

//==============================================================================
void CorvaneProcessor::captureUndoState (const juce::String& transactionName)
{
    const PluginUndoManager::Config config { algorithmIndex.load(), hrtfProfileIndex.load(), outputFormatIndex.load(),
                                             inputFormatIndex.load(), currentPresetIndex };
    // Captures that happen during an undo or a state restore are flagged to the undo manager.
    undoManager.capture (parameters.copyState(), config, transactionName, applyingUndo || restoringState);
}

void CorvaneProcessor::performInternalUndo()
{
    if (auto snapshot = undoManager.undo(); snapshot.isValid())
        applyUndoState (snapshot);
}

void CorvaneProcessor::performInternalRedo()
{
    if (auto snapshot = undoManager.redo(); snapshot.isValid())
        applyUndoState (snapshot);
}

void CorvaneProcessor::applyUndoState (const juce::ValueTree& snapshot)
{
    if (! snapshot.isValid())
        return;

    applyingUndo = true;
    const PluginUndoManager::Config current { algorithmIndex.load(), hrtfProfileIndex.load(), outputFormatIndex.load(),
                                              inputFormatIndex.load(), currentPresetIndex };
    // readConfig falls back to the current values for anything the snapshot lacks.
    const auto config = PluginUndoManager::readConfig (snapshot, current);
    algorithmIndex = config.algorithm;
    hrtfProfileIndex = config.hrtfProfile;
    outputFormatIndex = config.outputFormat;
    inputFormatIndex = config.inputFormat;
    currentPresetIndex = config.presetIndex;
    parameters.replaceState (snapshot);
    // applyingUndo covers only the replaceState call; the host display refreshes on the next timer
    // tick.
    applyingUndo = false;
    hostDisplayDirty = true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in entry point; each call creates a new processor instance.
    return new CorvaneProcessor();
}
