/*
 * Tests OscBroadcaster on a real parameter tree, with processor hooks that read fixture fields so
 * each test can steer trajectories, the requested output format and the dirty counter.
 * takeChangedMessages returns only what differs from what was last taken, in a fixed order: object
 * positions as /adm/obj/N/aed, then per-object keys, then globals, then the listener's axes. An
 * active trajectory replaces an object's position parameters, and a move is sent only once it is
 * large enough. The last test sends over UDP to a dump peer and shows that only every second
 * enabled tick transmits.
 */
#include "OscTestPeer.h"
#include "ParameterTreeProcessor.h"

#include "osc/OscBroadcaster.h"
#include "osc/OscMessageParser.h"
#include "vocabulary/ParameterIds.h"
#include "vocabulary/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
// Members initialize in declaration order. The hook lambdas capture this and read the arrays and
// counters above, and broadcaster takes hooks, so both must stay declared after what they use.
struct OscBroadcasterTest : ::testing::Test
{
    ParameterTreeProcessor processor;
    std::array<bool, ParamIDs::numObjects> trajectoryActive {};
    std::array<OscPosition, ParamIDs::numObjects> trajectoryPositions {};
    int requestedFormat = 0;
    int dirtyCount = 0;
    OscProcessorHooks hooks = makeHooks();
    OscBroadcaster broadcaster { processor.tree, hooks };

    OscProcessorHooks makeHooks()
    {
        OscProcessorHooks h;
        h.isTrajectoryActive = [this] (int i) { return trajectoryActive[(size_t) i]; };
        h.trajectoryPosition = [this] (int i) { return trajectoryPositions[(size_t) i]; };
        h.requestedOutputFormat = [this] { return requestedFormat; };
        h.markHostDisplayDirty = [this] { ++dirtyCount; };
        return h;
    }

    // "address v1 v2 ..." per message, values as sent.
    juce::StringArray take()
    {
        juce::StringArray out;
        for (const auto& m : broadcaster.takeChangedMessages())
        {
            auto line = m.getAddressPattern().toString();
            for (const auto& a : m)
            {
                // Every argument is expected as a 32-bit float; a failure names the address built
                // so far.
                EXPECT_TRUE (a.isFloat32()) << line;
                line << " " << juce::String (a.getFloat32());
            }
            out.add (line);
        }
        return out;
    }
};

// Expected wire order of the global keys, paired index by index with globalDefaults in the first
// test; both hold 24 entries.
const char* const globalOrder[] = {
    "delaytime",  "temposync",    "notedivision",  "feedback",    "filterlp",   "filterhp",
    "filterlpq",  "filterhpq",    "filterenabled", "drywet",      "inputgain",  "outputgain",
    "air",        "wobble",       "wobbleamount",  "wobblemorph", "syncmode",   "outputformat",
    "tapazimuth", "tapelevation", "tapdistance",   "tappitch",    "tapdoppler", "tapspeed",
};
} // namespace

TEST_F (OscBroadcasterTest, FirstBroadcastSendsEverythingThatDiffersFromTheStartValues)
{
    const auto sent = take();

    // Objects 1..4 are enabled, at their start azimuths (the parameters' defaults), 0, 0.5.
    juce::StringArray expected;
    // Only objects 1 to 4 get an aed, since a position is sent only for enabled objects.
    for (int n = 1; n <= 4; ++n)
        expected.add ("/adm/obj/" + juce::String (n) + "/aed " +
                      juce::String (ParameterLayout::startAzimuths[(size_t) n - 1]) + " 0 0.5");
    for (int n = 1; n <= ParamIDs::numObjects; ++n)
    {
        if (n <= 4)
            expected.add ("/crv/obj/" + juce::String (n) + "/enabled 1");
        expected.add ("/crv/obj/" + juce::String (n) + "/speed 0.3");
    }
    // Every global differs from its start value (-1, or -999 for gains and taps).
    const float globalDefaults[] = { 500, 0, 4, 0.3f, 5000, 50, 0.71f, 0.71f, 0, 0.5f, 0, 0,
                                     0,   0, 0, 0,    0,    0,  0,     0,     0, 0,    0, 0 };
    for (size_t k = 0; k < std::size (globalOrder); ++k)
        expected.add (juce::String ("/crv/global/") + globalOrder[k] + " " + juce::String (globalDefaults[k]));
    // The listener faces ahead, which differs from the start value too.
    for (const char* axis : { "yaw", "pitch", "roll" })
        expected.add (juce::String ("/crv/listener/") + axis + " 0");

    EXPECT_EQ (sent.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    // Once taken, the values become the reference, so an immediate second take is empty.
    EXPECT_TRUE (take().isEmpty());
}

// A peer that sends back what it receives sets the same parameters: every address the
// broadcaster sends, the receiver reads as the parameter it carries. Only the output format
// is sent and not received, because it is not a parameter.
TEST_F (OscBroadcasterTest, EverySentAddressIsReceivedAsWhatItCarries)
{
    requestedFormat = 3;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.7f); // every object enabled, nothing at a start value

    const auto sent = broadcaster.takeChangedMessages();
    // One aed per enabled object, seven keys per object, 24 globals and 3 listener axes; the
    // assert keeps the loop below from passing on a short list.
    const int positions = ParamIDs::numObjects, objectKeys = 7 * ParamIDs::numObjects, globalKeys = 24,
              listenerKeys = 3;
    ASSERT_EQ ((int) sent.size(), positions + objectKeys + globalKeys + listenerKeys);

    for (const auto& message : sent)
    {
        const auto address = message.getAddressPattern().toString();
        SCOPED_TRACE (address.toStdString());
        const auto command = OscMessageParser::parse (message);
        // The parser reads the output format as ignore, so there is no parameter to compare.
        if (address == "/crv/global/outputformat")
        {
            EXPECT_EQ (command.kind, OscCommand::Kind::ignore);
            continue;
        }

        if (address.endsWith ("/aed"))
        {
            ASSERT_EQ (command.kind, OscCommand::Kind::aed);
            // The parsed object index is zero-based while the address is one-based.
            EXPECT_EQ (address, "/adm/obj/" + juce::String (command.objectIndex + 1) + "/aed");
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ (command.values[(size_t) k], message[k].getFloat32());
            continue;
        }

        ASSERT_EQ (command.kind, OscCommand::Kind::parameter);
        // Round trip: the parsed parameter's current value equals the float that was sent, so
        // replaying the message changes nothing.
        EXPECT_EQ (processor.tree.getRawParameterValue (command.parameterId)->load(), message[0].getFloat32());
        // Object addresses map to ids of the form objectN_ with the same N; globals and listener
        // axes map to ids without that prefix.
        if (address.startsWith ("/crv/obj/"))
            EXPECT_TRUE (command.parameterId.startsWith (
                "object" +
                address.fromFirstOccurrenceOf ("/crv/obj/", false, false).upToFirstOccurrenceOf ("/", false, false) +
                "_"));
        else
            EXPECT_FALSE (command.parameterId.startsWith ("object"));
    }
}

TEST_F (OscBroadcasterTest, PositionThresholdsAccumulateSmallMoves)
{
    // Drain the first broadcast so only the trajectory's effect remains.
    take();
    trajectoryActive[0] = true;

    struct Step
    {
        float azimuth, elevation, distance;
        bool sends;
    };
    // Each move is measured against the last sent position, not the previous tick. Azimuth 0.04
    // and 0.08 stay silent while 0.12 is sent; distance 0.0008 stays silent while 0.0012 is sent;
    // a 0.07 step back stays silent while -0.2 is sent.
    const Step steps[] = {
        { 0, 0, 0, true },  // from the parameters' 0.5 distance to the trajectory's origin
        { 0, 0, 0, false }, // at rest at 0, 0, 0: nothing
        { 0.04f, 0, 0, false },
        { 0.08f, 0, 0, false },
        { 0.12f, 0, 0, true }, // 0.12 from the last sent 0
        { 0.12f, -0.15f, 0, true },
        { 0.12f, -0.15f, 0.0008f, false },
        { 0.12f, -0.15f, 0.0012f, true },
        { 0.05f, -0.15f, 0.0012f, false }, // 0.07 back
        { -0.2f, -0.15f, 0.0012f, true },
    };
    for (size_t k = 0; k < std::size (steps); ++k)
    {
        SCOPED_TRACE ((int) k);
        const auto& s = steps[k];
        trajectoryPositions[0] = { s.azimuth, s.elevation, s.distance };
        const auto sent = take();
        if (s.sends)
        {
            ASSERT_EQ (sent.size(), 1);
            EXPECT_EQ (sent[0],
                       "/adm/obj/1/aed " + juce::String (s.azimuth) + " " + juce::String (s.elevation) + " " +
                           juce::String (s.distance));
        }
        else
        {
            EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString (", ");
        }
    }

    // Back on its parameters, the object reports them again.
    trajectoryActive[0] = false;
    // The parameters' position, -45, 0, 0.5, differs from the last sent trajectory position, so it
    // goes out at the next take.
    EXPECT_EQ (take(), juce::StringArray ("/adm/obj/1/aed -45 0 0.5"));
}

TEST_F (OscBroadcasterTest, DisabledObjectSendsParametersButNoPosition)
{
    take();
    // Object 5 starts disabled, so its changed azimuth is held back until it is enabled.
    processor.set ("object5_azimuth", 30.0f);
    EXPECT_TRUE (take().isEmpty());

    processor.set ("object5_enabled", 1.0f);
    // Enabling sends the pending position first, then the enabled flag.
    EXPECT_EQ (take().joinIntoString (", "), "/adm/obj/5/aed 30 0 0.5, /crv/obj/5/enabled 1");

    processor.set ("object5_azimuth", -30.0f);
    // Object 5 is disabled by the time of the take, so the new azimuth is not sent; enabled comes
    // before pitch in the per-object order.
    processor.set ("object5_enabled", 0.0f);
    processor.set ("object5_pitchShift", 7.0f);
    EXPECT_EQ (take().joinIntoString (", "), "/crv/obj/5/enabled 0, /crv/obj/5/pitch 7");
}

TEST_F (OscBroadcasterTest, ObjectParametersAndGlobalsFollowTheirOrder)
{
    take();
    // These are set in scrambled order. The take sorts them by object, then by each object's key
    // order (input before direction), then by globalOrder.
    processor.set (ParamIDs::globalTapSpeed, 1.5f);
    processor.set (ParamIDs::delayTime, 120.0f);
    processor.set ("object2_trajectoryDirection", 1.0f);
    processor.set ("object2_inputChannel", 2.0f);
    processor.set ("object1_dopplerAmount", 0.4f);
    processor.set (ParamIDs::syncMode, 1.0f);
    EXPECT_EQ (take().joinIntoString (", "),
               "/crv/obj/1/doppler 0.4, /crv/obj/2/input 2, /crv/obj/2/direction 1, "
               "/crv/global/delaytime 120, /crv/global/syncmode 1, /crv/global/tapspeed 1.5");
}

TEST_F (OscBroadcasterTest, TheListenersHeadIsSentPerAxis)
{
    take();
    // Roll is set first but yaw goes out first; pitch did not change and is not sent.
    processor.set (ParamIDs::listenerRoll, -12.5f);
    processor.set (ParamIDs::listenerYaw, 90.0f);
    EXPECT_EQ (take().joinIntoString (", "), "/crv/listener/yaw 90, /crv/listener/roll -12.5");
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (OscBroadcasterTest, RequestedOutputFormatIsSentOnceAsAFloat)
{
    take();
    requestedFormat = 7;
    // The hook's int value is sent as a float, and only while it differs from the last sent value.
    EXPECT_EQ (take(), juce::StringArray ("/crv/global/outputformat 7"));
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (OscBroadcasterTest, SettingsAreValidatedAndAnAddressChangeIsReported)
{
    // Port 80 and an address with a 300 octet are refused and leave the defaults; a refusal does
    // not mark the host display dirty.
    EXPECT_FALSE (broadcaster.setPort (80));
    EXPECT_FALSE (broadcaster.setIP ("300.1.1.1"));
    EXPECT_EQ (broadcaster.getPort(), OscBroadcaster::defaultPort);
    EXPECT_EQ (broadcaster.getIP(), "127.0.0.1");
    EXPECT_EQ (dirtyCount, 0);

    broadcaster.setEnabled (true);
    EXPECT_TRUE (broadcaster.isConnected());
    // Changing the address while enabled keeps the connection and marks the host display dirty
    // exactly once.
    EXPECT_TRUE (broadcaster.setIP ("127.0.0.2"));
    EXPECT_EQ (dirtyCount, 1);
    EXPECT_TRUE (broadcaster.isConnected());

    broadcaster.setEnabled (false);
    EXPECT_FALSE (broadcaster.isConnected());
}

TEST_F (OscBroadcasterTest, LibloSeesABroadcastEverySecondTick)
{
    const int port = osctest::freeUdpPort();
    // The dump peer prints each received message as address, type tags and values with six
    // decimals.
    osctest::OscDump dump (port);
    ASSERT_TRUE (dump.isRunning());

    ASSERT_TRUE (broadcaster.setPort (port));
    broadcaster.tick();
    broadcaster.tick(); // disabled: nothing, and the cadence does not advance
    broadcaster.setEnabled (true);
    ASSERT_TRUE (broadcaster.isConnected());

    // 4 positions, four enabled flags plus one speed per object, 24 globals and 3 listener axes.
    constexpr int firstBroadcastSize = 4 + 16 + 24 + 3;
    // The first enabled tick is not a broadcast tick: nothing arrives within 150 ms.
    broadcaster.tick();
    juce::Thread::sleep (150);
    EXPECT_TRUE (dump.lines().isEmpty());

    broadcaster.tick();
    auto lines = dump.waitForLines (firstBroadcastSize);
    ASSERT_EQ (lines.size(), firstBroadcastSize);
    EXPECT_EQ (lines[0], "/adm/obj/1/aed fff -45.000000 0.000000 0.500000");
    EXPECT_EQ (lines[4], "/crv/obj/1/enabled f 1.000000");
    EXPECT_TRUE (lines.contains ("/crv/global/outputformat f 0.000000"));
    // tapspeed is the last global, followed only by the three listener axes.
    EXPECT_EQ (lines[firstBroadcastSize - 4], "/crv/global/tapspeed f 0.000000");
    EXPECT_EQ (lines[firstBroadcastSize - 1], "/crv/listener/roll f 0.000000");

    processor.set (ParamIDs::feedback, 0.5f);
    requestedFormat = 3;
    // Both changes wait for the broadcast tick and then go out together, feedback before
    // outputformat in global order.
    broadcaster.tick();
    juce::Thread::sleep (150);
    EXPECT_EQ (dump.lines().size(), firstBroadcastSize);

    broadcaster.tick();
    lines = dump.waitForLines (firstBroadcastSize + 2);
    ASSERT_EQ (lines.size(), firstBroadcastSize + 2);
    EXPECT_EQ (lines[firstBroadcastSize], "/crv/global/feedback f 0.500000");
    EXPECT_EQ (lines[firstBroadcastSize + 1], "/crv/global/outputformat f 3.000000");

    // Nothing changed: the next broadcast tick sends nothing.
    broadcaster.tick();
    // Of these two ticks one is a broadcast tick, and it has nothing to send.
    broadcaster.tick();
    juce::Thread::sleep (150);
    EXPECT_EQ (dump.lines().size(), firstBroadcastSize + 2);
}
