/*
 * Saves and restores processor state through getStateInformation and setStateInformation and
 * checks what survives: every parameter and session field, the order of root attributes, earlier
 * state versions from golden files, OSC settings that apply only at the first restore, and numbers
 * that are out of range or not finite. Blocks are built from XML text with StateBlock::write, from
 * raw bytes, or around text the XML parser could not take. A parameterized suite checks that each
 * refused block leaves the saved bytes, the flags and the session listener untouched, and that it
 * does not count as the first restore.
 */
#include "ProcessorTestUtils.h"
#include "TemporaryHome.h"
#include "plugin/PluginProcessor.h"
#include "state/StateBlock.h"
#include "state/StateMigration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace
{
juce::MemoryBlock save (CorvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (CorvaneProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock blockFromText (const juce::String& xmlText)
{
    // If the text does not parse, the block stays empty, and setStateInformation refuses it as in
    // the Empty case below.
    const auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock block;
    if (xml != nullptr)
        StateBlock::write (*xml, block);
    return block;
}

// Counts what the session model reports: a completed restore replaces the whole state.
struct SessionChanges : SessionModel::Listener
{
    // Registers itself on construction and removes itself on destruction, so the count covers
    // exactly this object's lifetime.
    explicit SessionChanges (SessionModel& s) : session (s) { session.addListener (this); }
    ~SessionChanges() override { session.removeListener (this); }
    void sessionChanged() override { ++count; }

    SessionModel& session;
    int count = 0;
};

float realValue (CorvaneProcessor& p, const char* id)
{
    // Reads the denormalised value from the tree's atomic, not the 0 to 1 host value.
    return p.getParameterTree().getRawParameterValue (id)->load();
}

void setEveryParameterAwayFromItsDefault (CorvaneProcessor& p, juce::Random& rng)
{
    for (auto* param : p.getParameters())
    {
        // Values are compared by their displayed text, so a draw that shows the same text as the
        // default is redrawn, up to eight more times; after that it is kept even if it still
        // matches.
        float v = rng.nextFloat();
        for (int attempt = 0; attempt < 8 && param->getText (v, 64) == param->getText (param->getDefaultValue(), 64);
             ++attempt)
            v = rng.nextFloat();
        param->setValueNotifyingHost (v);
    }
}

void setEveryFieldAwayFromItsDefault (CorvaneProcessor& p)
{
    // WritesTheRootAttributesInOrder expects these values, written in a fixed attribute order that
    // differs from the order of the calls here: send enable comes before send port and IP.
    p.getSession().setAlgorithm (StereoEncoding::xyPair);
    p.getSession().setHrtfProfile (4);
    p.getSession().setOutputFormat (17);
    p.getSession().setInputFormat (0);
    p.getOsc().setReceiveEnabled (true);
    p.getOsc().setReceivePort (9001);
    p.getSession().setDrawerOpen (true);
    p.getSession().setCurrentPresetIndex (42);
    p.getOsc().setSendPort (9002);
    p.getOsc().setOscSendIP ("127.0.0.7");
    p.getOsc().setSendEnabled (true);
}

TEST (ProcessorState, RoundTripsEveryParameterAndField)
{
    CorvaneProcessor source;
    juce::Random rng (7);
    setEveryParameterAwayFromItsDefault (source, rng);
    setEveryFieldAwayFromItsDefault (source);
    // One entry per parameter, keyed by id.
    const auto expected = testutils::realValues (source);
    ASSERT_EQ (expected.size(), (size_t) ParamIDs::numParameters);

    CorvaneProcessor target;
    // The state is restored into a second instance, so nothing passes through shared state.
    restore (target, save (source));

    const auto actual = testutils::realValues (target);
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (actual.at (id), value) << id;

    EXPECT_EQ (target.getSession().getSettings().algorithm, StereoEncoding::xyPair);
    EXPECT_EQ (target.getSession().getSettings().hrtfProfile, 4);
    EXPECT_EQ (target.getSession().getSettings().outputFormat, 17);
    EXPECT_EQ (target.getSession().getSettings().inputFormat, 0);
    EXPECT_TRUE (target.getOsc().isReceiveEnabled());
    EXPECT_EQ (target.getOsc().getReceivePort(), 9001);
    EXPECT_TRUE (target.getSession().isDrawerOpen());
    EXPECT_EQ (target.getSession().getCurrentPresetIndex(), 42);
    EXPECT_TRUE (target.getOsc().isSendEnabled());
    EXPECT_EQ (target.getOsc().getSendPort(), 9002);
    EXPECT_EQ (target.getOsc().getSendIP(), "127.0.0.7");

    // Each of the six global offset mirrors must hold the value its parameter was restored to.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (target.getGlobalOffsets().getLastApplied ((int) i), realValue (target, ParamIDs::globalOffsetIds[i]))
            << i;
}

TEST (ProcessorState, WritesTheRootAttributesInOrderAndAgainAfterARestore)
{
    CorvaneProcessor source;
    setEveryFieldAwayFromItsDefault (source);
    const auto first = StateBlock::read (save (source).getData(), (int) save (source).getSize(), "Parameters");
    ASSERT_NE (first, nullptr);

    // Twelve attributes in this exact order, with the state version first.
    const juce::StringArray expectedNames { "pluginStateVersion", "configAlgorithm",   "configHrtfProfile",
                                            "configOutputFormat", "configInputFormat", "oscReceiveEnabled",
                                            "oscReceivePort",     "globalDrawerOpen",  "currentPresetIndex",
                                            "oscSendEnabled",     "oscSendPort",       "oscSendIP" };
    // The values from setEveryFieldAwayFromItsDefault as text: switches as 1 and the algorithm as
    // its stored index 9.
    const juce::StringArray expectedValues { juce::String (StateMigration::currentVersion),
                                             "9",
                                             "4",
                                             "17",
                                             "0",
                                             "1",
                                             "9001",
                                             "1",
                                             "42",
                                             "1",
                                             "9002",
                                             "127.0.0.7" };
    ASSERT_EQ (first->getNumAttributes(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
    {
        EXPECT_EQ (first->getAttributeName (i), expectedNames[i]);
        EXPECT_EQ (first->getAttributeValue (i), expectedValues[i]) << expectedNames[i];
    }
    // One child element per parameter.
    EXPECT_EQ (first->getNumChildElements(), ParamIDs::numParameters);

    CorvaneProcessor target;
    restore (target, save (source));
    const auto block = save (target);
    const auto second = StateBlock::read (block.getData(), (int) block.getSize(), "Parameters");
    ASSERT_NE (second, nullptr);
    // With false, attribute order counts, so restoring and saving must keep the same order.
    EXPECT_TRUE (second->isEquivalentTo (first.get(), false));
}

TEST (ProcessorState, CompletedRestoreSetsTheFlags)
{
    CorvaneProcessor p;
    auto* dryWet = p.getParameterTree().getParameter (ParamIDs::dryWet);

    struct RestoringProbe : juce::AudioProcessorParameter::Listener
    {
        explicit RestoringProbe (CorvaneProcessor& owner) : processor (owner) {}
        // Records, for each change of dryWet, whether the session was inside a restore at that
        // moment.
        void parameterValueChanged (int, float) override { seen.push_back (processor.getSession().isApplyingState()); }
        void parameterGestureChanged (int, bool) override {}
        CorvaneProcessor& processor;
        std::vector<bool> seen;
    } probe (p);

    dryWet->addListener (&probe);
    // A pending host notification; the completed restore takes it, so takeHostNotificationRequest
    // returns false afterwards, unlike after the refused blocks in ChangesNothing.
    p.getSession().requestHostNotification();
    SessionChanges changes (p.getSession());
    restore (p,
             blockFromText (R"(<Parameters pluginStateVersion="23"><PARAM id="dryWet" value="0.25"/></Parameters>)"));
    dryWet->removeListener (&probe);

    // Exactly one change of dryWet, seen while the restore was still applying.
    EXPECT_EQ (probe.seen, std::vector<bool> { true });
    EXPECT_FALSE (p.getSession().isApplyingState());
    EXPECT_FALSE (p.getSession().takeHostNotificationRequest());
    EXPECT_GT (changes.count, 0); // the window refreshes the preset it shows
    EXPECT_FLOAT_EQ (realValue (p, ParamIDs::dryWet), 0.25f);
}

TEST (ProcessorState, MirrorsTakeTheRestoredGlobalOffsetValues)
{
    CorvaneProcessor p;
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23">
        <PARAM id="globalTapAzimuth" value="-30"/><PARAM id="globalTapElevation" value="12"/>
        <PARAM id="globalTapDistance" value="0.2"/><PARAM id="globalTapPitch" value="-5"/>
        <PARAM id="globalTapDoppler" value="0.5"/><PARAM id="globalTapSpeed" value="1.5"/></Parameters>)"));

    const std::array<float, 6> expected { -30.0f, 12.0f, 0.2f, -5.0f, 0.5f, 1.5f };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_NEAR (realValue (p, ParamIDs::globalOffsetIds[i]), expected[i], 1.0e-5f) << i;
        // Exact equality: each mirror holds the very value its parameter reports.
        EXPECT_EQ (p.getGlobalOffsets().getLastApplied ((int) i), realValue (p, ParamIDs::globalOffsetIds[i])) << i;
    }
}

// A state saved by corvane-render before the configuration moved into the session model,
// made with the settings below. It restores to the same session, writes back as stored but
// for this build's version and the listener facing ahead, and sounds as the same settings
// made directly.
TEST (ProcessorState, AStateFromAnEarlierBuildRestoresTheSameSessionAndSound)
{
    const TemporaryHome home;
    juce::MemoryBlock stored;
    // The golden state is read from CORVANE_GOLDEN_DIR; the test stops if it cannot be loaded.
    ASSERT_TRUE (
        juce::File (CORVANE_GOLDEN_DIR).getChildFile ("StateBeforeSessionModel.state").loadFileAsData (stored));

    // With the session calls below, these reproduce what the stored state restores to; every other
    // parameter stays at its default in both instances.
    const std::pair<const char*, float> settings[] = {
        { "delayTime", 180.0f },
        { "feedback", 0.45f },
        { "dryWet", 0.8f },
        { "object1_enabled", 1.0f },
        { "object2_enabled", 1.0f },
        { "object3_enabled", 1.0f },
        { "object1_azimuth", -60.0f },
        { "object2_azimuth", 75.0f },
        { "object2_elevation", 30.0f },
        { "object3_distance", 0.8f },
        { "object3_trajectoryShape", 2 },
        { "object3_trajectorySpeed", 0.5f },
        { "object2_pitchShift", -5.0f },
        { "globalTapAzimuth", 25.0f },
        { "filterEnabled", 1.0f },
        { "filterLP", 6000.0f },
    };
    CorvaneProcessor direct;
    auto& session = direct.getSession();
    session.setOutputFormat (12);
    session.setAlgorithm (Panner::dbap);
    session.setHrtfProfile (3);
    session.setInputFormat (0);
    for (const auto& [id, value] : settings)
        testutils::setParameter (direct, id, value);
    // The stored drawer offset is one the objects already carry.
    direct.getGlobalOffsets().takeParameterValues();

    CorvaneProcessor restored;
    restore (restored, stored);
    // Session settings and every parameter value must match.
    EXPECT_EQ (restored.getSession().getSettings(), session.getSettings());
    EXPECT_EQ (testutils::realValues (restored), testutils::realValues (direct));
    auto expected = StateBlock::read (stored.getData(), (int) stored.getSize(), "Parameters");
    ASSERT_NE (expected, nullptr);
    expected->setAttribute ("pluginStateVersion", StateMigration::currentVersion);
    // Each listener id gets a PARAM with value 0, inserted before the first child whose id
    // compares greater; this keeps the children in ascending id order provided the stored children
    // already are.
    for (const char* id : ParamIDs::listenerIds)
    {
        // In the parameter tree's order of ids.
        auto* listener = new juce::XmlElement ("PARAM");
        listener->setAttribute ("id", id);
        listener->setAttribute ("value", 0.0);
        int index = 0;
        while (index < expected->getNumChildElements() &&
               expected->getChildElement (index)->getStringAttribute ("id").compare (id) < 0)
            ++index;
        expected->insertChildElement (listener, index);
    }
    // Both instances must write exactly the expected text, and then the same bytes.
    for (auto* p : { &restored, &direct })
    {
        const auto block = save (*p);
        const auto written = StateBlock::read (block.getData(), (int) block.getSize(), "Parameters");
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->toString(), expected->toString());
    }
    EXPECT_EQ (save (restored), save (direct));

    // Half a second at 48 kHz: 480-sample bursts of seeded noise in [-0.5, 0.5) every 4800
    // samples, with silence between them.
    juce::AudioBuffer<float> input (2, 24000);
    juce::Random rng (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, i % 4800 < 480 ? rng.nextFloat() - 0.5f : 0.0f);

    const auto bus = juce::AudioChannelSet::create7point1point4();
    for (auto* p : { &restored, &direct })
        ASSERT_TRUE (testutils::configure (*p, juce::AudioChannelSet::stereo(), bus, 48000.0, 512));
    const auto fromState = testutils::process (restored, input, 512);
    const auto fromSettings = testutils::process (direct, input, 512);
    ASSERT_EQ (fromState.getNumChannels(), 12);
    for (int ch = 0; ch < 12; ++ch)
    {
        // Every channel must sound, so the equality check is not passed by silence alone; after
        // that, every sample must be bit-identical.
        EXPECT_GT (fromState.getMagnitude (ch, 0, fromState.getNumSamples()), 0.0f) << ch;
        for (int i = 0; i < fromState.getNumSamples(); ++i)
            ASSERT_EQ (fromState.getSample (ch, i), fromSettings.getSample (ch, i)) << ch << " " << i;
    }
}

// One stored state of each earlier version (0 to 22), written from the keys each layout had
// (tests/golden/EarlierStateVersions.xml). Each restores to the session and the parameters it
// always restored to, saves as the current version, and that block restores to the same again.
TEST (ProcessorState, EveryEarlierVersionRestoresAsBefore)
{
    const TemporaryHome home;
    struct Expected
    {
        StoredSessionSettings settings; // algorithm, HRTF profile, output format, input format
        float object1Shape, object2Shape, object1Speed;
        // Versions 0 to 8 kept one global trajectory, which no step carries to the objects;
        // versions 9 to 14 come back with their shapes mapped to today's choice indices.
    };
    // Indexed by version: the n-th child of the golden file is version n. Delay time 250 and
    // object 2's azimuth 40 are the same for every version.
    const Expected expected[] = {
        { { 3, 0, 6, 1 }, 0.0f, 0.0f, 0.3f },    // version 0
        { { 2, 0, 3, 1 }, 0.0f, 0.0f, 0.3f },    // version 1
        { { 5, 0, 11, 1 }, 0.0f, 0.0f, 0.3f },   // version 2
        { { 6, 0, 18, 1 }, 0.0f, 0.0f, 0.3f },   // version 3
        { { 0, 0, 19, 1 }, 0.0f, 0.0f, 0.3f },   // version 4
        { { 5, 0, 0, 1 }, 0.0f, 0.0f, 0.3f },    // version 5
        { { 4, 0, 9, 1 }, 0.0f, 0.0f, 0.3f },    // version 6
        { { 11, 1, 9, 1 }, 0.0f, 0.0f, 0.3f },   // version 7
        { { 3, 2, 8, 0 }, 0.0f, 0.0f, 0.3f },    // version 8
        { { 6, 3, 12, 1 }, 1.0f, 1.0f, 0.5f },   // version 9
        { { 9, 4, 15, 0 }, 1.0f, 0.0f, 0.8f },   // version 10
        { { 0, 5, 17, 1 }, 11.0f, 0.0f, 0.8f },  // version 11
        { { 4, 0, 19, 0 }, 10.0f, 0.0f, 0.8f },  // version 12
        { { 7, 1, 21, 1 }, 8.0f, 0.0f, 0.8f },   // version 13
        { { 10, 2, 22, 0 }, 10.0f, 0.0f, 0.8f }, // version 14
        { { 2, 3, 8, 1 }, 0.0f, 0.0f, 0.8f },    // version 15
        { { 5, 4, 16, 0 }, 0.0f, 0.0f, 0.8f },   // version 16
        { { 8, 5, 6, 1 }, 0.0f, 0.0f, 0.8f },    // version 17
        { { 11, 0, 15, 0 }, 0.0f, 0.0f, 0.8f },  // version 18
        { { 3, 1, 17, 1 }, 0.0f, 0.0f, 0.8f },   // version 19
        { { 4, 4, 10, 0 }, 0.0f, 0.0f, 0.8f },   // version 20
        { { 9, 1, 7, 1 }, 0.0f, 0.0f, 0.8f },    // version 21
        { { 0, 5, 12, 0 }, 0.0f, 0.0f, 0.8f },   // version 22
    };

    const auto states = juce::parseXML (juce::File (CORVANE_GOLDEN_DIR).getChildFile ("EarlierStateVersions.xml"));
    ASSERT_NE (states, nullptr);
    // One child per version, 23 in all.
    ASSERT_EQ (states->getNumChildElements(), (int) std::size (expected));

    int version = 0;
    for (const auto* stored : states->getChildIterator())
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*stored, block);
        CorvaneProcessor p;
        restore (p, block);

        const auto& e = expected[version];
        const auto& s = p.getSession().getSettings();
        EXPECT_EQ (StoredSessionSettings::of (s), e.settings) << "version " << version;
        EXPECT_FLOAT_EQ (realValue (p, "object1_trajectoryShape"), e.object1Shape) << "version " << version;
        EXPECT_FLOAT_EQ (realValue (p, "object2_trajectoryShape"), e.object2Shape) << "version " << version;
        EXPECT_FLOAT_EQ (realValue (p, "object1_trajectorySpeed"), e.object1Speed) << "version " << version;
        EXPECT_FLOAT_EQ (realValue (p, ParamIDs::delayTime), 250.0f) << "version " << version;
        EXPECT_FLOAT_EQ (realValue (p, "object2_azimuth"), 40.0f) << "version " << version;
        // An azimuth the state does not hold restores to 0, as every earlier build did.
        EXPECT_FLOAT_EQ (realValue (p, "object3_azimuth"), 0.0f) << "version " << version;

        // Each version saves as the current version and restores to the same settings and
        // parameters again.
        const auto saved = save (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("pluginStateVersion"), StateMigration::currentVersion);
        CorvaneProcessor again;
        restore (again, saved);
        EXPECT_EQ (again.getSession().getSettings(), s) << "version " << version;
        EXPECT_EQ (testutils::realValues (again), testutils::realValues (p)) << "version " << version;
        ++version;
    }

    // The newest of them carries the session's other attributes.
    CorvaneProcessor p;
    juce::MemoryBlock block;
    // Child 22 is version 22, the only one checked for preset index, drawer and OSC attributes.
    juce::AudioProcessor::copyXmlToBinary (*states->getChildElement (22), block);
    restore (p, block);
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), 12);
    EXPECT_TRUE (p.getSession().isDrawerOpen());
    EXPECT_EQ (p.getOsc().getReceivePort(), 9100);
    EXPECT_EQ (p.getOsc().getSendPort(), 9200);
    EXPECT_EQ (p.getOsc().getSendIP(), "10.0.0.3");
}

TEST (ProcessorState, OscSettingsApplyAtTheFirstRestoreOnly)
{
    CorvaneProcessor p;
    // Values set before the first restore are replaced by it, even when the state lacks the
    // attribute.
    p.getOsc().setReceivePort (5000);
    p.getOsc().setOscSendIP ("127.0.0.9");

    // Missing attributes restore the defaults at the first restore.
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23"/>)"));
    EXPECT_EQ (p.getOsc().getReceivePort(), 4002);
    EXPECT_EQ (p.getOsc().getSendIP(), "127.0.0.1");
    EXPECT_EQ (p.getOsc().getSendPort(), 4003);
    EXPECT_FALSE (p.getOsc().isReceiveEnabled());
    EXPECT_FALSE (p.getOsc().isSendEnabled());

    // A second restore: all of its OSC attributes are ignored, and the defaults from the first
    // restore remain.
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23" oscReceivePort="9000" oscReceiveEnabled="1"
        oscSendPort="9100" oscSendIP="127.1.1.1" oscSendEnabled="1" globalDrawerOpen="1" currentPresetIndex="12"/>)"));
    EXPECT_EQ (p.getOsc().getReceivePort(), 4002);
    EXPECT_FALSE (p.getOsc().isReceiveEnabled());
    EXPECT_EQ (p.getOsc().getSendPort(), 4003);
    EXPECT_EQ (p.getOsc().getSendIP(), "127.0.0.1");
    EXPECT_FALSE (p.getOsc().isSendEnabled());
    // The editor fields follow every restore.
    EXPECT_TRUE (p.getSession().isDrawerOpen());
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), 12);
}

TEST (ProcessorState, StoredOscSwitchesOnlySwitchOn)
{
    CorvaneProcessor p;
    // Both switches are on before the first restore.
    p.getOsc().setReceiveEnabled (true);
    p.getOsc().setSendEnabled (true);
    restore (
        p,
        blockFromText (
            R"(<Parameters pluginStateVersion="23" oscReceiveEnabled="0" oscSendEnabled="0" oscSendPort="9100"/>)"));
    // A stored 0 leaves an enabled switch on, while the port in the same state still applies.
    EXPECT_TRUE (p.getOsc().isReceiveEnabled());
    EXPECT_TRUE (p.getOsc().isSendEnabled());
    EXPECT_EQ (p.getOsc().getSendPort(), 9100);

    CorvaneProcessor q;
    restore (q, blockFromText (R"(<Parameters pluginStateVersion="23" oscReceiveEnabled="1" oscReceivePort="9000"
        oscSendEnabled="1" oscSendPort="9100" oscSendIP="127.1.1.1"/>)"));
    EXPECT_TRUE (q.getOsc().isReceiveEnabled());
    EXPECT_EQ (q.getOsc().getReceivePort(), 9000);
    EXPECT_TRUE (q.getOsc().isSendEnabled());
    EXPECT_EQ (q.getOsc().getSendPort(), 9100);
    EXPECT_EQ (q.getOsc().getSendIP(), "127.1.1.1");

    // Invalid stored settings are refused; the instance keeps what it had.
    CorvaneProcessor r;
    // Port 80 and the address 1.2.3 are refused, and the defaults remain.
    restore (r, blockFromText (R"(<Parameters pluginStateVersion="23" oscReceivePort="80" oscSendIP="1.2.3"/>)"));
    EXPECT_EQ (r.getOsc().getReceivePort(), 4002);
    EXPECT_EQ (r.getOsc().getSendIP(), "127.0.0.1");
}

TEST (ProcessorState, LowerCaseRootIsAcceptedAndSavedUnderTheUsualName)
{
    CorvaneProcessor p;
    restore (
        p,
        blockFromText (
            R"(<parameters pluginStateVersion="23" configOutputFormat="12"><PARAM id="dryWet" value="0.25"/></parameters>)"));
    // The lower-case root restores its attributes and parameters like the usual one.
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 12);
    EXPECT_FLOAT_EQ (realValue (p, ParamIDs::dryWet), 0.25f);

    const auto block = save (p);
    const auto xml = StateBlock::read (block.getData(), (int) block.getSize(), "Parameters");
    ASSERT_NE (xml, nullptr);
    // The state is saved under the usual root name.
    EXPECT_EQ (xml->getTagName(), "Parameters");
}

TEST (ProcessorState, OldStateMovesParametersIntoTheConfiguration)
{
    CorvaneProcessor p;
    // Version 6 held outputFormat and algorithm as parameters; the restore moves them into the
    // session, turning value 0 into format 1 and 0.9 into algorithm index 7, while feedback stays
    // a parameter.
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="6"><PARAM id="outputFormat" value="0"/>
        <PARAM id="algorithm" value="0.9"/><PARAM id="feedback" value="0.4"/></Parameters>)"));
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 1);
    EXPECT_EQ (p.getSession().getSettings().algorithm.storedIndex(), 7);
    EXPECT_FLOAT_EQ (realValue (p, ParamIDs::feedback), 0.4f);

    const auto saved = save (p).toString();
    // The ids are matched with their quotes, so only a PARAM id of exactly that name counts.
    EXPECT_FALSE (saved.contains ("\"outputFormat\""));
    EXPECT_FALSE (saved.contains ("\"algorithm\""));
}

TEST (ProcessorState, UndoSnapshotPropertiesAreIgnored)
{
    CorvaneProcessor p;
    // Attributes with a leading underscore are skipped: configAlgorithm 3 applies,
    // _configAlgorithm 8 does not, and output format and preset index stay 0.
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23" configAlgorithm="3" _configAlgorithm="8"
        _configOutputFormat="5" _presetIndex="9" _transactionName="Move Object"/>)"));
    EXPECT_EQ (p.getSession().getSettings().algorithm.storedIndex(), 3);
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 0);
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), 0);
}

TEST (ProcessorState, ValuesThatAreNotFiniteRestoreTheDefault)
{
    CorvaneProcessor p;
    p.getParameterTree().getParameter (ParamIDs::dryWet)->setValueNotifyingHost (0.9f);
    p.getParameterTree().getParameter (ParamIDs::feedback)->setValueNotifyingHost (0.9f);
    // Both parameters start at 0.9 so that a return to the default is visible; nan and -inf both
    // give the default.
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23"><PARAM id="dryWet" value="nan"/>
        <PARAM id="feedback" value="-inf"/></Parameters>)"));

    for (const auto* id : { ParamIDs::dryWet, ParamIDs::feedback })
    {
        auto* param = p.getParameterTree().getParameter (id);
        // Compared in the 0 to 1 range of getValue.
        EXPECT_EQ (param->getValue(), param->getDefaultValue()) << id;
    }
}

TEST (ProcessorState, AzimuthsTheStateLacksRestoreAsEarlierBuildsDid)
{
    // A fresh instance starts on the square; a stored session without an azimuth (or with a
    // damaged one) keeps the 0 degrees every earlier build restored it to.
    CorvaneProcessor p;
    EXPECT_NEAR (realValue (p, "object1_azimuth"), -45.0f, 1e-3f);
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23"><PARAM id="object2_azimuth" value="nan"/>
        <PARAM id="object3_azimuth" value="-100"/></Parameters>)"));

    // object1 and object12 have no entry and get 0, object2's nan gives 0, and object3 keeps -100.
    EXPECT_NEAR (realValue (p, "object1_azimuth"), 0.0f, 1e-3f);
    EXPECT_NEAR (realValue (p, "object2_azimuth"), 0.0f, 1e-3f);
    EXPECT_NEAR (realValue (p, "object3_azimuth"), -100.0f, 1e-3f);
    EXPECT_NEAR (realValue (p, "object12_azimuth"), 0.0f, 1e-3f);
}

TEST (ProcessorState, StoredNumbersBeyondTheirTypesRestoreWithoutOverflow)
{
    CorvaneProcessor p;
    // Prepared so that processBlock can run at the end.
    p.prepareToPlay (48000.0, 64);
    const SessionChanges changes (p.getSession());
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23" configHrtfProfile="-2147483648"
        configAlgorithm="99999999999" configOutputFormat="0" currentPresetIndex="-99999999999999999999"
        oscReceivePort="1e9999999999" globalDrawerOpen="-2147483648">
        <PARAM id="feedback" value="1e9999999999"/><PARAM id="dryWet" value="1e300"/>
        <PARAM id="outputGain" value="-1e300"/><PARAM id="inputGain" value="-2147483648"/></Parameters>)"));

    // The session clamps the configuration at the door; the preset index is kept as stored
    // (it is looked up with a bounds check).
    EXPECT_GT (changes.count, 0);
    // An hrtfProfile of INT_MIN clamps to 0, and algorithm 99999999999 clamps to 11.
    EXPECT_EQ (p.getSession().getSettings().hrtfProfile, 0);
    EXPECT_EQ (p.getSession().getSettings().algorithm.storedIndex(), 11);
    // A preset index below the int range is kept as INT_MIN.
    EXPECT_EQ (p.getSession().getCurrentPresetIndex(), std::numeric_limits<int>::min());
    // The port is refused and stays 4002; a drawer value of INT_MIN counts as open.
    EXPECT_EQ (p.getOsc().getReceivePort(), 4002);
    EXPECT_TRUE (p.getSession().isDrawerOpen());

    // The real default of a parameter, converted from its 0 to 1 default.
    const auto defaultOf = [&p] (const char* id) {
        auto* param = p.getParameterTree().getParameter (id);
        return param->convertFrom0to1 (param->getDefaultValue());
    };
    // feedback 1e9999999999 is not finite and restores the default; dryWet 1e300 clamps to 1, and
    // the gains -1e300 and INT_MIN clamp to their range start.
    EXPECT_FLOAT_EQ (realValue (p, "feedback"), defaultOf ("feedback"));
    EXPECT_FLOAT_EQ (realValue (p, "dryWet"), 1.0f);
    EXPECT_FLOAT_EQ (realValue (p, "outputGain"),
                     p.getParameterTree().getParameter ("outputGain")->getNormalisableRange().start);
    EXPECT_FLOAT_EQ (realValue (p, "inputGain"),
                     p.getParameterTree().getParameter ("inputGain")->getNormalisableRange().start);

    // The stored profile reaches the binaural branch, which clamps it.
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), 64);
    juce::MidiBuffer midi;
    buffer.clear();
    // A silent block must come out finite on every output channel.
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (ch, 0, 64)));
    p.releaseResources();
}

// A named factory for a block the restore must refuse.
struct EarlyExitCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
};

// Lets gtest print a case by its name.
void PrintTo (const EarlyExitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes each int as one byte, then the text, with no length or terminator added.
juce::MemoryBlock rawBlock (std::initializer_list<int> bytes, const juce::String& text = {})
{
    juce::MemoryOutputStream out;
    for (int b : bytes)
        out.writeByte ((char) b);
    out << text;
    return out.getMemoryBlock();
}

// A block around any text, even text the framework's parser could not take.
juce::MemoryBlock blockAround (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // The magic number, the text's UTF-8 length, the text itself, then a terminating zero byte.
    out.writeInt ((int) StateBlock::magicNumber);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Builds count attributes of the form a<i>="0", each with a leading space; for 90000 that is 6
// fixed characters each plus 438910 digits, 978910 bytes in all, under a megabyte.
juce::String attributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"0\"";
    return text;
}

// Each case must be refused before anything is applied: an empty block, a header with no text, a
// wrong first word, a stored length of zero or less, text that is not XML, a root other than
// Parameters, and damaged sessions.
const std::vector<EarlyExitCase> earlyExitCases {
    { "Empty", [] { return juce::MemoryBlock(); } },
    { "EightBytes",
      [] {
          // The header alone, with a stored length of 1 and nothing after it.
          return rawBlock ({ 0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0 });
      } },
    { "WrongMagic",
      [] {
          // The NotXml header with its fourth byte changed; 13 is the length of <Parameters/>.
          return rawBlock ({ 0x56, 0x43, 0x32, 0x22, 13, 0, 0, 0 }, "<Parameters/>");
      } },
    { "StoredLengthZero",
      [] {
          return rawBlock ({ 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0 }, "<Parameters/>");
      } },
    { "StoredLengthNegative",
      [] {
          // The last length byte sets the top bit, so the stored length reads as negative.
          return rawBlock ({ 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0x80 }, "<Parameters/>");
      } },
    { "NotXml",
      [] {
          return rawBlock ({ 0x56, 0x43, 0x32, 0x21, 13, 0, 0, 0 }, "Parameters=1;");
      } },
    { "OtherRoot", [] { return blockFromText (R"(<Preset pluginStateVersion="23" configAlgorithm="3"/>)"); } },
    // A damaged session: stack overflow in the parser, or seconds to minutes of restoring.
    { "Nested100000",
      [] {
          // A nesting depth of 100000: 700000 bytes of <a> and </a> between the root tags.
          return blockAround ("<Parameters pluginStateVersion=\"23\">" + juce::String::repeatedString ("<a>", 100000) +
                              juce::String::repeatedString ("</a>", 100000) + "</Parameters>");
      } },
    { "Attributes200000",
      [] { return blockAround ("<Parameters pluginStateVersion=\"23\"" + attributes (200000) + "/>"); } },
    { "Attributes90000InUnderAMegabyte",
      [] { return blockAround ("<Parameters pluginStateVersion=\"23\"" + attributes (90000) + "/>"); } },
};

// An empty fixture that only carries the case parameter.
class ProcessorStateEarlyExit : public ::testing::TestWithParam<EarlyExitCase>
{
};

TEST_P (ProcessorStateEarlyExit, ChangesNothing)
{
    CorvaneProcessor p;
    juce::Random rng (3);
    setEveryParameterAwayFromItsDefault (p, rng);
    setEveryFieldAwayFromItsDefault (p);
    // A pending host notification that a refused block must leave pending.
    p.getSession().requestHostNotification();
    // The bytes before the restore, for comparison afterwards.
    const auto before = save (p);
    SessionChanges changes (p.getSession());

    restore (p, GetParam().make());

    // Saved bytes are identical, no restore flag is left set, the host request is still pending,
    // and the session reports no change.
    EXPECT_EQ (save (p), before);
    EXPECT_FALSE (p.getSession().isApplyingState());
    EXPECT_TRUE (p.getSession().takeHostNotificationRequest());
    EXPECT_EQ (changes.count, 0);

    // The refused block used up nothing: the first real restore still brings its OSC settings.
    restore (p, blockFromText (R"(<Parameters pluginStateVersion="23" oscReceivePort="9100" oscSendPort="9200"/>)"));
    EXPECT_EQ (p.getOsc().getReceivePort(), 9100);
    EXPECT_EQ (p.getOsc().getSendPort(), 9200);
}

// Each test is named after its case.
INSTANTIATE_TEST_SUITE_P (Blocks, ProcessorStateEarlyExit, ::testing::ValuesIn (earlyExitCases),
                          [] (const auto& row) { return std::string (row.param.name); });
} // namespace
