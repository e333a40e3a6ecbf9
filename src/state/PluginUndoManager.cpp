#include "state/PluginUndoManager.h"

const juce::Identifier PluginUndoManager::algorithmKey ("_configAlgorithm");
const juce::Identifier PluginUndoManager::hrtfProfileKey ("_configHrtfProfile");
const juce::Identifier PluginUndoManager::outputFormatKey ("_configOutputFormat");
const juce::Identifier PluginUndoManager::inputFormatKey ("_configInputFormat");
const juce::Identifier PluginUndoManager::presetIndexKey ("_presetIndex");
const juce::Identifier PluginUndoManager::transactionNameKey ("_transactionName");

bool PluginUndoManager::capture (const juce::ValueTree& parameterState, const Config& config,
                                 const juce::String& transactionName, bool suppressed)
{
    if (suppressed || ! parameterState.isValid())
        return false;

    auto snapshot = parameterState.createCopy();

    // A tree that was itself restored from a snapshot already carries these; removing them
    // first keeps the properties in their fixed order.
    const juce::Identifier* keys[] = { &algorithmKey,   &hrtfProfileKey, &outputFormatKey,
                                       &inputFormatKey, &presetIndexKey, &transactionNameKey };
    for (const auto* key : keys)
        snapshot.removeProperty (*key, nullptr);

    snapshot.setProperty (algorithmKey, config.algorithm, nullptr);
    snapshot.setProperty (hrtfProfileKey, config.hrtfProfile, nullptr);
    snapshot.setProperty (outputFormatKey, config.outputFormat, nullptr);
    snapshot.setProperty (inputFormatKey, config.inputFormat, nullptr);
    snapshot.setProperty (presetIndexKey, config.presetIndex, nullptr);
    snapshot.setProperty (transactionNameKey, transactionName, nullptr);

    snapshots.resize ((size_t) (historyIndex + 1));
    snapshots.push_back (std::move (snapshot));

    if (getNumSnapshots() > maxSnapshots)
        snapshots.erase (snapshots.begin());
    else
        ++historyIndex;

    return true;
}

juce::ValueTree PluginUndoManager::undo()
{
    if (! canUndo())
        return {};

    --historyIndex;
    return snapshots[(size_t) historyIndex].createCopy();
}

juce::ValueTree PluginUndoManager::redo()
{
    if (! canRedo())
        return {};

    ++historyIndex;
    return snapshots[(size_t) historyIndex].createCopy();
}

juce::ValueTree PluginUndoManager::getSnapshot (int index) const
{
    return juce::isPositiveAndBelow (index, getNumSnapshots()) ? snapshots[(size_t) index].createCopy()
                                                               : juce::ValueTree();
}

PluginUndoManager::Config PluginUndoManager::readConfig (const juce::ValueTree& snapshot, Config current)
{
    auto read = [&snapshot] (const juce::Identifier& key, int& field) {
        if (snapshot.hasProperty (key))
            field = (int) snapshot.getProperty (key);
    };

    read (algorithmKey, current.algorithm);
    read (hrtfProfileKey, current.hrtfProfile);
    read (outputFormatKey, current.outputFormat);
    read (inputFormatKey, current.inputFormat);
    read (presetIndexKey, current.presetIndex);
    return current;
}
