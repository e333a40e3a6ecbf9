#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The processor's own linear undo history of whole-state snapshots, at most 50 of them. A
// snapshot is a copy of the parameter state, which carries the session model's child (the
// configuration and the current preset). Message thread only.
class PluginUndoManager
{
public:
    static constexpr int maxSnapshots = 50;

    // Records a deep copy of parameterState with the transaction name on its root, discarding
    // any redo branch and, past 50 snapshots, the oldest one. Records nothing and returns false
    // while suppressed (a snapshot or host state is being applied).
    bool capture (const juce::ValueTree& parameterState, const juce::String& transactionName, bool suppressed = false);

    // Step back or forward one snapshot and return a fresh deep copy of it to apply, or an
    // invalid tree (and no change) at either end of the history.
    juce::ValueTree undo();
    juce::ValueTree redo();

    bool canUndo() const { return historyIndex > 0; }
    bool canRedo() const { return historyIndex < getNumSnapshots() - 1; }
    int getHistoryIndex() const { return historyIndex; }
    int getNumSnapshots() const { return (int) snapshots.size(); }

    // A deep copy of the stored snapshot at index, or an invalid tree.
    juce::ValueTree getSnapshot (int index) const;

    // The name a snapshot was recorded under; stored only, never read back.
    static const juce::Identifier transactionNameKey;

private:
    std::vector<juce::ValueTree> snapshots; // oldest first
    int historyIndex = -1;                  // snapshot matching the current state
};
