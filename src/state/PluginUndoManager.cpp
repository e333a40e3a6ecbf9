/*
 * Keeps deep-copied snapshots in a vector, with historyIndex marking the current one. capture cuts
 * off any redo branch before appending, and undo and redo only move the index and return fresh
 * copies, so callers never hold a stored tree.
 */
#include "state/PluginUndoManager.h"

const juce::Identifier PluginUndoManager::transactionNameKey ("_transactionName");

bool PluginUndoManager::capture (const juce::ValueTree& parameterState, const juce::String& transactionName,
                                 bool suppressed)
{
    if (suppressed || ! parameterState.isValid())
        return false;

    auto snapshot = parameterState.createCopy();
    snapshot.setProperty (transactionNameKey, transactionName, nullptr);

    // Keeps snapshots up to the current one. For example, index 2 of 5 keeps three, so the next
    // capture replaces the redo branch.
    snapshots.resize ((size_t) (historyIndex + 1));
    snapshots.push_back (std::move (snapshot));

    // Past the cap the oldest is erased instead of advancing, so the index still lands on the new
    // last snapshot.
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
