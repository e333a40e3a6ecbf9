/*
 * Carries out the session operations a user asks for on the parameter tree, the session model and
 * the global offsets. A preset load zeroes the offsets, writes the plan's values inside change
 * gestures, reads the settings back from the parameters and hands them to onPresetApplied before
 * recording the preset index. Saving captures those same current settings into a file through
 * PresetLibrary. Undo snapshots copy the whole parameter state and are replayed with the session
 * marked as applying state, so the tree changes they cause are not taken for user edits.
 */
#include "state/SessionController.h"

#include "vocabulary/ParameterCache.h"

SessionController::SessionController (juce::AudioProcessorValueTreeState& parametersToUse, SessionModel& model,
                                      GlobalOffsets& offsets, juce::File presetDirectory) :
    parameters (parametersToUse),
    session (model),
    globalOffsets (offsets),
    presetLibrary (std::move (presetDirectory))
{
}

//==============================================================================
void SessionController::loadAllPresets()
{
    presetLibrary.loadAllPresets();
}

void SessionController::loadPreset (int index)
{
    // getPreset gives nullptr for an out-of-range index, which makes the whole load do nothing.
    const auto* preset = presetLibrary.getPreset (index);
    if (preset == nullptr)
        return;

    globalOffsets.resetToZero();
    applyPresetWrites (PresetParameters::makeLoadPlan (*preset));

    // Positions and filters follow what the parameters took from the preset, clamped to their
    // ranges as a host state is (an infinite cutoff written straight into the filters would
    // pin the output).
    const auto applied = currentSettings();
    if (onPresetApplied)
        onPresetApplied (applied, PresetParameters::makeLoadPlan (applied));
    session.setCurrentPresetIndex (index);
}

void SessionController::choosePreset (int index)
{
    if (presetLibrary.getPreset (index) == nullptr)
        return;

    loadPreset (index);
    // Captured after the load, so the undo step holds the state the preset produced.
    captureUndoState ("Load Preset");
}

void SessionController::applyPresetWrites (const PresetLoadPlan& plan)
{
    // Only parameters whose ID is found get a gesture, and the same list ends them, so every begin
    // has a matching end.
    std::vector<juce::RangedAudioParameter*> touched;
    touched.reserve (plan.writes.size());
    for (const auto& write : plan.writes)
        if (auto* p = parameters.getParameter (write.parameterID))
        {
            // All gestures open before the first value is set and close after the last.
            p->beginChangeGesture();
            touched.push_back (p);
        }

    for (size_t i = 0; i < plan.writes.size(); ++i)
    {
        // The HRTF profile follows the global settings, before the objects.
        if (i == (size_t) PresetLoadPlan::numGlobalWrites)
            session.setHrtfProfile (plan.hrtfProfile);
        // convertTo0to1 maps the real-unit value into the parameter's normalised range, clamping
        // it, and the host is notified of each write.
        if (auto* p = parameters.getParameter (plan.writes[i].parameterID))
            p->setValueNotifyingHost (p->convertTo0to1 (plan.writes[i].value));
    }

    for (auto* p : touched)
        p->endChangeGesture();
}

PresetData SessionController::currentSettings() const
{
    // A missing parameter ID reads as the 0.0f fallback passed here.
    const auto& settings = session.getSettings();
    return PresetParameters::captureFromParameters (
        [this] (const juce::String& id) { return ParameterCache::read (parameters.getRawParameterValue (id), 0.0f); },
        settings.algorithm, settings.hrtfProfile);
}

void SessionController::saveUserPreset (const juce::String& name, const juce::String& category)
{
    auto record = currentSettings();
    // An empty category becomes "User" both in the record and in the folder choice, matching
    // PresetLibrary's default.
    const auto usedCategory = category.isEmpty() ? juce::String ("User") : category;
    record.name = name;
    record.category = usedCategory;

    // A negative index means nothing was written or the rebuilt list lacks the preset; the current
    // index then stays as it was.
    if (const int index = presetLibrary.saveUserPreset (name, usedCategory, record); index >= 0)
        session.setCurrentPresetIndex (index);
}

//==============================================================================
void SessionController::captureUndoState (const juce::String& transactionName)
{
    undoManager.capture (parameters.copyState(), transactionName, session.isApplyingState());
}

void SessionController::performInternalUndo()
{
    // An invalid tree means there is no step left in that direction.
    if (auto snapshot = undoManager.undo(); snapshot.isValid())
        applyUndoState (snapshot);
}

void SessionController::performInternalRedo()
{
    if (auto snapshot = undoManager.redo(); snapshot.isValid())
        applyUndoState (snapshot);
}

void SessionController::applyUndoState (const juce::ValueTree& snapshot)
{
    if (! snapshot.isValid())
        return;

    {
        // The scope covers only replaceState, so the tree changes and the listeners they fire see
        // isApplyingState as true, while the offsets and host request below run after it ends.
        const SessionModel::ScopedStateApplication applying (session);
        parameters.replaceState (snapshot);
    }
    // The offsets are taken from the newly restored parameter values.
    globalOffsets.takeParameterValues();
    session.requestHostNotification();
}
