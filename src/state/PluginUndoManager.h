#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The processor's own linear undo history of whole-state snapshots: the parameter tree plus
// the five configuration integers, at most 50 of them. Message thread only.
class PluginUndoManager
{
public:
    static constexpr int maxSnapshots = 50;

    // The non-parameter integers a snapshot carries.
    struct Config
    {
        int algorithm = 0;
        int hrtfProfile = 0;
        int outputFormat = 0;
        int inputFormat = 0;
        int presetIndex = 0;
    };

    // Records a deep copy of parameterState with the configuration and transaction name on
    // its root, discarding any redo branch and, past 50 snapshots, the oldest one. Records
    // nothing and returns false while suppressed (a snapshot or host state is being applied).
    bool capture (const juce::ValueTree& parameterState, const Config& config, const juce::String& transactionName,
                  bool suppressed = false);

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

    // The configuration a snapshot carries; properties it lacks keep the values of current.
    static Config readConfig (const juce::ValueTree& snapshot, Config current);

    static const juce::Identifier algorithmKey;
    static const juce::Identifier hrtfProfileKey;
    static const juce::Identifier outputFormatKey;
    static const juce::Identifier inputFormatKey;
    static const juce::Identifier presetIndexKey;
    static const juce::Identifier transactionNameKey;

private:
    std::vector<juce::ValueTree> snapshots; // oldest first
    int historyIndex = -1;                  // snapshot matching the current state
};
