/*
 * Tests that OscMessageParser::parse turns a juce::OSCMessage into an OscCommand, that
 * cartesianToSpherical converts positions, and that OscValidation checks ports and IPv4 addresses.
 * Each parse case names a message and the command expected from it. The cases cover the object
 * spaces under /adm and /crv, /crv/global and /crv/listener, with argument types, counts and
 * non-finite values. Every case runs through the same loop, which compares the command's fields
 * only when the kind is not ignore. The conversion and validation tests use value tables with
 * tolerances or pass and fail lists.
 */
#include "osc/OscMessageParser.h"
#include "osc/OscValidation.h"
#include "vocabulary/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Kind = OscCommand::Kind;

// These feed the cases where a NaN or infinite argument must give Kind::ignore: positions, aed,
// xyz, object parameters, globals, listener ypr and quaternions.
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

// Adds the arguments in list order, so argument k of the message is entry k of the list. An empty
// list gives a message with no arguments, which the "without argument" cases rely on.
juce::OSCMessage message (const char* address, std::initializer_list<juce::OSCArgument> arguments)
{
    juce::OSCMessage m { juce::OSCAddressPattern (address) };
    for (const auto& a : arguments)
        m.addArgument (a);
    return m;
}

// One table row: a message and the command expected from it. When kind is Kind::ignore the loop
// reads only name, message and kind.
struct ParseCase
{
    const char* name;
    juce::OSCMessage message;
    Kind kind;
    // Zero-based, one less than the object number in the address: "/adm/obj/3/azim" expects 2.
    // Global and listener commands expect -1.
    int objectIndex;
    // Compared as a juce::String, so `none` stands for an empty id. Position and whole-orientation
    // kinds use it.
    const char* parameterId;
    // Aggregate initialisation zero-fills the unlisted entries, so { 45 } expects 45, 0, 0. The
    // loop compares all three entries, so a command must leave unused slots at zero.
    std::array<float, 3> values;
    // The cases put y at 1 and z at 2. Only Kind::cartesianAxis rows have this checked.
    int axis;
};

const char* none = "";
} // namespace

// Objects 1 to 12 are accepted; 0, 13, a 20-digit number and a wildcard are ignored. "4b" still
// reads as object 4, so only the leading digits count. Position arguments must be Float32, and
// extra arguments after the needed ones are allowed. Object, global and listener parameters take
// either an int or a float, but not a string, blob or colour. "outputformat" is ignored on input.
TEST (OscMessageParser, DecodesAddressesAndArguments)
{
    using A = juce::OSCArgument;
    // Listener yaw and roll are wrapped into the range above -180 up to 180: 270 gives -90, -190
    // gives 170, 180 stays, and 3630 gives 30 after ten turns. Pitch is not wrapped, so 100 and
    // 120 come through unchanged. Quaternions scaled by 1e25 or 1e-9 give the same angles as unit
    // ones, while a zero-length quaternion is ignored. Negating the last component turns yaw 90
    // into -90.
    const ParseCase cases[] = {
        { "float azimuth", message ("/adm/obj/3/azim", { A (45.0f) }), Kind::azimuth, 2, none, { 45 }, 0 },
        { "int azimuth is not a Float", message ("/adm/obj/3/azim", { A (45) }), Kind::ignore, -1, none, {}, 0 },
        { "extra arguments are fine",
          message ("/crv/obj/1/elev", { A (10.0f), A (3) }),
          Kind::elevation,
          0,
          none,
          { 10 },
          0 },
        { "dist", message ("/adm/obj/12/dist", { A (0.3f) }), Kind::distance, 11, none, { 0.3f }, 0 },
        { "aed", message ("/adm/obj/2/aed", { A (1.0f), A (2.0f), A (0.5f) }), Kind::aed, 1, none, { 1, 2, 0.5f }, 0 },
        { "aed with two floats", message ("/adm/obj/2/aed", { A (1.0f), A (2.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "aed with an int", message ("/adm/obj/2/aed", { A (1.0f), A (2), A (0.5f) }), Kind::ignore, -1, none, {}, 0 },
        { "object 13", message ("/adm/obj/13/aed", { A (1.0f), A (2.0f), A (0.5f) }), Kind::ignore, -1, none, {}, 0 },
        { "object 0", message ("/adm/obj/0/azim", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "object not a number", message ("/adm/obj/a/azim", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "leading digits", message ("/adm/obj/4b/azim", { A (1.0f) }), Kind::azimuth, 3, none, { 1 }, 0 },
        { "huge object number",
          message ("/adm/obj/99999999999999999999/azim", { A (1.0f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "no sub-address", message ("/adm/obj/3", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "unknown sub-address", message ("/adm/obj/3/gain", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "xyz", message ("/adm/obj/1/xyz", { A (1.0f), A (0.0f), A (0.0f) }), Kind::xyz, 0, none, { 1, 0, 0 }, 0 },
        { "y axis", message ("/adm/obj/5/y", { A (0.25f) }), Kind::cartesianAxis, 4, none, { 0.25f }, 1 },
        { "z axis", message ("/crv/obj/5/z", { A (-0.5f) }), Kind::cartesianAxis, 4, none, { -0.5f }, 2 },
        { "pitch under adm",
          message ("/adm/obj/1/pitch", { A (5.0f) }),
          Kind::parameter,
          0,
          "object1_pitchShift",
          { 5 },
          0 },
        { "pitch as int", message ("/crv/obj/1/pitch", { A (5) }), Kind::ignore, -1, none, {}, 0 },
        { "trajectory as int",
          message ("/crv/obj/2/trajectory", { A (3) }),
          Kind::parameter,
          1,
          "object2_trajectoryShape",
          { 3 },
          0 },
        { "enabled as float",
          message ("/crv/obj/7/enabled", { A (1.0f) }),
          Kind::parameter,
          6,
          "object7_enabled",
          { 1 },
          0 },
        { "direction as a string",
          message ("/crv/obj/7/direction", { A (juce::String ("x")) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "enabled as a colour",
          message ("/crv/obj/7/enabled", { A (juce::OSCColour::fromInt32 (1)) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "input without argument", message ("/crv/obj/7/input", {}), Kind::ignore, -1, none, {}, 0 },
        { "doppler",
          message ("/crv/obj/9/doppler", { A (0.5f) }),
          Kind::parameter,
          8,
          "object9_dopplerAmount",
          { 0.5f },
          0 },
        { "speed",
          message ("/crv/obj/10/speed", { A (2.0f) }),
          Kind::parameter,
          9,
          "object10_trajectorySpeed",
          { 2 },
          0 },
        { "global float",
          message ("/crv/global/delaytime", { A (750.0f) }),
          Kind::parameter,
          -1,
          "delayTime",
          { 750 },
          0 },
        { "global int", message ("/crv/global/syncmode", { A (2) }), Kind::parameter, -1, "syncMode", { 2 }, 0 },
        { "global without argument", message ("/crv/global/feedback", {}), Kind::ignore, -1, none, {}, 0 },
        { "global as a string",
          message ("/crv/global/drywet", { A (juce::String ("0.7")) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "global as a blob",
          message ("/crv/global/feedback", { A (juce::MemoryBlock (4, true)) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "global tap",
          message ("/crv/global/tapazimuth", { A (30.0f) }),
          Kind::parameter,
          -1,
          "globalTapAzimuth",
          { 30 },
          0 },
        { "last global tap",
          message ("/crv/global/tapspeed", { A (1) }),
          Kind::parameter,
          -1,
          "globalTapSpeed",
          { 1 },
          0 },
        { "output format is send-only",
          message ("/crv/global/outputformat", { A (3) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "unknown global", message ("/crv/global/volume", { A (3) }), Kind::ignore, -1, none, {}, 0 },
        { "upper case", message ("/ADM/obj/1/azim", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "wildcard object", message ("/adm/obj/*/azim", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "other space", message ("/foo", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
        { "NaN position", message ("/adm/obj/1/azim", { A (nanValue) }), Kind::ignore, -1, none, {}, 0 },
        { "infinite aed",
          message ("/adm/obj/1/aed", { A (1.0f), A (infValue), A (0.5f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "infinite xyz",
          message ("/adm/obj/1/xyz", { A (0.0f), A (0.0f), A (-infValue) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "NaN object parameter", message ("/crv/obj/1/speed", { A (nanValue) }), Kind::ignore, -1, none, {}, 0 },
        { "NaN Number", message ("/crv/obj/1/enabled", { A (nanValue) }), Kind::ignore, -1, none, {}, 0 },
        { "infinite global", message ("/crv/global/drywet", { A (infValue) }), Kind::ignore, -1, none, {}, 0 },
        { "listener yaw", message ("/crv/listener/yaw", { A (30.0f) }), Kind::parameter, -1, "listenerYaw", { 30 }, 0 },
        { "listener roll as int",
          message ("/crv/listener/roll", { A (-10) }),
          Kind::parameter,
          -1,
          "listenerRoll",
          { -10 },
          0 },
        { "listener yaw as a string",
          message ("/crv/listener/yaw", { A (juce::String ("30")) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "listener roll as a blob",
          message ("/crv/listener/roll", { A (juce::MemoryBlock (4, true)) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        // A tracker counting 0..360 degrees: yaw and roll wrap, pitch is left to its limit.
        { "listener yaw of 270",
          message ("/crv/listener/yaw", { A (270.0f) }),
          Kind::parameter,
          -1,
          "listenerYaw",
          { -90 },
          0 },
        { "listener yaw of 360 as int",
          message ("/crv/listener/yaw", { A (360) }),
          Kind::parameter,
          -1,
          "listenerYaw",
          { 0 },
          0 },
        { "listener yaw of -190",
          message ("/crv/listener/yaw", { A (-190.0f) }),
          Kind::parameter,
          -1,
          "listenerYaw",
          { 170 },
          0 },
        { "listener yaw of 180 stays",
          message ("/crv/listener/yaw", { A (180.0f) }),
          Kind::parameter,
          -1,
          "listenerYaw",
          { 180 },
          0 },
        { "listener yaw of ten turns and 30",
          message ("/crv/listener/yaw", { A (3630.0f) }),
          Kind::parameter,
          -1,
          "listenerYaw",
          { 30 },
          0 },
        { "listener roll of 350",
          message ("/crv/listener/roll", { A (350.0f) }),
          Kind::parameter,
          -1,
          "listenerRoll",
          { -10 },
          0 },
        { "listener pitch of 100 is not wrapped",
          message ("/crv/listener/pitch", { A (100.0f) }),
          Kind::parameter,
          -1,
          "listenerPitch",
          { 100 },
          0 },
        { "listener ypr of 0..360 degrees",
          message ("/crv/listener/ypr", { A (270.0f), A (120.0f), A (200.0f) }),
          Kind::listener,
          -1,
          none,
          { -90, 120, -160 },
          0 },
        { "listener ypr",
          message ("/crv/listener/ypr", { A (45.0f), A (10.0f), A (-5.0f) }),
          Kind::listener,
          -1,
          none,
          { 45, 10, -5 },
          0 },
        { "listener ypr with an int",
          message ("/crv/listener/ypr", { A (45.0f), A (10), A (-5.0f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "listener ypr with a NaN",
          message ("/crv/listener/ypr", { A (45.0f), A (nanValue), A (-5.0f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        // A quarter turn about the up axis: the head turned 90 degrees to the left.
        { "listener quaternion",
          message ("/crv/listener/quat", { A (0.70710677f), A (0.0f), A (0.0f), A (0.70710677f) }),
          Kind::listener,
          -1,
          none,
          { 90, 0, 0 },
          0 },
        { "listener quaternion of length 1e25",
          message ("/crv/listener/quat", { A (0.70710677e25f), A (0.0f), A (0.0f), A (0.70710677e25f) }),
          Kind::listener,
          -1,
          none,
          { 90, 0, 0 },
          0 },
        { "listener quaternion of length 1e-9",
          message ("/crv/listener/quat", { A (0.70710677e-9f), A (0.0f), A (0.0f), A (-0.70710677e-9f) }),
          Kind::listener,
          -1,
          none,
          { -90, 0, 0 },
          0 },
        { "listener quaternion of no length",
          message ("/crv/listener/quat", { A (0.0f), A (0.0f), A (0.0f), A (0.0f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "listener quaternion with three floats",
          message ("/crv/listener/quat", { A (1.0f), A (0.0f), A (0.0f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "listener quaternion with an infinity",
          message ("/crv/listener/quat", { A (1.0f), A (infValue), A (0.0f), A (0.0f) }),
          Kind::ignore,
          -1,
          none,
          {},
          0 },
        { "unknown listener axis", message ("/crv/listener/heading", { A (1.0f) }), Kind::ignore, -1, none, {}, 0 },
    };

    // SCOPED_TRACE adds the case name to any failure inside the loop body, because the table has
    // no line of its own per case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto command = OscMessageParser::parse (c.message);
        EXPECT_EQ (command.kind, c.kind);
        // An ignored command's index, id and values are not compared, so a case expecting ignore
        // constrains only the kind.
        if (c.kind == Kind::ignore)
            continue;
        EXPECT_EQ (command.objectIndex, c.objectIndex);
        // A null-free comparison: `none` becomes an empty juce::String, so a non-empty id on a
        // position command fails here.
        EXPECT_EQ (command.parameterId, juce::String (c.parameterId));
        // Other kinds may leave axis with any value; the table's 0 for them is never read.
        if (c.kind == Kind::cartesianAxis)
        {
            EXPECT_EQ (command.axis, c.axis);
        }
        // EXPECT_FLOAT_EQ allows only a few units in the last place. Wrapped angles such as 3630
        // to 30 must therefore come out almost exactly, and the zero-filled tail entries must be
        // exactly zero.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ (command.values[k], c.values[k]);
    }
}

// The expected values fit azimuth = atan2(-x, y) in degrees: x = 1 gives atan2(-1, 0) = -90, and x
// = 0.3, y = 0.3 gives -45. With x = -0.001 and y = -0.5 this is about 180 - 0.115 = 179.885.
// Elevation is 90 straight up the z axis. Distance is the vector length capped at 1, so (0, 2, 0)
// gives 1 and (0.3, 0.3, 0) gives sqrt(0.18), about 0.424.
TEST (OscMessageParser, CartesianToSpherical)
{
    struct Case
    {
        float x, y, z, azimuth, elevation, distance;
    };
    // The 1e30 case makes every squared component overflow to infinity. The result must still have
    // finite angles and a distance held at its cap of 1.
    const Case cases[] = {
        { 1, 0, 0, -90, 0, 1 },         // right
        { -1, 0, 0, 90, 0, 1 },         // left
        { 0, 2, 0, 0, 0, 1 },           // ahead, distance limited
        { 0, -0.5f, 0, -180, 0, 0.5f }, // behind: atan2 of -0 gives the -180 side
        { -0.001f, -0.5f, 0, 179.885f, 0, 0.5f },
        { 0, 0, 0.5f, 0, 90, 0.5f }, // above
        { 0.3f, 0.3f, 0, -45, 0, std::sqrt (0.18f) },
        { 0, 0, 0, 0, 0, 0 },
        { 1e30f, 1e30f, 1e30f, -45, 0, 1 }, // squares overflow; still finite angles, distance 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + ", " + juce::String (c.z));
        const auto p = OscMessageParser::cartesianToSpherical (c.x, c.y, c.z);
        // Angles may differ by a thousandth of a degree, but distance only by 1e-5, because it
        // stays within 0 to 1.
        EXPECT_NEAR (p.azimuth, c.azimuth, 1e-3f);
        EXPECT_NEAR (p.elevation, c.elevation, 1e-3f);
        EXPECT_NEAR (p.distance, c.distance, 1e-5f);
    }
}

// The accepted range from these boundaries is 1024 to 65535 inclusive. 1023 and 65536 are the
// nearest rejected values, and negatives, zero and well-known low ports are refused.
TEST (OscValidation, Ports)
{
    for (int port : { 1024, 4002, 4003, 65535 })
        EXPECT_TRUE (OscValidation::isValidPort (port)) << port;
    for (int port : { -1, 0, 80, 1023, 65536, 100000 })
        EXPECT_FALSE (OscValidation::isValidPort (port)) << port;
}

// Accepted text is exactly four dot-separated decimal parts from 0 to 255, including all-zero and
// all-255 addresses. Rejected are wrong part counts, empty parts, values over 255, leading zeros
// such as "01" or "00", signs, letters, surrounding spaces, commas, host names and IPv6 text.
TEST (OscValidation, IPv4Addresses)
{
    for (const char* ip : { "127.0.0.1", "0.0.0.0", "255.255.255.255", "192.168.1.20", "10.0.100.9" })
        EXPECT_TRUE (OscValidation::isValidIPv4 (ip)) << ip;
    for (const char* ip :
         { "", "localhost", "1.2.3", "1.2.3.4.5", "1..2.3", ".1.2.3", "1.2.3.", "256.1.1.1", "01.2.3.4", "1.2.3.00",
           "1.2.3.1000", "1.2.3.-1", "1.2.3.+1", "1.2.3.a", " 1.2.3.4", "1.2.3.4 ", "1,2,3,4", "::1" })
        EXPECT_FALSE (OscValidation::isValidIPv4 (ip)) << ip;
}
