/*
 * Tests OscController receiving OSC into a real parameter tree through liblo sends, raw datagrams
 * and direct calls, with the clock, trajectory state and dirty counter under fixture control. A
 * table case starts from a known state and snapshots every parameter. It then sends, flushes with
 * a marker on wobbleamount and checks that exactly the listed parameters changed. Binding and
 * unbinding the receive socket happen in updateReceiver, except when the receive port changes,
 * which rebinds at once. Position messages hold an object until more than 500 ms after the last
 * one, and updateReceiver does the release.
 */
#include "OscTestPeer.h"
#include "ParameterTreeProcessor.h"

#include "osc/OscController.h"
#include "vocabulary/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace
{
using ParamIDs::objectParam;

// Starting positions, so that "stays" and "limited" are visible.
void placeObjects (ParameterTreeProcessor& p)
{
    for (int i = 0; i < 3; ++i)
    {
        p.set (objectParam (i, ParamIDs::azimuth), 10.0f);
        p.set (objectParam (i, ParamIDs::elevation), 20.0f);
        p.set (objectParam (i, ParamIDs::distance), 0.4f);
    }
}

// A controller on the real parameter tree with every processor hook under test control.
struct OscControllerTest : ::testing::Test
{
    ParameterTreeProcessor processor;
    // Fake clock read by the nowMs hook. Tests advance it by hand, so hold expiry is exact and
    // needs no waiting.
    double clockMs = 1000.0;
    std::array<bool, ParamIDs::numObjects> trajectoryActive {};
    int dirtyCount = 0;
    // makeHooks runs during member initialization and captures this; its lambdas read only members
    // declared above.
    OscController controller { processor.tree, makeHooks() };

    OscProcessorHooks makeHooks()
    {
        OscProcessorHooks hooks;
        hooks.isTrajectoryActive = [this] (int i) { return trajectoryActive[(size_t) i]; };
        hooks.nowMs = [this] { return clockMs; };
        hooks.markHostDisplayDirty = [this] { ++dirtyCount; };
        return hooks;
    }

    float get (const juce::String& id) const { return processor.get (id); }

    // Normalized values in getParameters order; expectChangesOnly relies on the same order for its
    // indices.
    std::vector<float> snapshot() const
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    // Binds the controller to a fresh port through its timer step.
    int startReceiving()
    {
        const int port = osctest::freeUdpPort();
        // Setting the port does not bind; updateReceiver, the timer step, binds once receiving is
        // enabled.
        EXPECT_TRUE (controller.setReceivePort (port));
        controller.setReceiveEnabled (true);
        controller.updateReceiver();
        EXPECT_TRUE (controller.isReceiverConnected());
        return port;
    }

    // The starting point of a table case: objects placed and the head turned so that "stays",
    // "limited" and a message read as 0 are visible; returns every parameter's value.
    std::vector<float> startCase()
    {
        placeObjects (processor);
        processor.set (ParamIDs::feedback, 0.3f);
        processor.set (ParamIDs::listenerYaw, 30.0f);
        processor.set (ParamIDs::listenerPitch, 5.0f);
        processor.set (ParamIDs::listenerRoll, 10.0f);
        return snapshot();
    }

    // Every parameter in `changes` has its value; every other one kept its value from `before`
    // (the flush marker aside).
    void expectChangesOnly (const std::vector<float>& before, const std::map<juce::String, float>& changes)
    {
        const auto after = snapshot();
        const auto& parameters = processor.getParameters();
        for (int k = 0; k < parameters.size(); ++k)
        {
            // Every parameter is expected to be a RangedAudioParameter, to get its ID.
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameters[k])->getParameterID();
            if (id == ParamIDs::wobbleAmount)
                continue;
            if (auto it = changes.find (id); it != changes.end())
            {
                // Listed values are compared in their real units with a 1e-4 tolerance; the rest
                // compare normalized values exactly.
                EXPECT_NEAR (get (id), it->second, 1e-4f) << id;
            }
            else
            {
                EXPECT_EQ (after[(size_t) k], before[(size_t) k]) << id;
            }
        }
    }

    // Sends a marker message after whatever was sent before and pumps the message loop until
    // it has been applied, so everything sent earlier has been handled too.
    float markerValue = 0.0f;
    void flush (int port)
    {
        // A new value each time, so pumpUntil cannot succeed on the marker of an earlier flush.
        markerValue += 1.0f;
        ASSERT_TRUE (osctest::oscsend (port, { "/crv/global/wobbleamount", "f", juce::String (markerValue) }));
        ASSERT_TRUE (osctest::pumpUntil ([&] { return get (ParamIDs::wobbleAmount) == markerValue; }));
    }
};

struct WireCase
{
    const char* name;
    juce::StringArray message;             // address, types, values for oscsend
    std::map<juce::String, float> changes; // every parameter the message changes
};

} // namespace

// Each case's changes list every parameter it may move. For example, xyz (1, 0, 0) reads as
// azimuth -90 at distance 1, and (0, 2, 0) as straight ahead with distance limited to 1.
TEST_F (OscControllerTest, MessagesFromLibloChangeExactlyTheirParameters)
{
    // Floats are accepted throughout. Ints are accepted for trajectory, enabled, syncmode and
    // listener angles, but not for azimuth or object pitch. Strings, doubles, non-finite values,
    // wrong argument counts, objects 0 and 13 and uppercase addresses change nothing. Object
    // angles are limited, so azimuth 270 becomes 180 and trajectory 99 becomes 13. Listener yaw
    // and roll wrap by 360, so 270 becomes -90 and 350 becomes -10, while listener pitch is
    // limited from 100 to 90. Scaling a quaternion by 1e25 or 1e-9 gives the unit-length result,
    // and zero length is ignored.
    const WireCase cases[] = {
        { "float azimuth", { "/adm/obj/3/azim", "f", "45" }, { { "object3_azimuth", 45 } } },
        { "int azimuth is ignored", { "/adm/obj/3/azim", "i", "45" }, {} },
        { "object 13 is ignored", { "/adm/obj/13/aed", "fff", "10", "10", "0.5" }, {} },
        { "object 0 is ignored", { "/adm/obj/0/aed", "fff", "10", "10", "0.5" }, {} },
        { "xyz to the right",
          { "/adm/obj/1/xyz", "fff", "1", "0", "0" },
          { { "object1_azimuth", -90 }, { "object1_elevation", 0 }, { "object1_distance", 1 } } },
        { "xyz ahead, distance limited",
          { "/adm/obj/1/xyz", "fff", "0", "2", "0" },
          { { "object1_azimuth", 0 }, { "object1_elevation", 0 }, { "object1_distance", 1 } } },
        { "azimuth limited, not wrapped", { "/adm/obj/1/azim", "f", "270" }, { { "object1_azimuth", 180 } } },
        { "elevation limited", { "/crv/obj/2/elev", "f", "-100" }, { { "object2_elevation", -90 } } },
        { "distance limited", { "/adm/obj/2/dist", "f", "1.5" }, { { "object2_distance", 1 } } },
        { "aed",
          { "/adm/obj/2/aed", "fff", "-30", "15", "0.25" },
          { { "object2_azimuth", -30 }, { "object2_elevation", 15 }, { "object2_distance", 0.25f } } },
        { "aed with two floats is ignored", { "/adm/obj/2/aed", "ff", "-30", "15" }, {} },
        { "trajectory as int", { "/crv/obj/2/trajectory", "i", "3" }, { { "object2_trajectoryShape", 3 } } },
        { "trajectory beyond its range",
          { "/crv/obj/2/trajectory", "i", "99" },
          { { "object2_trajectoryShape", 13 } } },
        { "pitch under adm", { "/adm/obj/1/pitch", "f", "5" }, { { "object1_pitchShift", 5 } } },
        { "pitch as int is ignored", { "/crv/obj/1/pitch", "i", "5" }, {} },
        { "enabled as int", { "/crv/obj/6/enabled", "i", "1" }, { { "object6_enabled", 1 } } },
        { "input as float", { "/crv/obj/1/input", "f", "2" }, { { "object1_inputChannel", 2 } } },
        { "speed", { "/crv/obj/12/speed", "f", "2.5" }, { { "object12_trajectorySpeed", 2.5f } } },
        { "sync mode as int", { "/crv/global/syncmode", "i", "2" }, { { "syncMode", 2 } } },
        { "delay time", { "/crv/global/delaytime", "f", "750" }, { { "delayTime", 750 } } },
        { "global as a string is ignored", { "/crv/global/feedback", "s", "hello" }, {} },
        { "choice as a string is ignored", { "/crv/obj/2/trajectory", "s", "3" }, {} },
        { "global without argument is ignored", { "/crv/global/drywet" }, {} },
        { "output format is not accepted", { "/crv/global/outputformat", "i", "5" }, {} },
        { "case matters", { "/ADM/obj/1/azim", "f", "33" }, {} },
        { "NaN azimuth", { "/adm/obj/1/azim", "f", "nan" }, {} },
        { "infinite elevation in aed", { "/adm/obj/1/aed", "fff", "10", "inf", "0.5" }, {} },
        { "infinite x", { "/adm/obj/1/x", "f", "-inf" }, {} },
        { "NaN global", { "/crv/global/drywet", "f", "nan" }, {} },
        { "infinite Number", { "/crv/obj/3/enabled", "f", "inf" }, {} },
        { "listener yaw", { "/crv/listener/yaw", "f", "90" }, { { "listenerYaw", 90 } } },
        { "listener pitch as int", { "/crv/listener/pitch", "i", "-30" }, { { "listenerPitch", -30 } } },
        { "listener yaw as a string is ignored", { "/crv/listener/yaw", "s", "30" }, {} },
        { "listener yaw as a double is ignored", { "/crv/listener/yaw", "d", "30" }, {} },
        { "listener yaw of 270 on a 0..360 tracker", { "/crv/listener/yaw", "f", "270" }, { { "listenerYaw", -90 } } },
        { "listener roll of 350", { "/crv/listener/roll", "i", "350" }, { { "listenerRoll", -10 } } },
        { "listener ypr of 0..360 degrees, pitch limited",
          { "/crv/listener/ypr", "fff", "200", "100", "359" },
          { { "listenerYaw", -160 }, { "listenerPitch", 90 }, { "listenerRoll", -1 } } },
        { "listener ypr",
          { "/crv/listener/ypr", "fff", "45", "10", "-5" },
          { { "listenerYaw", 45 }, { "listenerPitch", 10 }, { "listenerRoll", -5 } } },
        { "listener ypr with a NaN is ignored", { "/crv/listener/ypr", "fff", "45", "nan", "-5" }, {} },
        { "listener quaternion",
          { "/crv/listener/quat", "ffff", "0.70710677", "0", "0", "0.70710677" },
          { { "listenerYaw", 90 }, { "listenerPitch", 0 }, { "listenerRoll", 0 } } },
        { "listener quaternion of length 1e25",
          { "/crv/listener/quat", "ffff", "0.70710677e25", "0", "0", "0.70710677e25" },
          { { "listenerYaw", 90 }, { "listenerPitch", 0 }, { "listenerRoll", 0 } } },
        { "listener quaternion of length 1e-9",
          { "/crv/listener/quat", "ffff", "0.70710677e-9", "0", "0", "-0.70710677e-9" },
          { { "listenerYaw", -90 }, { "listenerPitch", 0 }, { "listenerRoll", 0 } } },
        { "listener quaternion of no length is ignored", { "/crv/listener/quat", "ffff", "0", "0", "0", "0" }, {} },
    };

    const int port = startReceiving();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The baseline is taken after startCase, so a value left changed by an earlier case, such
        // as a trajectory shape, is part of the baseline.
        const auto before = startCase();
        ASSERT_TRUE (osctest::oscsend (port, c.message));
        flush (port);
        expectChangesOnly (before, c.changes);
    }
}

TEST_F (OscControllerTest, BundlesAndRawDatagramsChangeExactlyTheirParameters)
{
    using namespace osctest;
    using namespace std::string_literals;

    // What liblo and JUCE put on the wire, caught on loopback, and raw bytes around them.
    const auto libloBundle = [] (const juce::StringArray& lines) {
        // catchDatagram hands the sender a port and returns the bytes that arrived there, so real
        // liblo and JUCE output can be replayed and spliced.
        return catchDatagram ([&] (int p) { return oscsendfile (p, lines); });
    };
    const auto libloMessage = [] (const juce::StringArray& message) {
        return catchDatagram ([&] (int p) { return oscsend (p, message); });
    };
    const auto ypr = libloBundle ({ "00000000.00000000 /crv/listener/ypr fff 45 10 -5" });
    const auto dryWet = libloMessage ({ "/crv/global/drywet", "f", "0.25" });
    const auto juceBundle = catchDatagram ([] (int p) {
        juce::OSCSender sender;
        juce::OSCBundle bundle;
        bundle.addElement (juce::OSCMessage { juce::OSCAddressPattern ("/adm/obj/1/azim"), 90.0f });
        bundle.addElement (juce::OSCMessage { juce::OSCAddressPattern ("/crv/listener/roll"), -170.0f });
        return sender.connect ("127.0.0.1", p) && sender.send (bundle);
    });
    // An empty capture would make the cases below send nothing and pass, so the test stops here.
    ASSERT_FALSE (ypr.empty() || dryWet.empty() || juceBundle.empty());
    // liblo wraps even a single message in a bundle, which starts with the OSC #bundle tag and its
    // terminating zero.
    ASSERT_EQ (ypr.substr (0, 8), "#bundle\0"s);

    // These are the three listener axes that liblo's ypr bundle sets; withDryWet adds the dryWet
    // of the captured single message.
    const std::map<juce::String, float> yprChanges { { "listenerYaw", 45 },
                                                     { "listenerPitch", 10 },
                                                     { "listenerRoll", -5 } };
    auto withDryWet = yprChanges;
    withDryWet["dryWet"] = 0.25f;

    struct DatagramCase
    {
        const char* name;
        std::string datagram;
        std::map<juce::String, float> changes;
    };
    // Elements apply in order, so the later int yaw of 60 wins over 30. Bundles nest up to four
    // deep; a fifth level changes nothing. An impossible element size stops reading at that point
    // but keeps what came before. A broken inner bundle ends only itself, so the outer dryWet
    // still applies. Blob arguments and wrongly typed elements are skipped.
    const DatagramCase cases[] = {
        { "liblo's bundle of one ypr", ypr, yprChanges },
        { "liblo's bundle, applied in order",
          libloBundle ({ "00000000.00000000 /crv/listener/yaw f 30", "00000000.00000000 /crv/global/feedback f 0.6",
                         "00000000.00000000 /crv/listener/yaw i 60" }),
          { { "listenerYaw", 60 }, { "feedback", 0.6f } } },
        { "JUCE's bundle", juceBundle, { { "object1_azimuth", 90 }, { "listenerRoll", -170 } } },
        { "a bundle around liblo's bundle and message", bundle ({ ypr, dryWet }), withDryWet },
        { "liblo's bundle nested four deep", bundle ({ bundle ({ bundle ({ ypr }) }) }), yprChanges },
        { "liblo's bundle nested five deep", bundle ({ bundle ({ bundle ({ bundle ({ ypr }) }) }) }), {} },
        { "a malformed element after liblo's", ypr + bigEndian (0x7fffffff) + dryWet, yprChanges },
        { "a malformed element first", bundleHeader() + bigEndian (0x7fffffff) + element (dryWet), {} },
        { "a malformed nested bundle ends there", bundle ({ bundleHeader() + element (ypr) + bigEndian (3), dryWet }),
          withDryWet },
        { "yaw as a blob", "/crv/listener/yaw\0\0\0,b\0\0\0\0\0\x04\x43\x34\0\0"s, {} },
        { "feedback as a blob", "/crv/global/feedback\0\0\0\0,b\0\0\0\0\0\x04\x3f\x80\0\0"s, {} },
        { "a bundle of wrong types", bundle ({ libloMessage ({ "/crv/global/feedback", "s", "0.6" }), ypr }),
          yprChanges },
    };

    const int port = startReceiving();
    // Raw bytes go out through a plain UDP socket, with no OSC encoder in between.
    juce::DatagramSocket socket (false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = startCase();
        ASSERT_EQ (socket.write ("127.0.0.1", port, c.datagram.data(), (int) c.datagram.size()),
                   (int) c.datagram.size());
        flush (port);
        expectChangesOnly (before, c.changes);
    }
}

TEST_F (OscControllerTest, CartesianAxesAccumulatePerObject)
{
    const int port = startReceiving();
    // The per-object cache starts at the origin, so x = 0.5 alone gives azimuth -90 and distance
    // 0.5.
    ASSERT_TRUE (osctest::oscsend (port, { "/adm/obj/1/x", "f", "0.5" }));
    flush (port);
    EXPECT_NEAR (get ("object1_azimuth"), -90.0f, 1e-4f);
    EXPECT_NEAR (get ("object1_distance"), 0.5f, 1e-4f);

    // y joins the cached x: (0.5, 0.5, 0) gives azimuth -45 and distance sqrt(0.5), about 0.7071.
    ASSERT_TRUE (osctest::oscsend (port, { "/adm/obj/1/y", "f", "0.5" }));
    // Object 2 has its own cache, so z = 0.3 does not combine with object 1's axes.
    ASSERT_TRUE (osctest::oscsend (port, { "/adm/obj/2/z", "f", "0.3" }));
    flush (port);
    EXPECT_NEAR (get ("object1_azimuth"), -45.0f, 1e-4f);
    EXPECT_NEAR (get ("object1_distance"), 0.71f, 1e-4f); // 0.7071 on the 0.01 grid
    // Object 2's cache started at the origin: straight up.
    EXPECT_NEAR (get ("object2_elevation"), 90.0f, 1e-4f);
    EXPECT_NEAR (get ("object2_distance"), 0.3f, 1e-4f);
}

TEST_F (OscControllerTest, GlobalOffsetOverOscSetsItsLimitedParameter)
{
    // Moving the objects by the change is the session's rule (GlobalOffsets), as for any writer.
    const int port = startReceiving();
    ASSERT_TRUE (osctest::oscsend (port, { "/crv/global/tapazimuth", "f", "30" }));
    // An int is accepted for tappitch and limited to the parameter's maximum of 12.
    ASSERT_TRUE (osctest::oscsend (port, { "/crv/global/tappitch", "i", "40" }));
    flush (port);

    EXPECT_FLOAT_EQ (get (ParamIDs::globalTapAzimuth), 30.0f);
    EXPECT_FLOAT_EQ (get (ParamIDs::globalTapPitch), 12.0f); // limited, not 40
    EXPECT_FLOAT_EQ (get (ParamIDs::globalTapElevation), 0.0f);
}

TEST_F (OscControllerTest, PositionHoldsTheObjectUntil500MsAfterTheLastMessage)
{
    // Messages are fed to oscMessageReceived directly; updateReceiver is the step that releases
    // expired holds.
    controller.setReceiveEnabled (true);
    controller.updateReceiver();

    juce::OSCMessage position { juce::OSCAddressPattern ("/adm/obj/2/azim"), 40.0f };
    controller.oscMessageReceived (position);
    // Object 2's message holds zero-based index 1 only.
    EXPECT_TRUE (controller.isHeld (1));
    EXPECT_FALSE (controller.isHeld (0));

    clockMs += 300.0;
    controller.oscMessageReceived (position); // renews the stamp
    // The stamp is at 1300 ms and the check at 1800 ms: 500 ms have passed, not more, so the
    // object is still held; at 1801 ms it is released.
    clockMs += 500.0;
    controller.updateReceiver();
    EXPECT_TRUE (controller.isHeld (1)); // exactly 500 ms: not yet "more than"
    clockMs += 1.0;
    controller.updateReceiver();
    EXPECT_FALSE (controller.isHeld (1));

    // With the trajectory running the parameters move but the trajectory is not paused.
    trajectoryActive[1] = true;
    controller.oscMessageReceived (juce::OSCMessage { juce::OSCAddressPattern ("/adm/obj/2/aed"), 10.0f, 5.0f, 0.2f });
    EXPECT_NEAR (get ("object2_azimuth"), 10.0f, 1e-4f);
    EXPECT_FALSE (controller.isHeld (1));

    // Parameter messages never hold.
    controller.oscMessageReceived (juce::OSCMessage { juce::OSCAddressPattern ("/crv/obj/3/pitch"), 2.0f });
    EXPECT_FALSE (controller.isHeld (2));

    // Switching receiving off releases every object at the next tick.
    controller.oscMessageReceived (juce::OSCMessage { juce::OSCAddressPattern ("/adm/obj/4/dist"), 0.9f });
    controller.oscMessageReceived (juce::OSCMessage { juce::OSCAddressPattern ("/adm/obj/5/elev"), 9.0f });
    // An assert, since the release checks below show nothing unless both objects were held.
    ASSERT_TRUE (controller.isHeld (3) && controller.isHeld (4));
    controller.setReceiveEnabled (false);
    controller.updateReceiver();
    EXPECT_FALSE (controller.isHeld (3));
    EXPECT_FALSE (controller.isHeld (4));
    // Indices -1 and 12 lie outside the objects and report not held.
    EXPECT_FALSE (controller.isHeld (-1));
    EXPECT_FALSE (controller.isHeld (12));
}

TEST_F (OscControllerTest, ConnectionFollowsTheSwitchAtTheTimerTick)
{
    const int port = osctest::freeUdpPort();
    ASSERT_TRUE (controller.setReceivePort (port));
    controller.setReceiveEnabled (true);
    EXPECT_FALSE (controller.isReceiverConnected()); // not before the tick
    controller.updateReceiver();
    EXPECT_TRUE (controller.isReceiverConnected());
    // isPortTaken shows the socket bind itself, not only the controller's flag.
    EXPECT_TRUE (osctest::isPortTaken (port));

    controller.setReceiveEnabled (false);
    controller.updateReceiver();
    EXPECT_FALSE (controller.isReceiverConnected());
    EXPECT_FALSE (osctest::isPortTaken (port));

    // Messages sent while off are not applied.
    ASSERT_TRUE (osctest::oscsend (port, { "/adm/obj/1/azim", "f", "77" }));
    // Give the message loop 100 ms to deliver anything that might still arrive.
    osctest::pumpMessages (100);
    EXPECT_NE (get ("object1_azimuth"), 77.0f);
}

TEST_F (OscControllerTest, PortInUseFailsCleanlyAndIsRetriedOnlyOnAPortChange)
{
    const int port = startReceiving();

    ParameterTreeProcessor otherProcessor;
    // A second controller with empty hooks tries the port the first one already holds.
    OscController other { otherProcessor.tree, {} };
    ASSERT_TRUE (other.setReceivePort (port));
    other.setReceiveEnabled (true);
    other.updateReceiver();
    EXPECT_FALSE (other.isReceiverConnected());

    // The first controller still gets the messages.
    flush (port);

    // Freeing the port does not make the failed one retry on its own.
    controller.setReceiveEnabled (false);
    controller.updateReceiver();
    other.updateReceiver();
    EXPECT_FALSE (other.isReceiverConnected());

    // A port change does.
    const int freshPort = osctest::freeUdpPort();
    ASSERT_TRUE (other.setReceivePort (freshPort));
    // setReceivePort binds at once, without waiting for updateReceiver.
    EXPECT_TRUE (other.isReceiverConnected());
    ASSERT_TRUE (osctest::oscsend (freshPort, { "/adm/obj/1/azim", "f", "-60" }));
    // pumpUntil succeeding shows the rebound receiver delivering on the fresh port.
    EXPECT_TRUE (osctest::pumpUntil ([&] { return otherProcessor.get ("object1_azimuth") == -60.0f; }));

    // So does switching off and on.
    controller.setReceiveEnabled (true);
    // Its old port is free again, since the other controller never retried it.
    controller.updateReceiver();
    EXPECT_TRUE (controller.isReceiverConnected());
}

TEST_F (OscControllerTest, PortChangeWhileConnectedMovesTheReceiver)
{
    const int oldPort = startReceiving();
    const int newPort = osctest::freeUdpPort();
    dirtyCount = 0;
    // Moving the port while connected rebinds at once, frees the old port and marks the host
    // display dirty once.
    ASSERT_TRUE (controller.setReceivePort (newPort));
    EXPECT_EQ (dirtyCount, 1);
    EXPECT_TRUE (controller.isReceiverConnected());
    EXPECT_FALSE (osctest::isPortTaken (oldPort));
    flush (newPort);
}

TEST_F (OscControllerTest, SettingsRefuseInvalidValues)
{
    dirtyCount = 0;
    // The values 0, 1023, 65536 and -4002 are refused for both ports and leave the defaults 4002
    // and 4003.
    for (int port : { 0, 1023, 65536, -4002 })
    {
        EXPECT_FALSE (controller.setReceivePort (port));
        EXPECT_FALSE (controller.setSendPort (port));
    }
    EXPECT_EQ (controller.getReceivePort(), 4002);
    EXPECT_EQ (controller.getSendPort(), 4003);

    // These are refused: an empty string, a host name, three octets, a leading zero, an octet over
    // 255 and an empty octet.
    for (const char* ip : { "", "localhost", "1.2.3", "01.2.3.4", "1.2.3.256", "1..2.3" })
        EXPECT_FALSE (controller.setOscSendIP (ip)) << ip;
    EXPECT_EQ (controller.getSendIP(), "127.0.0.1");
    EXPECT_EQ (dirtyCount, 0);

    EXPECT_TRUE (controller.setOscSendIP ("127.0.0.1")); // same address: nothing to tell the host
    EXPECT_EQ (dirtyCount, 0);
    EXPECT_TRUE (controller.setOscSendIP ("127.0.0.2"));
    EXPECT_EQ (controller.getSendIP(), "127.0.0.2");
    EXPECT_EQ (dirtyCount, 1);

    EXPECT_TRUE (controller.setSendPort (9000));
    EXPECT_TRUE (controller.setReceivePort (9001));
    EXPECT_EQ (controller.getSendPort(), 9000);
    EXPECT_EQ (controller.getReceivePort(), 9001);
    EXPECT_FALSE (controller.isSenderConnected()); // sending is off: nothing connects
}

TEST_F (OscControllerTest, GarbageDatagramsChangeNothing)
{
    const int port = startReceiving();
    placeObjects (processor);
    const auto before = snapshot();

    juce::DatagramSocket socket (false);
    // A fixed seed, so every run sends the same bytes.
    juce::Random random (1234);
    auto sendBytes = [&] (const void* data, int size) { socket.write ("127.0.0.1", port, data, size); };

    // Crafted near-misses: truncated arguments, lying bundle sizes, bad type tags, no slash.
    using namespace std::string_literals;
    const std::string crafted[] = {
        "/adm/obj/1/aed\0\0,fff\0\0\0\0"s,                    // three floats promised, none present
        "/adm/obj/1/azim\0,f\0\0\x42"s,                       // one byte of a float
        "/adm/obj/1/azim\0fff\0\0\0\0\0\0\0\0\0"s,            // type tag without comma
        "/adm/obj/1/azim\0,Q\0\0\0\0\0\0"s,                   // unsupported type
        "adm/obj/1/azim\0\0,f\0\0\x42\xb4\0\0"s,              // no leading slash
        "/adm/obj/1/azim"s,                                   // no terminator
        "#bundle\0\0\0\0\0\0\0\0\1\x7f\xff\xff\xff\0\0\0\0"s, // element size beyond the packet
        "#bundle\0\0\0\0\0\0\0\0\1\xff\xff\xff\xf0\0\0\0\0"s, // negative element size
        "/\0\0\0"s,
        "/adm/obj/1/azim\0,s\0\0abc"s, // unterminated string argument
    };
    for (const auto& bytes : crafted)
        sendBytes (bytes.data(), (int) bytes.size());

    // Random bytes of every size up to an oversized 65000-byte datagram.
    std::vector<char> bytes (65000);
    for (int n = 0; n < 300; ++n)
    {
        // The first datagram is 65000 bytes; after that, sizes stay below 16 for the first hundred
        // and below 2048 for the rest.
        const int size = n == 0 ? 65000 : random.nextInt (n < 100 ? 16 : 2048);
        for (int k = 0; k < size; ++k)
            bytes[(size_t) k] = (char) random.nextInt (256);
        if (n % 3 == 0 && size >= 12)
            std::memcpy (bytes.data(), "/adm/obj/1/", 11); // plausible address, broken tail
        sendBytes (bytes.data(), size);
        // Pump the message loop every 50 sends so the receiver handles datagrams along the way.
        if (n % 50 == 0)
            osctest::pumpMessages (5);
    }

    flush (port);
    const auto after = snapshot();
    const auto& parameters = processor.getParameters();
    // Compared exactly on normalized values, apart from the wobbleAmount marker.
    for (int k = 0; k < parameters.size(); ++k)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameters[k])->getParameterID();
        if (id != ParamIDs::wobbleAmount)
        {
            EXPECT_EQ (after[(size_t) k], before[(size_t) k]) << id;
        }
    }
    // No garbage may hold an object or drop the connection.
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        EXPECT_FALSE (controller.isHeld (i));
    EXPECT_TRUE (controller.isReceiverConnected());
}

TEST_F (OscControllerTest, DirectCallsIgnoreBadInput)
{
    const auto before = snapshot();
    // An unknown ID, a NaN value, object indices 12 and -1 and an infinite azimuth all change
    // nothing and hold nothing.
    controller.handleOSCParam ("noSuchParameter", 1.0f);
    controller.handleOSCParam (ParamIDs::feedback, std::numeric_limits<float>::quiet_NaN());
    controller.handleOSCPosition (12, 10.0f, 10.0f, 0.5f);
    controller.handleOSCPosition (-1, 10.0f, 10.0f, 0.5f);
    controller.handleOSCPosition (0, std::numeric_limits<float>::infinity(), 0.0f, 0.5f);
    EXPECT_EQ (snapshot(), before);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        EXPECT_FALSE (controller.isHeld (i));
}
