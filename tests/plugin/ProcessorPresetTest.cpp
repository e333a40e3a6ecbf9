/*
 * Tests preset handling through a whole processor: which preset a fresh instance points at,
 * loading by library index or by host program, clamping of stored values, the fade-out, clear and
 * fade-in soft reset, saving user presets, undo and redo, and program changes deferred off the
 * message thread. Each test gets a fresh TemporaryHome and ProcessorRig from the fixture, and a
 * user preset saved there lands inside that home folder. A load on the message thread only
 * requests the trajectory re-base and the soft reset; the rig must run a block before trajectories
 * or audio show them. The 70 factory presets come first in the library, and user presets are
 * indexed after them.
 */
#include "ProcessorTestUtils.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// Reads the raw atomic value the audio thread reads, in the parameter's own units, so a delay of
// 250 ms reads as 250 rather than as a normalised fraction.
float value (CorvaneProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

// Looks a preset up by name so the tests do not depend on where the library puts it.
int indexOf (CorvaneProcessor& p, const char* name)
{
    return p.getSessionController().getPresetLibrary().indexOf (name);
}
} // namespace

// Members are built in declaration order: home exists before the rig's processor is made, and p
// binds to rig.processor only after rig is constructed.
struct ProcessorPresets : ::testing::Test
{
    TemporaryHome home;
    ProcessorRig rig;
    CorvaneProcessor& p = rig.processor;
};

TEST_F (ProcessorPresets, FreshInstancePointsAtQuadPingPongWithoutApplyingIt)
{
    // The library is expected to hold exactly the 70 factory presets here, so any user preset left
    // behind by an earlier test would break this count.
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), indexOf (p, "Quad Ping-Pong"));
    EXPECT_EQ (p.getSessionController().getPresetLibrary().size(), 70);
    // The parameter defaults and construction azimuths, not the preset's values.
    EXPECT_FLOAT_EQ (value (p, "filterLP"), 5000.0f);
    // Nothing was applied, so no soft reset may have been requested.
    EXPECT_FALSE (p.isSoftResetPending());
}

TEST_F (ProcessorPresets, OutOfRangeIndicesChangeNothing)
{
    // Starts from index 5, so that a bad load that reset or moved the index would show up in the
    // check below.
    p.getSession().setCurrentPresetIndex (5);
    // Both -1 and size() lie just outside the valid range 0 to size() - 1.
    p.getSessionController().loadPreset (-1);
    p.getSessionController().loadPreset (p.getSessionController().getPresetLibrary().size());
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), 5);
    EXPECT_FALSE (p.isSoftResetPending());
}

TEST_F (ProcessorPresets, LoadingAppliesEveryParameterAndTheProfileButNotTheAlgorithm)
{
    // Object 2 already spirals, as it will in the preset, so only the re-base restarts it.
    rig.setObject (1, ParamIDs::trajectoryShape, (float) TrajectoryShapes::spiral);
    rig.setObject (1, ParamIDs::trajectorySpeed, 1.0f);
    // Twenty silent blocks move object 2's spiral phase well past 0.05, so a later phase of
    // exactly one block proves the re-base restarted it.
    rig.prepare();
    rig.run (std::vector<float> (20 * ProcessorRig::blockSize, 0.0f));
    ASSERT_GT (p.getTrajectories()[1].getPhase(), 0.05f);

    // Algorithm and profile are changed first; after the load the algorithm must stay knn while
    // the profile follows the preset and becomes 0.
    p.getSession().setAlgorithm (Panner::knn);
    p.getSession().setHrtfProfile (4);
    const int index = indexOf (p, "Spiral Descent");
    p.getSessionController().loadPreset (index);

    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), index);
    EXPECT_EQ (p.getSession().getSettings().algorithm, Panner::knn);
    EXPECT_EQ (p.getSession().getSettings().hrtfProfile, 0);
    EXPECT_FLOAT_EQ (value (p, "delayTime"), 250.0f);
    EXPECT_NEAR (value (p, "filterLPQ"), 1.75f, 1e-5f);
    EXPECT_FLOAT_EQ (value (p, "object6_enabled"), 1.0f);
    EXPECT_FLOAT_EQ (value (p, "object7_enabled"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "object2_azimuth"), -60.0f);
    EXPECT_FLOAT_EQ (value (p, "object2_elevation"), 30.0f);
    EXPECT_FLOAT_EQ (value (p, "object2_trajectoryShape"), 11.0f); // Spiral
    EXPECT_FLOAT_EQ (value (p, "object2_trajectoryDirection"), 1.0f);
    EXPECT_NEAR (value (p, "object2_trajectorySpeed"), 0.17f, 1e-5f); // 0.1688 on the 0.01 grid
    EXPECT_FLOAT_EQ (value (p, "object1_dopplerAmount"), 1.0f);

    // Trajectories restart from the preset positions; the soft reset is requested with them.
    // The audio thread takes both at its next block, whose motion starts from phase 0.
    EXPECT_TRUE (p.isSoftResetPending());
    // One block lets the audio thread take the pending re-base and soft reset.
    rig.run (std::vector<float> (ProcessorRig::blockSize, 0.0f));
    const auto trajectory = p.getTrajectories()[1];
    EXPECT_FLOAT_EQ (trajectory.getCentre().azimuth, -60.0f);
    EXPECT_FLOAT_EQ (trajectory.getCentre().elevation, 30.0f);
    const float rate = TrajectoryShapes::rateFor (TrajectoryShapes::spiral, value (p, "object2_trajectorySpeed"));
    // Expected phase is one block's duration in seconds, blockSize / sampleRate, times the
    // spiral's rate, which is a single block of motion counted from phase 0.
    EXPECT_FLOAT_EQ (trajectory.getPhase(), (float) (ProcessorRig::blockSize / ProcessorRig::sampleRate) * rate);
    // Preset positions are held in radians: -60 degrees times pi / 180 is about -1.0472.
    EXPECT_NEAR (p.getPresetPositions()[1].azimuth, -60.0f * 0.017453292f, 1e-6f);
}

TEST_F (ProcessorPresets, OutOfRangePresetValuesAreClampedByTheParameters)
{
    p.getSessionController().loadPreset (indexOf (p, "Broken Record"));
    // The preset stores values outside the ranges; the parameters' own limits bring them back to
    // these values.
    EXPECT_FLOAT_EQ (value (p, "noteDivision"), 0.5f);
    EXPECT_FLOAT_EQ (value (p, "tempoSync"), 1.0f);
}

TEST_F (ProcessorPresets, LoadFadesOutClearsTheDelayMemoryAndFadesIn)
{
    // An impulse enters the delay lines; its echoes come 500 ms apart. With a preset load
    // after 200 ms nothing of it survives; without one the echoes sound.
    const auto peakAfter = [this] (ProcessorRig& r, bool load) {
        // Fully wet, so only the delayed echoes reach the output and the dry impulse cannot mask
        // them.
        r.set ("dryWet", 1.0f);
        r.prepare();
        std::vector<float> input ((size_t) (0.2 * ProcessorRig::sampleRate), 0.0f);
        input[10] = 1.0f;
        r.run (input);
        if (load)
            r.processor.getSessionController().loadPreset (indexOf (r.processor, "Quad Ping-Pong"));
        // Three seconds of silence cover several 500 ms echo periods and leave time for the whole
        // soft reset to finish.
        const auto [left, right] = r.run (std::vector<float> ((size_t) (3.0 * ProcessorRig::sampleRate), 0.0f));
        float peak = 0.0f;
        for (size_t n = 0; n < left.size(); ++n)
            peak = std::max ({ peak, std::abs (left[n]), std::abs (right[n]) });
        return peak;
    };

    // The control rig gets the same impulse but no load, which proves the echoes would be audible
    // if they survived.
    ProcessorRig control;
    EXPECT_GT (peakAfter (control, false), 0.01f);
    EXPECT_LT (peakAfter (rig, true), 1e-6f);
    // After three seconds the reset has run through: nothing is pending and the output stage is
    // back to idle.
    EXPECT_FALSE (p.isSoftResetPending());
    EXPECT_EQ (p.getOutputStage().getSoftResetState(), OutputStage::SoftResetState::idle);
}

TEST_F (ProcessorPresets, SavingMakesTheUserPresetCurrentAndOverwritesByName)
{
    rig.set ("feedback", 0.62f);
    p.getSessionController().saveUserPreset ("Wide Pad", "User");

    const auto file =
        p.getSessionController().getPresetLibrary().getPresetDirectory().getChildFile ("User").getChildFile (
            "Wide Pad.crvpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.isAChildOf (home.folder.getFile()));
    const auto* current =
        p.getSessionController().getPresetLibrary().getPreset (p.getSession().getCurrentPresetIndex());
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->name, "Wide Pad");
    EXPECT_EQ (current->category, "User");
    EXPECT_NEAR (current->feedback, 0.62f, 1e-6f);

    // Saving under the same name again must overwrite the file: the menu lists exactly one entry
    // with that name.
    p.getSessionController().saveUserPreset ("Wide Pad", "User");
    int count = 0;
    for (const auto& entry : p.getSessionController().getPresetLibrary().getCategorizedPresets())
        count += entry.name == "Wide Pad" ? 1 : 0;
    EXPECT_EQ (count, 1);

    // Another instance lists it after its own rebuild.
    CorvaneProcessor other;
    // A new instance rebuilds its library from disk, and user presets are indexed after the 70
    // factory ones.
    EXPECT_GE (other.getSessionController().getPresetLibrary().indexOf ("Wide Pad"), 70);
}

TEST_F (ProcessorPresets, UndoAndRedoRestoreParametersConfigurationAndPreset)
{
    p.getSessionController().captureUndoState ("Initial State");
    rig.set ("feedback", 0.6f);
    p.getSession().setAlgorithm (Panner::knn);
    p.getSessionController().captureUndoState ("Adjust feedback");
    p.getSessionController().loadPreset (indexOf (p, "Dub Delay"));
    p.getSessionController().captureUndoState ("Load Preset");
    // Three captures make history indices 0, 1 and 2, and the last one is current.
    ASSERT_EQ (p.getSessionController().getUndoManager().getHistoryIndex(), 2);

    // The preset's soft reset runs to its end before the undo.
    rig.prepare();
    // Four blocks let the preset's soft reset finish, so the check after the undo can show that
    // the undo itself started none.
    rig.run (std::vector<float> (4 * ProcessorRig::blockSize, 0.0f));
    ASSERT_FALSE (p.isSoftResetPending());
    // Clears any host notification already queued, so the check after the undo sees only the one
    // the undo raised.
    p.getSession().takeHostNotificationRequest();
    p.getSessionController().performInternalUndo();
    EXPECT_NEAR (value (p, "feedback"), 0.6f, 1e-6f);
    EXPECT_EQ (p.getSession().getSettings().algorithm, Panner::knn);
    // The snapshot taken before the load still has Quad Ping-Pong as its current preset.
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), indexOf (p, "Quad Ping-Pong"));
    EXPECT_TRUE (p.getSession().takeHostNotificationRequest());
    EXPECT_FALSE (p.isSoftResetPending()); // an undo is no preset load

    p.getSessionController().performInternalUndo();
    // The initial snapshot brings back the default feedback of 0.3 and the constantPower
    // algorithm.
    EXPECT_NEAR (value (p, "feedback"), 0.3f, 1e-6f);
    EXPECT_EQ (p.getSession().getSettings().algorithm, Panner::constantPower);
    p.getSessionController().performInternalUndo(); // at the start: nothing happens
    EXPECT_EQ (p.getSessionController().getUndoManager().getHistoryIndex(), 0);

    p.getSessionController().performInternalRedo();
    p.getSessionController().performInternalRedo();
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), indexOf (p, "Dub Delay"));
    // Two redos return to the last snapshot, with Dub Delay's feedback of 0.7.
    EXPECT_NEAR (value (p, "feedback"), 0.7f, 1e-6f);

    // No snapshots while a snapshot or a host state is being applied.
    {
        // While this guard is alive the session counts as applying state, so the capture inside it
        // is dropped and three snapshots remain.
        const SessionModel::ScopedStateApplication restoring (p.getSession());
        p.getSessionController().captureUndoState ("During restore");
    }
    EXPECT_EQ (p.getSessionController().getUndoManager().getNumSnapshots(), 3);
}

TEST_F (ProcessorPresets, FactoryPresetsAreTheHostsProgramsInMenuOrder)
{
    ASSERT_EQ (p.getNumPrograms(), 70);
    // Host program k is the k-th factory entry in menu order, which need not match library order.
    std::vector<int> factoryMenuOrder;
    for (const auto& entry : p.getSessionController().getPresetLibrary().getCategorizedPresets())
        if (entry.isFactory)
            factoryMenuOrder.push_back (entry.presetIndex);
    ASSERT_EQ (factoryMenuOrder.size(), 70u);

    for (int program = 0; program < 70; ++program)
    {
        const auto& preset =
            p.getSessionController().getPresetLibrary().getPresets()[(size_t) factoryMenuOrder[(size_t) program]];
        EXPECT_EQ (p.getProgramName (program), preset.category + " / " + preset.name);
    }
    // Out-of-range program numbers return an empty name.
    EXPECT_EQ (p.getProgramName (70), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    // The current program is the current preset's, "Quad Ping-Pong" in a fresh instance.
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), "Classic Delays / Quad Ping-Pong");
}

TEST_F (ProcessorPresets, ChoosingAProgramLoadsItAsTheEditorMenuDoes)
{
    rig.set (ParamIDs::globalTapAzimuth, 30.0f);
    // The session rules give the global tap azimuth 30 degrees, so the load must visibly bring it
    // back to 0.
    p.applySessionRules();
    // One snapshot now, so the program change must add exactly the second one, named "Load
    // Preset".
    p.getSessionController().captureUndoState ("Initial State");

    int program = -1;
    // Program numbers follow menu order, so the program is found by the end of its name.
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i).endsWith ("/ Spiral Descent"))
            program = i;
    ASSERT_GE (program, 0);

    // The test runs on the message thread, so the preset loads at once.
    p.setCurrentProgram (program);
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), indexOf (p, "Spiral Descent"));
    EXPECT_EQ (p.getCurrentProgram(), program);
    EXPECT_FLOAT_EQ (value (p, "delayTime"), 250.0f);
    EXPECT_FLOAT_EQ (value (p, ParamIDs::globalTapAzimuth), 0.0f);
    EXPECT_FLOAT_EQ (p.getGlobalOffsets().getLastApplied (0), 0.0f);
    EXPECT_TRUE (p.isSoftResetPending());
    const auto& undo = p.getSessionController().getUndoManager();
    ASSERT_EQ (undo.getNumSnapshots(), 2);
    EXPECT_EQ (undo.getSnapshot (1)[PluginUndoManager::transactionNameKey].toString(), "Load Preset");

    // Out-of-range programs are ignored: the current program stays and no snapshot is added.
    p.setCurrentProgram (70);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), program);
    EXPECT_EQ (undo.getNumSnapshots(), 2);
}

TEST_F (ProcessorPresets, AProgramSetOffTheMessageThreadLoadsOnTheTimer)
{
    const int before = p.getSession().getCurrentPresetIndex();
    const int program = 3;
    // Calling from another thread takes the deferred path, which only records the request.
    std::thread audio ([this, program] { p.setCurrentProgram (program); });
    audio.join();

    // Nothing changed yet; the host already reads the new program back. The timer waits a
    // moment before it loads, in case the host restores a session right after.
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), before);
    EXPECT_FALSE (p.isSoftResetPending());
    EXPECT_EQ (p.getCurrentProgram(), program);
    // Too early: the timer has not waited programSettleMs yet, so nothing loads.
    p.timerCallback();
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), before);

    // Sleeping 20 ms past the settle time makes sure the next timer tick is late enough to load.
    juce::Thread::sleep ((int) CorvaneProcessor::programSettleMs + 20);
    p.timerCallback();
    // The host program table maps the program number to its library preset index.
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), p.getHostPrograms().get (program)->presetIndex);
    EXPECT_TRUE (p.isSoftResetPending());
    EXPECT_EQ (p.getCurrentProgram(), program);
}

TEST_F (ProcessorPresets, ARestoredSessionSupersedesAPendingProgram)
{
    juce::MemoryBlock session;
    p.getStateInformation (session);
    const int before = p.getSession().getCurrentPresetIndex();

    std::thread audio ([this] { p.setCurrentProgram (5); });
    audio.join();
    // Restoring the earlier state after the program request drops the pending load, so the next
    // timer tick applies nothing.
    p.setStateInformation (session.getData(), (int) session.getSize());
    p.timerCallback();

    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), before);
    EXPECT_FALSE (p.isSoftResetPending());
    // The reported program follows the restored preset again, not the one the host asked for.
    EXPECT_EQ (p.getCurrentProgram(), p.getHostPrograms().programOfPreset (before));
}

TEST_F (ProcessorPresets, ValuesFromAFileGoThroughTheParameterRangesFiltersAndPositionsIncluded)
{
    // Infinite and huge numbers: as written, an infinite cutoff went straight into the
    // filters and pinned the output at a constant.
    const auto folder = p.getSessionController().getPresetLibrary().getPresetDirectory().getChildFile ("User");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Extreme.crvpreset")
                     .replaceWithText (R"({"name": "Extreme", "filterEnabled": true, "dryWet": 1,
        "filterLP": 1e999, "filterHP": -1e999, "filterLPQ": 1e9999999999, "filterHPQ": 1e300,
        "delayTime": 1e300, "syncMode": 1e300, "feedback": -1e999, "hrtfProfile": -2147483648,
        "taps": [{"enabled": true, "azimuthDeg": 1e999, "elevationDeg": -1e300, "distance": 1e999,
                  "pitchShift": 1e300, "inputChannel": -1e300, "trajectoryShape": 1e300, "trajectorySpeed": 1e999}]})"));
    // Reloads the library so the newly written file is listed after the factory presets.
    p.getSessionController().loadAllPresets();
    const int index = indexOf (p, "Extreme");
    ASSERT_GE (index, 70);

    rig.prepare();
    // An impulse first puts state into the filters and delay lines before the extreme values
    // arrive.
    rig.run (ProcessorRig::impulse (4096));
    p.getSessionController().loadPreset (index);

    const auto rangeOf = [this] (const juce::String& id) {
        return p.getParameterTree().getParameter (id)->getNormalisableRange();
    };
    // Values past the top, including the infinite ones, end up at the end of each range.
    for (const char* id : { "filterLP", "filterLPQ", "filterHPQ", "delayTime", "syncMode", "object1_distance",
                            "object1_pitchShift", "object1_trajectorySpeed" })
        EXPECT_FLOAT_EQ (value (p, id), rangeOf (id).end) << id;
    // Values past the bottom end up at the start of each range.
    for (const char* id : { "filterHP", "feedback", "object1_elevation", "object1_inputChannel" })
        EXPECT_FLOAT_EQ (value (p, id), rangeOf (id).start) << id;
    // An hrtfProfile of INT_MIN falls back to 0.
    EXPECT_EQ (p.getSession().getSettings().hrtfProfile, 0);

    // The trajectories and the soft reset start from the clamped positions, which the audio
    // thread takes at its next block.
    rig.run (std::vector<float> (ProcessorRig::blockSize, 0.0f));
    const auto centre = p.getTrajectories()[0].getCentre();
    EXPECT_FLOAT_EQ (centre.azimuth, value (p, "object1_azimuth"));
    EXPECT_FLOAT_EQ (centre.elevation, rangeOf ("object1_elevation").start);
    EXPECT_FLOAT_EQ (centre.distance, 1.0f);
    EXPECT_TRUE (std::isfinite (p.getPresetPositions()[0].azimuth));
    EXPECT_FLOAT_EQ (p.getPresetPositions()[0].distance, 1.0f);

    // Silence in, silence out once the soft reset has run: nothing is pinned.
    const auto [left, right] = rig.run (std::vector<float> ((size_t) ProcessorRig::sampleRate, 0.0f));
    float tailPeak = 0.0f;
    // Only the second half of the second is checked, well after the soft reset and the decay of
    // the impulse's echoes.
    for (size_t n = left.size() / 2; n < left.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
        tailPeak = std::max ({ tailPeak, std::abs (left[n]), std::abs (right[n]) });
    }
    // Silence in gives near silence out, so no infinite cutoff has pinned the filter output at a
    // constant.
    EXPECT_LT (tailPeak, 1e-4f);
}
