/*
 * Tests SessionModel, which keeps the session settings in three copies: the SessionSettings from
 * getSettings, a published copy from readPublished, and properties on a child of the parameter
 * tree's state. Writes come either through typed setters or straight into the child, as a restored
 * state or undo step does. Both paths clamp once and update every copy. A change requests one host
 * notice and calls onSettingsChanged before the listeners. Setters called off the message thread
 * take effect only when it runs, and the last value wins. Further tests cover replacing the state,
 * the host-state round trip, and the static rule that fits an algorithm to an output format.
 */
#include "state/SessionModel.h"
#include "HostNoticeCounter.h"
#include "MessageQueue.h"
#include "ParameterTreeProcessor.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/OutputFormat.h"
#include "state/StateKeys.h"
#include "vocabulary/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
// Counts sessionChanged calls, so a test can tell how many listener notices one change produced
// and, from inside onSettingsChanged, whether the owner ran first.
struct CountingListener : SessionModel::Listener
{
    void sessionChanged() override { ++count; }
    int count = 0;
};

// Each test gets a fresh processor and a session on its tree; session is declared after processor,
// so the tree exists when the session is built.
class SessionModelTest : public ::testing::Test
{
protected:
    // Looks the child up again on every call, so after replaceState it finds the child of the new
    // tree rather than an old handle.
    juce::ValueTree child() const { return processor.tree.state.getChildWithName (SessionModel::treeType); }

    ParameterTreeProcessor processor;
    SessionModel session { processor.tree };
};
} // namespace

TEST_F (SessionModelTest, StartsWithTheDefaultsAsAChildOfTheParameterState)
{
    EXPECT_EQ (session.getSettings(), SessionSettings {});
    EXPECT_EQ (session.readPublished(), SessionSettings {});
    ASSERT_TRUE (child().isValid());
    // Stored index 1 is constant power, the default RenderAlgorithm.
    EXPECT_EQ ((int) child().getProperty (StateKeys::algorithm), 1);
    EXPECT_EQ ((int) child().getProperty (StateKeys::inputFormat), 1);
    // The parameters are still all there, and only they are parameters.
    EXPECT_EQ (processor.tree.state.getNumChildren(), ParamIDs::numParameters + 1);
}

TEST_F (SessionModelTest, SettersClampOnceAndEveryCopyHoldsTheClampedValue)
{
    struct Case
    {
        void (SessionModel::*set) (int);
        int written;
        int SessionSettings::*field;
        const juce::Identifier& key;
        int expected;
    };
    // Profiles clamp to at most customHrtfProfile (99 becomes it), output formats to 0..22 (1000
    // gives 22, -1 gives 0), input formats to 0..1 (2 gives 1).
    const Case cases[] = {
        { &SessionModel::setHrtfProfile, 5, &SessionSettings::hrtfProfile, StateKeys::hrtfProfile, 5 },
        { &SessionModel::setHrtfProfile, customHrtfProfile, &SessionSettings::hrtfProfile, StateKeys::hrtfProfile,
          customHrtfProfile },
        { &SessionModel::setHrtfProfile, 99, &SessionSettings::hrtfProfile, StateKeys::hrtfProfile, customHrtfProfile },
        { &SessionModel::setOutputFormat, 22, &SessionSettings::outputFormat, StateKeys::outputFormat, 22 },
        { &SessionModel::setOutputFormat, 1000, &SessionSettings::outputFormat, StateKeys::outputFormat, 22 },
        { &SessionModel::setOutputFormat, -1, &SessionSettings::outputFormat, StateKeys::outputFormat, 0 },
        { &SessionModel::setInputFormat, 0, &SessionSettings::inputFormat, StateKeys::inputFormat, 0 },
        { &SessionModel::setInputFormat, 2, &SessionSettings::inputFormat, StateKeys::inputFormat, 1 },
    };

    for (const auto& c : cases)
    {
        (session.*c.set) (c.written);
        // One write is checked in all three copies, so a clamp applied in only one of them shows
        // up here.
        EXPECT_EQ (session.getSettings().*c.field, c.expected) << c.key.toString() << " " << c.written;
        EXPECT_EQ (session.readPublished().*c.field, c.expected) << c.key.toString() << " " << c.written;
        EXPECT_EQ ((int) child().getProperty (c.key), c.expected) << c.key.toString() << " " << c.written;
    }
}

// The algorithm's setter takes a typed value; a stored index comes in through the child (a
// restored state, an undo step) and is clamped there the same way, in every copy.
TEST_F (SessionModelTest, StoredAlgorithmIndicesAreClampedAndEveryCopyHoldsTheClampedValue)
{
    // Stored indices run 0..11, so 12 becomes 11 and -3 becomes 0, while in-range values pass
    // unchanged.
    const std::pair<int, int> cases[] = { { 11, 11 }, { 12, 11 }, { -3, 0 }, { 7, 7 }, { 6, 6 } };
    for (const auto& [written, expected] : cases)
    {
        // Written without an undo manager, directly on the child, bypassing every setter.
        child().setProperty (StateKeys::algorithm, written, nullptr);
        EXPECT_EQ (session.getSettings().algorithm.storedIndex(), expected) << written;
        EXPECT_EQ (session.readPublished().algorithm.storedIndex(), expected) << written;
        EXPECT_EQ ((int) child().getProperty (StateKeys::algorithm), expected) << written;
    }

    session.setAlgorithm (StereoEncoding::xyPair);
    EXPECT_EQ (session.getSettings().algorithm, StereoEncoding::xyPair);
    EXPECT_EQ (session.readPublished().algorithm, StereoEncoding::xyPair);
    // XY Pair's stored index is 9, the value kept in the child.
    EXPECT_EQ ((int) child().getProperty (StateKeys::algorithm), 9);
}

TEST_F (SessionModelTest, EveryChangeIsPublishedRequestsOneHostNoticeAndTellsOwnerThenListeners)
{
    CountingListener listener;
    session.addListener (&listener);
    std::vector<juce::String> order;
    // Records the listener count at the moment the owner is called; a count of 0 shows that the
    // owner runs before the listeners.
    session.onSettingsChanged = [&] { order.push_back ("owner, listener count " + juce::String (listener.count)); };
    // Clears any request left over from construction, so the next take reflects only the write
    // below.
    session.takeHostNotificationRequest();

    session.setOutputFormat (12);
    EXPECT_EQ (session.readPublished().outputFormat, 12);
    EXPECT_TRUE (session.takeHostNotificationRequest());
    // The request is consumed by the first take, so many changes between takes still give the host
    // one notice.
    EXPECT_FALSE (session.takeHostNotificationRequest());
    EXPECT_EQ (listener.count, 1);
    EXPECT_EQ (order, std::vector<juce::String> { "owner, listener count 0" });

    // Writing the value it already has changes nothing.
    session.setOutputFormat (12);
    EXPECT_FALSE (session.takeHostNotificationRequest());
    EXPECT_EQ (listener.count, 1);

    session.setCurrentPresetIndex (7);
    EXPECT_TRUE (session.takeHostNotificationRequest());
    EXPECT_EQ (listener.count, 2);

    // A write to the child itself (not through a setter) is held to the same rules.
    child().setProperty (StateKeys::hrtfProfile, 40, nullptr);
    // 40 is out of range and clamps to customHrtfProfile, just as 99 does through the setter.
    EXPECT_EQ (session.getSettings().hrtfProfile, customHrtfProfile);
    EXPECT_EQ ((int) child().getProperty (StateKeys::hrtfProfile), customHrtfProfile);
    EXPECT_TRUE (session.takeHostNotificationRequest());
    session.removeListener (&listener);
}

TEST_F (SessionModelTest, SettersFromOtherThreadsTakeEffectOnTheMessageThreadLastValueWinning)
{
    // Dispatches pending message-thread messages for up to 2000 rounds, sleeping 1 ms when none
    // was waiting, and reports whether the condition finally held.
    const auto pumpUntil = [] (const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && ! done(); ++i)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return done();
    };

    // All five setters run on a thread other than the message thread, so each is queued rather
    // than applied.
    std::thread host ([this] {
        session.setAlgorithm (Panner::knn);
        session.setAlgorithm (Panner::vbap);
        session.setHrtfProfile (99);
        session.setOutputFormat (9);
        session.setCurrentPresetIndex (17);
    });
    host.join();

    // Until the message thread runs, neither the tree nor the published copy has moved.
    EXPECT_EQ (session.getSettings(), SessionSettings {});
    EXPECT_EQ (session.readPublished(), SessionSettings {});
    EXPECT_EQ ((int) child().getProperty (StateKeys::algorithm), 1);

    // The preset index is the last value queued, so once it reads 17 the earlier writes have been
    // applied too.
    ASSERT_TRUE (pumpUntil ([this] { return session.getCurrentPresetIndex() == 17; }));
    // knn was queued first and vbap second; the later value wins.
    EXPECT_EQ (session.getSettings().algorithm, Panner::vbap);
    EXPECT_EQ (session.getSettings().hrtfProfile, customHrtfProfile);
    EXPECT_EQ (session.getSettings().outputFormat, 9);
    EXPECT_EQ (session.readPublished(), session.getSettings());
    // VBAP's stored index is 5; the 99 written for the profile was clamped to customHrtfProfile.
    EXPECT_EQ ((int) child().getProperty (StateKeys::algorithm), 5);
    EXPECT_EQ ((int) child().getProperty (StateKeys::hrtfProfile), customHrtfProfile);

    // A later write on the message thread is not undone by an older one still waiting.
    std::thread late ([this] { session.setInputFormat (0); });
    late.join();
    // The message-thread write of 1 comes after the queued 0 from the other thread; draining that
    // older write must not replace it.
    session.setInputFormat (1);
    messagequeue::drain();
    EXPECT_EQ (session.getSettings().inputFormat, 1);

    // Two threads writing at once while the message thread reads: every copy stays whole.
    std::atomic<int> running { 2 };
    // Each writer cycles through profiles 0..5, a starting at 0 and b at 3, so the two interleave
    // different values while the message thread applies them.
    const auto writer = [this, &running] (int first) {
        for (int k = 0; k < 200; ++k)
            session.setHrtfProfile ((first + k) % 6);
        --running;
    };
    std::thread a (writer, 0), b (writer, 3);
    pumpUntil ([&running] { return running == 0; });
    a.join();
    b.join();
    messagequeue::drain();
    // Whichever write lands last, the profile is in range and the child and the published copy
    // agree with the settings.
    EXPECT_TRUE (juce::isPositiveAndBelow (session.getSettings().hrtfProfile, 6));
    EXPECT_EQ ((int) child().getProperty (StateKeys::hrtfProfile), session.getSettings().hrtfProfile);
    EXPECT_EQ (session.readPublished(), session.getSettings());
}

TEST_F (SessionModelTest, AFinishedGestureThatChangedAValueRequestsAHostNotice)
{
    auto& parameter = *processor.tree.getParameter (ParamIDs::feedback);
    // Clears any pending request so that only the gestures below can set one.
    session.takeHostNotificationRequest();

    // A click that moves nothing is no edit.
    parameter.beginChangeGesture();
    parameter.endChangeGesture();
    EXPECT_FALSE (session.takeHostNotificationRequest());

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (0.25f);
    // Moving the value mid-gesture requests nothing yet; the request comes when the gesture ends.
    EXPECT_FALSE (session.takeHostNotificationRequest());
    parameter.endChangeGesture();
    EXPECT_TRUE (session.takeHostNotificationRequest());

    // A gesture inside an applied state belongs to that state.
    {
        // For the lifetime of this guard the session counts as applying a state, so the gesture's
        // end requests no notice.
        const SessionModel::ScopedStateApplication applying (session);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (0.5f);
        parameter.endChangeGesture();
    }
    EXPECT_FALSE (session.takeHostNotificationRequest());
}

TEST_F (SessionModelTest, ReplacingTheStateWithACopyBringsTheSessionBack)
{
    session.setAlgorithm (Panner::mdap);
    session.setOutputFormat (9);
    session.setCurrentPresetIndex (17);
    // copyState gives a separate tree, so the setters below do not alter the snapshot.
    const auto snapshot = processor.tree.copyState();

    session.setAlgorithm (StereoEncoding::stereoVbap);
    session.setOutputFormat (1);
    session.setCurrentPresetIndex (2);
    // The listener is attached only around replaceState, so its count is the number of notices for
    // the whole replacement.
    CountingListener listener;
    session.addListener (&listener);
    processor.tree.replaceState (snapshot.createCopy());
    session.removeListener (&listener);

    EXPECT_EQ (session.getSettings().algorithm, Panner::mdap);
    EXPECT_EQ (session.getSettings().outputFormat, 9);
    EXPECT_EQ (session.readPublished().outputFormat, 9);
    EXPECT_EQ (session.getCurrentPresetIndex(), 17);
    // Three values changed, yet the listeners hear of it once.
    EXPECT_EQ (listener.count, 1);

    // Values a tree brings in are clamped like written ones; values it lacks keep the current.
    auto damaged = snapshot.createCopy();
    auto damagedChild = damaged.getChildWithName (SessionModel::treeType);
    // 77 is out of range and must clamp to 22, as a setter would do.
    damagedChild.setProperty (StateKeys::outputFormat, 77, nullptr);
    damagedChild.removeProperty (StateKeys::algorithm, nullptr);
    damagedChild.removeProperty (StateKeys::presetIndex, nullptr);
    processor.tree.replaceState (damaged);
    EXPECT_EQ (session.getSettings().outputFormat, 22);
    EXPECT_EQ (session.getSettings().algorithm, Panner::mdap);
    EXPECT_EQ (session.getCurrentPresetIndex(), 17);
    EXPECT_EQ ((int) child().getProperty (StateKeys::outputFormat), 22);

    // A tree without the child keeps the whole session and gets the child back.
    auto bare = snapshot.createCopy();
    // Removing the child from the copy leaves a state with parameters only.
    bare.removeChild (bare.getChildWithName (SessionModel::treeType), nullptr);
    processor.tree.replaceState (bare);
    EXPECT_EQ (session.getSettings().outputFormat, 22);
    EXPECT_TRUE (child().isValid());
}

TEST_F (SessionModelTest, HostStateCarriesTheSessionAsRootAttributesInTheirOrder)
{
    session.setAlgorithm (StereoEncoding::xyPair);
    session.setHrtfProfile (2);
    session.setOutputFormat (1);
    session.setInputFormat (0);
    session.setCurrentPresetIndex (33);
    session.setDrawerOpen (true);

    auto state = processor.tree.copyState();
    // The OSC settings go in as receive enabled, receive port, send enabled, send port and send
    // address, the same fields readHostState gives back below.
    session.writeHostState (state, { true, 9000, false, 9100, "10.0.0.2" });
    // The session leaves the host state as root attributes, so the child is removed and only the
    // parameters remain as children.
    EXPECT_FALSE (state.getChildWithName (SessionModel::treeType).isValid());
    EXPECT_EQ (state.getNumChildren(), ParamIDs::numParameters);

    const char* names[] = { "pluginStateVersion", "configAlgorithm",   "configHrtfProfile", "configOutputFormat",
                            "configInputFormat",  "oscReceiveEnabled", "oscReceivePort",    "globalDrawerOpen",
                            "currentPresetIndex", "oscSendEnabled",    "oscSendPort",       "oscSendIP" };
    // configAlgorithm 9 is XY Pair's stored index; each value sits at the same position as its
    // name, and the loop checks both the order and the values.
    const juce::var values[] = { 24, 9, 2, 1, 0, true, 9000, true, 33, false, 9100, "10.0.0.2" };
    ASSERT_EQ (state.getNumProperties(), 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (state.getPropertyName (i).toString(), names[i]);
        EXPECT_EQ (state.getProperty (names[i]), values[i]) << names[i];
    }

    // Reading it in another instance restores everything once the state replaces the tree.
    ParameterTreeProcessor other;
    SessionModel restored { other.tree };
    auto copy = state.createCopy();
    // readHostState runs on the copy before it replaces the tree, and returns the OSC settings
    // that the session does not hold.
    const auto osc = restored.readHostState (copy);
    other.tree.replaceState (copy);
    EXPECT_EQ (restored.getSettings(), session.getSettings());
    EXPECT_EQ (restored.getCurrentPresetIndex(), 33);
    EXPECT_TRUE (restored.isDrawerOpen());
    EXPECT_TRUE (osc.receiveEnabled);
    EXPECT_EQ (osc.receivePort, 9000);
    EXPECT_FALSE (osc.sendEnabled);
    EXPECT_EQ (osc.sendPort, 9100);
    EXPECT_EQ (osc.sendAddress, "10.0.0.2");
}

TEST_F (SessionModelTest, ApplyingAStateIsNoUserEdit)
{
    // Counts the notices the processor sends to the host, so the test sees what reached the host
    // rather than a request flag.
    HostNoticeCounter host (processor);

    session.notifyHostOfStateChange();
    EXPECT_EQ (host.notices, 1);
    {
        const SessionModel::ScopedStateApplication applying (session);
        EXPECT_TRUE (session.isApplyingState());
        // Inside the guard this call sends nothing; the count stays at 1.
        session.notifyHostOfStateChange();
    }
    EXPECT_FALSE (session.isApplyingState());
    EXPECT_EQ (host.notices, 1);
}

// The one host notice of state changes skips the Audio Unit wrappers, which do not take it;
// every other wrapper gets it.
TEST (SessionModelRules, HostNoticesLeaveAudioUnitsAlone)
{
    using Processor = juce::AudioProcessor;
    const std::pair<Processor::WrapperType, int> cases[] = { { Processor::wrapperType_AudioUnit, 0 },
                                                             { Processor::wrapperType_AudioUnitv3, 0 },
                                                             { Processor::wrapperType_VST3, 1 },
                                                             { Processor::wrapperType_LV2, 1 },
                                                             { Processor::wrapperType_Standalone, 1 } };
    for (const auto& [wrapper, notices] : cases)
    {
        // As a plug-in wrapper creates its processor.
        Processor::setTypeOfNextNewPlugin (wrapper);
        ParameterTreeProcessor processor;
        Processor::setTypeOfNextNewPlugin (Processor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, wrapper);

        SessionModel session { processor.tree };
        HostNoticeCounter host (processor);
        session.notifyHostOfStateChange();
        EXPECT_EQ (host.notices, notices) << (int) wrapper;
    }
}

TEST (SessionModelRules, TheAlgorithmFollowsTheRenderedFormatsFamily)
{
    struct Case
    {
        int algorithm, format, expected;
    };
    // For example, MDAP (4) on stereo format 1 becomes equal power (7), while XY Pair (9) on
    // format 12 becomes constant power (1).
    const Case cases[] = {
        { 4, 1, 7 },  { 9, 1, 9 },  // stereo: an encoding, else equal power
        { 9, 12, 1 }, { 3, 12, 3 }, // loudspeakers: a panner, else constant power
        { 9, 0, 9 },  { 2, 0, 2 },  // binaural uses none and keeps it
        { 9, 17, 9 }, { 2, 19, 2 }, // so does Ambisonics
    };
    for (const auto& c : cases)
        EXPECT_EQ (SessionModel::algorithmForFormat (RenderAlgorithm::fromStoredIndex (c.algorithm), c.format),
                   RenderAlgorithm::fromStoredIndex (c.expected))
            << c.algorithm << " in format " << c.format;
}

// Every format with every stored algorithm index normalises as the rule on stored indices
// always did: a stereo format lifts a panner (0..6) to equal power (7), a loudspeaker layout
// drops a stereo encoding (7..11) to constant power (1), the others keep the index.
TEST (SessionModelRules, NormalisingTheTypedAlgorithmGivesWhatTheStoredIndexRuleGave)
{
    for (const auto& info : outputFormatRegistry)
        for (int stored = 0; stored < RenderAlgorithm::numStoredIndices; ++stored)
        {
            // Reproduces the stored-index rule: stored 3 on a stereo format gives max(3, 7) = 7,
            // and stored 9 on a loudspeaker layout gives 1.
            int expected = stored;
            if (info.isStereo)
                expected = std::max (stored, 7);
            else if (info.id != (int) OutputFormat::binaural && ! info.isAmbisonic && stored >= 7)
                expected = 1;
            EXPECT_EQ (
                SessionModel::algorithmForFormat (RenderAlgorithm::fromStoredIndex (stored), info.id).storedIndex(),
                expected)
                << stored << " in " << info.displayName;
        }
}
