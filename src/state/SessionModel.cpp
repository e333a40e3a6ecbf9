/*
 * Holds the session configuration (input and output format, render algorithm, HRTF profile, preset
 * index, custom HRTF path and hash) as properties of a "Session" child of the parameter state
 * tree, and mirrors the four settings in one packed atomic word for the audio thread. Writes on
 * the message thread go straight to the child; writes from other threads wait in per-field atomic
 * slots until handleAsyncUpdate applies them. Every change to the child returns through
 * valueTreePropertyChanged, which rereads and clamps it, republishes and tells listeners. The
 * class also decides when the host hears of state changes, and saves and restores the
 * configuration as flat properties of the host's state tree.
 */
#include "state/SessionModel.h"

#include "spatial/BinauralProfiles.h"
#include "spatial/OutputFormat.h"
#include "state/StateKeys.h"
#include "state/StateMigration.h"
#include "state/StoredNumber.h"

// Type of the child tree that carries the session properties inside the parameter state.
const juce::Identifier SessionModel::treeType ("Session");

namespace
{
// The published configuration: one byte per setting in one atomic word, so the audio thread
// always reads a consistent set without a lock.
static_assert (numOutputFormats <= 256 && RenderAlgorithm::numStoredIndices <= 256 && numBinauralProfiles < 256);

// Input format in bits 0 to 7, output format 8 to 15, stored algorithm index 16 to 23, HRTF
// profile 24 to 31: input 1, output 2, algorithm 3, profile 4 packs to 0x04030201.
std::uint32_t pack (const SessionSettings& s) noexcept
{
    return (std::uint32_t) s.inputFormat | (std::uint32_t) s.outputFormat << 8 |
        (std::uint32_t) s.algorithm.storedIndex() << 16 | (std::uint32_t) s.hrtfProfile << 24;
}

// The inverse of pack; the profile needs no mask because the shift by 24 leaves only the top byte.
SessionSettings unpack (std::uint32_t word) noexcept
{
    SessionSettings s;
    s.inputFormat = (int) (word & 0xffu);
    s.outputFormat = (int) ((word >> 8) & 0xffu);
    s.algorithm = RenderAlgorithm::fromStoredIndex ((int) ((word >> 16) & 0xffu));
    s.hrtfProfile = (int) (word >> 24);
    return s;
}

// Written with no undo manager, so these property changes never become undo steps of their own.
void writeSessionProperties (juce::ValueTree& tree, const SessionSettings& s, int presetIndex)
{
    tree.setProperty (StateKeys::algorithm, s.algorithm.storedIndex(), nullptr);
    tree.setProperty (StateKeys::hrtfProfile, s.hrtfProfile, nullptr);
    tree.setProperty (StateKeys::outputFormat, s.outputFormat, nullptr);
    tree.setProperty (StateKeys::inputFormat, s.inputFormat, nullptr);
    tree.setProperty (StateKeys::presetIndex, presetIndex, nullptr);
}
} // namespace

// Every slot starts empty, so the first handleAsyncUpdate applies nothing that was not written.
SessionModel::SessionModel (juce::AudioProcessorValueTreeState& parametersToUse) : parameters (parametersToUse)
{
    for (auto& slot : pending)
        slot.store (nothingPending);
    publish();
    parameters.state.addListener (this);
    for (auto* parameter : parameters.processor.getParameters())
        parameter->addListener (this);
    bindToState();
}

SessionModel::~SessionModel()
{
    // Cancelled first, so no queued handleAsyncUpdate can run while the listeners are being
    // removed.
    cancelPendingUpdate();
    for (auto* parameter : parameters.processor.getParameters())
        parameter->removeListener (this);
    parameters.state.removeListener (this);
}

//==============================================================================
SessionSettings SessionModel::clamped (const StoredSessionSettings& stored) noexcept
{
    SessionSettings s;
    s.inputFormat = juce::jlimit (0, numInputFormats - 1, stored.inputFormat);
    s.outputFormat = juce::jlimit (0, numOutputFormats - 1, stored.outputFormat);
    s.algorithm = RenderAlgorithm::fromStoredIndex (stored.algorithm);
    s.hrtfProfile = juce::jlimit (0, customHrtfProfile, stored.hrtfProfile);
    return s;
}

// Each of the two writes fires valueTreePropertyChanged, which rereads the whole child and tells
// listeners, so a change here is reported twice.
void SessionModel::setCustomHrtf (const juce::String& path, const juce::String& hash)
{
    child.setProperty (StateKeys::customHrtfPath, path, nullptr);
    child.setProperty (StateKeys::customHrtfHash, hash, nullptr);
}

// The notice is not in the tree and is not saved; only a different notice reaches listeners.
void SessionModel::setHrtfNotice (const juce::String& notice)
{
    if (notice == hrtfNotice)
        return;
    hrtfNotice = notice;
    listeners.call ([] (Listener& l) { l.sessionChanged(); });
}

// Binaural and ambisonic formats keep any algorithm; stereo formats need a stereo encoding and
// fall back to equalPower; every other format needs a non-stereo algorithm and falls back to
// constantPower.
RenderAlgorithm SessionModel::algorithmForFormat (RenderAlgorithm algorithm, int format) noexcept
{
    const auto& info = outputFormatInfo (format);
    if (info.id == (int) OutputFormat::binaural || info.isAmbisonic)
        return algorithm;
    if (info.isStereo)
        return algorithm.isStereoEncoding() ? algorithm : StereoEncoding::equalPower;
    return algorithm.isStereoEncoding() ? Panner::constantPower : algorithm;
}

void SessionModel::matchAlgorithmToFormat (int format)
{
    if (const auto algorithm = algorithmForFormat (settings.algorithm, format); algorithm != settings.algorithm)
        setAlgorithm (algorithm);
}

void SessionModel::setInputFormat (int inputFormat)
{
    write (Field::inputFormat, inputFormat);
}

void SessionModel::setOutputFormat (int outputFormat)
{
    write (Field::outputFormat, outputFormat);
}

void SessionModel::setAlgorithm (RenderAlgorithm algorithm)
{
    write (Field::algorithm, algorithm.storedIndex());
}

void SessionModel::setHrtfProfile (int hrtfProfile)
{
    write (Field::hrtfProfile, hrtfProfile);
}

void SessionModel::setCurrentPresetIndex (int index)
{
    write (Field::presetIndex, index);
}

void SessionModel::write (Field field, int value)
{
    auto& slot = pending[(size_t) field];
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a MessageManager, the caller is treated as the message thread and the value is
    // applied at once.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        // Newer than any value another thread left.
        slot.store (nothingPending);
        apply (field, value);
        return;
    }

    // The tree belongs to the message thread; the value waits for it there. The sentinel is
    // out of every range, so its neighbour stands in for it and clamps the same way.
    slot.store (value == nothingPending ? nothingPending + 1 : value);
    // Writes made before the update runs collapse: each slot keeps only its latest value, and one
    // handleAsyncUpdate applies them all in Field order.
    triggerAsyncUpdate();
}

void SessionModel::handleAsyncUpdate()
{
    // exchange empties each slot as it reads it; a value stored during the loop is either applied
    // now or left for the update its writer triggered.
    for (int field = 0; field < numFields; ++field)
        if (const auto value = pending[(size_t) field].exchange (nothingPending); value != nothingPending)
            apply ((Field) field, value);

    // Listeners hear once, however many output facts changed since the last update.
    if (outputFactsToTell.exchange (false))
        listeners.call ([] (Listener& l) { l.sessionChanged(); });
}

void SessionModel::setHostOutputChannels (int channels)
{
    // exchange returns the old value, so only a real change is announced.
    if (hostOutputChannels.exchange (channels) != channels)
        outputFactChanged();
}

void SessionModel::setActiveOutputFormat (int format)
{
    if (activeOutputFormat.exchange (format) != format)
        outputFactChanged();
}

void SessionModel::outputFactChanged()
{
    // Published from prepareToPlay (any thread) and under the processor's activation lock, so
    // the listeners hear of it from the message thread's next turn, never from here.
    outputFactsToTell.store (true);
    triggerAsyncUpdate();
}

// The four settings go through setSetting to be clamped; the preset index is written unclamped.
void SessionModel::apply (Field field, int value)
{
    switch (field)
    {
        case Field::inputFormat: return setSetting (&StoredSessionSettings::inputFormat, StateKeys::inputFormat, value);
        case Field::outputFormat:
            return setSetting (&StoredSessionSettings::outputFormat, StateKeys::outputFormat, value);
        case Field::algorithm: return setSetting (&StoredSessionSettings::algorithm, StateKeys::algorithm, value);
        case Field::hrtfProfile: return setSetting (&StoredSessionSettings::hrtfProfile, StateKeys::hrtfProfile, value);
        case Field::presetIndex: return setProperty (StateKeys::presetIndex, value);
    }
}

// Copies the settings into stored form, replaces one field, clamps the whole set and writes back
// only that field: an HRTF profile of -5 is stored as 0.
void SessionModel::setSetting (int StoredSessionSettings::*field, const juce::Identifier& key, int value)
{
    auto s = StoredSessionSettings::of (settings);
    s.*field = value;
    setProperty (key, StoredSessionSettings::of (clamped (s)).*field);
}

void SessionModel::setProperty (const juce::Identifier& key, int value)
{
    // The child's listener (valueTreePropertyChanged) takes it from here.
    child.setProperty (key, value, nullptr);
}

SessionSettings SessionModel::readPublished() const noexcept
{
    // Acquire pairs with publish's release, so a reader sees the whole word of one publish.
    return unpack (published.load (std::memory_order_acquire));
}

void SessionModel::publish() noexcept
{
    published.store (pack (settings), std::memory_order_release);
}

//==============================================================================
SessionModel::ScopedStateApplication::ScopedStateApplication (SessionModel& m) noexcept : model (m)
{
    // A counter rather than a flag, so nested scopes each undo only their own step.
    ++model.stateApplications;
}

SessionModel::ScopedStateApplication::~ScopedStateApplication()
{
    --model.stateApplications;
}

void SessionModel::notifyHostOfStateChange()
{
    // Changes caused by applying a state are not reported as edits.
    if (isApplyingState())
        return;

    auto& processor = parameters.processor;
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit ||
        processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
        return;

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
void SessionModel::bindToState()
{
    // An existing child is the source of truth: readChild takes the settings from it.
    child = parameters.state.getChildWithName (treeType);
    if (child.isValid())
    {
        readChild();
        return;
    }

    // A state without the child (a tree that never had one): it takes the current session.
    child = juce::ValueTree (treeType);
    // A new child starts from the settings and preset index the model already holds.
    writeSessionProperties (child, settings, currentPresetIndex);
    parameters.state.appendChild (child, nullptr);
}

void SessionModel::readChild()
{
    // Set while reading, so the write-back at the end does not re-enter through
    // valueTreePropertyChanged; the setter restores it on every exit.
    const juce::ScopedValueSetter<bool> reading (readingChild, true);

    StoredSessionSettings stored;
    // A missing property keeps the current value, so an incomplete child changes only what it
    // holds.
    stored.algorithm = child.getProperty (StateKeys::algorithm, settings.algorithm.storedIndex());
    stored.hrtfProfile = child.getProperty (StateKeys::hrtfProfile, settings.hrtfProfile);
    stored.outputFormat = child.getProperty (StateKeys::outputFormat, settings.outputFormat);
    stored.inputFormat = child.getProperty (StateKeys::inputFormat, settings.inputFormat);
    settings = clamped (stored);
    currentPresetIndex = child.getProperty (StateKeys::presetIndex, currentPresetIndex);
    customHrtfPath = child.getProperty (StateKeys::customHrtfPath).toString();
    customHrtfHash = child.getProperty (StateKeys::customHrtfHash).toString();

    // Out-of-range values in the child give way to the clamped ones.
    writeSessionProperties (child, settings, currentPresetIndex);
}

void SessionModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Ignores other trees and the echoes of readChild's own write-back.
    if (tree != child || readingChild)
        return;

    readChild();
    settingsChanged();
}

void SessionModel::valueTreeRedirected (juce::ValueTree& tree)
{
    // When parameters.state is made to refer to another tree, the old child is gone and the model
    // rebinds to the new one.
    if (tree != parameters.state)
        return;

    bindToState();
    settingsChanged();
}

void SessionModel::settingsChanged()
{
    // Published before the callbacks and listeners run, so anything they set off already reads the
    // new settings.
    publish();
    requestHostNotification();
    if (onSettingsChanged)
        onSettingsChanged();
    listeners.call ([] (Listener& l) { l.sessionChanged(); });
}

void SessionModel::parameterValueChanged (int, float)
{
    // Any thread, the audio thread included: one lock-free store.
    valueChangedInGesture.store (true, std::memory_order_relaxed);
}

void SessionModel::parameterGestureChanged (int, bool gestureIsStarting)
{
    // A gesture that ends having changed a value is a user's edit; one that changed nothing (a
    // click on a knob) and the changes a state brings are not.
    const auto changed = valueChangedInGesture.exchange (false);
    if (! gestureIsStarting && changed && ! isApplyingState())
        requestHostNotification();
}

//==============================================================================
void SessionModel::writeHostState (juce::ValueTree& state, const OscSessionSettings& osc) const
{
    // The child is dropped from the saved tree; its settings go in as flat properties with the
    // version StateMigration reads back.
    state.removeChild (state.getChildWithName (treeType), nullptr);

    state.setProperty (StateKeys::version, StateMigration::currentVersion, nullptr);
    state.setProperty (StateKeys::algorithm, settings.algorithm.storedIndex(), nullptr);
    state.setProperty (StateKeys::hrtfProfile, settings.hrtfProfile, nullptr);
    state.setProperty (StateKeys::outputFormat, settings.outputFormat, nullptr);
    state.setProperty (StateKeys::inputFormat, settings.inputFormat, nullptr);
    state.setProperty (StateKeys::oscReceiveEnabled, osc.receiveEnabled, nullptr);
    state.setProperty (StateKeys::oscReceivePort, osc.receivePort, nullptr);
    state.setProperty (StateKeys::drawerOpen, drawerOpen, nullptr);
    state.setProperty (StateKeys::presetIndex, currentPresetIndex, nullptr);
    state.setProperty (StateKeys::oscSendEnabled, osc.sendEnabled, nullptr);
    state.setProperty (StateKeys::oscSendPort, osc.sendPort, nullptr);
    state.setProperty (StateKeys::oscSendAddress, osc.sendAddress, nullptr);
    // Path and hash are saved only when a custom HRTF path is set.
    if (customHrtfPath.isNotEmpty())
    {
        state.setProperty (StateKeys::customHrtfPath, customHrtfPath, nullptr);
        state.setProperty (StateKeys::customHrtfHash, customHrtfHash, nullptr);
    }
}

OscSessionSettings SessionModel::readHostState (juce::ValueTree& state)
{
    // Migration starts from the current settings, so a value the saved state lacks keeps what the
    // model already has.
    auto config = StoredSessionSettings::of (settings);
    StateMigration::migrate (state, config);

    juce::ValueTree restored (treeType);
    // Clamped before writing, and a missing or unreadable preset index becomes 0.
    writeSessionProperties (restored, clamped (config),
                            StoredNumber::readInt (state.getProperty (StateKeys::presetIndex), 0));
    for (const auto* key : { &StateKeys::customHrtfPath, &StateKeys::customHrtfHash })
        restored.setProperty (*key, state.getProperty (*key).toString(), nullptr);
    // Any child in the incoming state is replaced by the restored one.
    state.removeChild (state.getChildWithName (treeType), nullptr);
    state.appendChild (restored, nullptr);

    drawerOpen = StoredNumber::readBool (state.getProperty (StateKeys::drawerOpen), false);

    // Each OSC field falls back to the default OscSessionSettings value; the result is handed to
    // the caller and not kept here.
    const OscSessionSettings defaults;
    OscSessionSettings osc;
    osc.receiveEnabled =
        StoredNumber::readBool (state.getProperty (StateKeys::oscReceiveEnabled), defaults.receiveEnabled);
    osc.receivePort = StoredNumber::readInt (state.getProperty (StateKeys::oscReceivePort), defaults.receivePort);
    osc.sendEnabled = StoredNumber::readBool (state.getProperty (StateKeys::oscSendEnabled), defaults.sendEnabled);
    osc.sendPort = StoredNumber::readInt (state.getProperty (StateKeys::oscSendPort), defaults.sendPort);
    osc.sendAddress = state.getProperty (StateKeys::oscSendAddress, defaults.sendAddress).toString();
    return osc;
}
