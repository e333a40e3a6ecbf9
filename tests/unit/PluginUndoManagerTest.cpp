/*
 * Checks the undo history. The fixture sets a delay time on a tree-backed processor and captures a
 * copy of its state under a transaction name. The cases cover empty and single-snapshot histories,
 * suppressed captures, snapshots that keep the whole tree plus one name property, a new capture
 * after undo discarding the redo branch, returned trees being independent copies, and a cap that
 * keeps only the latest 50 snapshots.
 */
#include <gtest/gtest.h>

#include "ParameterTreeProcessor.h"
#include "state/PluginUndoManager.h"
#include "vocabulary/ParameterIds.h"

namespace
{
class PluginUndoManagerTest : public ::testing::Test
{
protected:
    // Sets the delay time as the edit, then records it as the editor would.
    void edit (float delayMs, const juce::String& name)
    {
        processor.set ("delayTime", delayMs);
        ASSERT_TRUE (history.capture (processor.tree.copyState(), name));
    }

    // Reads the value property of the child whose id is delayTime.
    static float delayIn (const juce::ValueTree& snapshot)
    {
        return (float) snapshot.getChildWithProperty ("id", "delayTime").getProperty ("value");
    }

    static juce::String nameOf (const juce::ValueTree& snapshot)
    {
        return snapshot.getProperty (PluginUndoManager::transactionNameKey).toString();
    }

    ParameterTreeProcessor processor;
    PluginUndoManager history;
};
} // namespace

TEST_F (PluginUndoManagerTest, EmptyAndSingleSnapshotHistoriesDoNothing)
{
    // An empty history reports index −1, and undo or redo returns an invalid tree.
    EXPECT_EQ (history.getHistoryIndex(), -1);
    EXPECT_EQ (history.getNumSnapshots(), 0);
    EXPECT_FALSE (history.undo().isValid());
    EXPECT_FALSE (history.redo().isValid());

    edit (500.0f, "Initial State");
    EXPECT_EQ (history.getHistoryIndex(), 0);
    EXPECT_EQ (history.getNumSnapshots(), 1);
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.undo().isValid());
    EXPECT_FALSE (history.redo().isValid());
    EXPECT_EQ (history.getHistoryIndex(), 0);
}

TEST_F (PluginUndoManagerTest, SuppressedCapturesRecordNothing)
{
    edit (500.0f, "Initial State");
    // A true third argument suppresses the capture: it returns false and leaves both count and
    // index as they were.
    EXPECT_FALSE (history.capture (processor.tree.copyState(), "Adjust delayTime", true));
    EXPECT_EQ (history.getNumSnapshots(), 1);
    EXPECT_EQ (history.getHistoryIndex(), 0);
}

TEST_F (PluginUndoManagerTest, SnapshotsAreWholeCopiesOfTheStateWithTheirName)
{
    processor.set ("feedback", 0.6f);
    auto state = processor.tree.copyState();
    state.appendChild (juce::ValueTree ("Session").setProperty ("configAlgorithm", 3, nullptr), nullptr);
    ASSERT_TRUE (history.capture (state, "Load Preset"));

    const auto snapshot = history.getSnapshot (0);
    EXPECT_EQ (snapshot.getType().toString(), "Parameters");
    // One child per parameter plus the appended Session child.
    EXPECT_EQ (snapshot.getNumChildren(), ParamIDs::numParameters + 1);
    EXPECT_NEAR ((float) snapshot.getChildWithProperty ("id", "feedback").getProperty ("value"), 0.6f, 1.0e-6f);
    EXPECT_EQ ((int) snapshot.getChildWithName ("Session").getProperty ("configAlgorithm"), 3);
    ASSERT_EQ (snapshot.getNumProperties(), 1);
    EXPECT_EQ (snapshot.getProperty ("_transactionName").toString(), "Load Preset");

    // A tree applied from a snapshot already carries a name; the new one replaces it.
    auto restored = snapshot.createCopy();
    restored.setProperty ("extra", 1, nullptr);
    ASSERT_TRUE (history.capture (restored, "Move Object"));
    const auto again = history.getSnapshot (1);
    // The snapshot keeps the extra property, and its one name property is replaced rather than
    // added.
    EXPECT_EQ (again.getNumProperties(), 2);
    EXPECT_EQ (again.getProperty ("_transactionName").toString(), "Move Object");
}

TEST_F (PluginUndoManagerTest, UndoRedoAndANewEditDiscardingTheRedoBranch)
{
    edit (500.0f, "Initial State");
    edit (600.0f, "A");
    edit (700.0f, "B");

    // Undo steps the index back and returns the snapshot now at it.
    const auto afterA = history.undo();
    EXPECT_EQ (delayIn (afterA), 600.0f);
    EXPECT_EQ (history.getHistoryIndex(), 1);
    EXPECT_TRUE (history.canRedo());

    processor.tree.replaceState (afterA);
    EXPECT_EQ (processor.get ("delayTime"), 600.0f);

    EXPECT_EQ (delayIn (history.redo()), 700.0f);
    EXPECT_EQ (delayIn (history.undo()), 600.0f);

    // Capturing at index 1 discards B, leaving Initial State, A and C.
    edit (800.0f, "C");
    EXPECT_EQ (history.getNumSnapshots(), 3);
    EXPECT_EQ (history.getHistoryIndex(), 2);
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.redo().isValid());
    EXPECT_EQ (nameOf (history.getSnapshot (2)), "C");
    EXPECT_EQ (delayIn (history.undo()), 600.0f);
}

TEST_F (PluginUndoManagerTest, HandedOutTreesAreFreshCopies)
{
    edit (500.0f, "Initial State");
    edit (600.0f, "A");

    // Later edits of the captured tree do not reach the history...
    auto live = processor.tree.copyState();
    ASSERT_TRUE (history.capture (live, "B"));
    live.getChildWithProperty ("id", "delayTime").setProperty ("value", 1.0f, nullptr);

    // ...and neither do edits of a tree returned by undo or redo.
    auto applied = history.undo();
    applied.getChildWithProperty ("id", "delayTime").setProperty ("value", 2.0f, nullptr);
    applied.setProperty ("marker", 9, nullptr);

    // B was captured at 600, so both lookups still reading 600 show that neither the later write
    // of 1 nor the write of 2 reached the history.
    EXPECT_EQ (delayIn (history.redo()), 600.0f);
    EXPECT_EQ (delayIn (history.undo()), 600.0f);
    EXPECT_FALSE (history.getSnapshot (1).hasProperty ("marker"));
}

TEST_F (PluginUndoManagerTest, FiftyOneTransactionsKeepTheLatestFifty)
{
    edit (100.0f, "Initial State");
    for (int i = 2; i <= 51; ++i)
        edit (100.0f + (float) i, "T" + juce::String (i));

    // 51 captures against a cap of 50 drop the oldest, Initial State, so T2 (102 ms) becomes
    // snapshot 0.
    EXPECT_EQ (history.getNumSnapshots(), 50);
    EXPECT_EQ (history.getHistoryIndex(), 49);
    EXPECT_EQ (nameOf (history.getSnapshot (0)), "T2");

    juce::ValueTree last;
    int undos = 0;
    // Undoes until an invalid tree comes back: 49 steps from index 49 down to 0.
    for (auto snapshot = history.undo(); snapshot.isValid(); snapshot = history.undo())
    {
        last = snapshot;
        ++undos;
    }

    EXPECT_EQ (undos, 49);
    EXPECT_EQ (nameOf (last), "T2");
    EXPECT_EQ (delayIn (last), 102.0f);
    EXPECT_EQ (history.getHistoryIndex(), 0);
}
