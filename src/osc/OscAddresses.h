#pragma once

#include "osc/OscCommand.h"
#include "vocabulary/ParameterIds.h"

#include <juce_core/juce_core.h>

#include <iterator>

// The plug-in's OSC address space, one table for the receiver (OscMessageParser) and the
// sender (OscBroadcaster), so that every address the plug-in sends it also understands. OSC
// peers rely on these spellings; they never change.
//   "/adm/obj/<n>/<position>" and "/crv/obj/<n>/<position or key>" (n = 1..12),
//   "/crv/global/<key>", "/crv/listener/<key>".
namespace OscAddresses
{
inline constexpr const char* admObjectPrefix = "/adm/obj/";
inline constexpr const char* objectPrefix = "/crv/obj/";
inline constexpr const char* globalPrefix = "/crv/global/";
inline constexpr const char* listenerPrefix = "/crv/listener/";

// How a received message's arguments are read.
enum class Arguments
{
    floats, // each required argument must be float32
    number  // one argument: float32 or int32 (converted); any other type ignores the message
};

// Object positions, received under either object prefix. The broadcaster sends "aed".
struct PositionKey
{
    const char* key;
    OscCommand::Kind kind;
    int count; // float32 arguments
    int axis;  // cartesianAxis only: 0 x, 1 y, 2 z
};

inline constexpr PositionKey positionKeys[] = {
    { "azim", OscCommand::Kind::azimuth, 1, 0 },    { "elev", OscCommand::Kind::elevation, 1, 0 },
    { "dist", OscCommand::Kind::distance, 1, 0 },   { "aed", OscCommand::Kind::aed, 3, 0 },
    { "xyz", OscCommand::Kind::xyz, 3, 0 },         { "x", OscCommand::Kind::cartesianAxis, 1, 0 },
    { "y", OscCommand::Kind::cartesianAxis, 1, 1 }, { "z", OscCommand::Kind::cartesianAxis, 1, 2 },
};

inline constexpr const char* sentPositionKey = "aed";

// Per-object parameters, in the order a broadcast sends them.
struct ObjectKey
{
    const char* key;
    const char* parameterName; // ParamIDs per-object name
    Arguments arguments;
};

inline constexpr ObjectKey objectKeys[] = {
    { "enabled", ParamIDs::enabled, Arguments::number },
    { "doppler", ParamIDs::dopplerAmount, Arguments::floats },
    { "pitch", ParamIDs::pitchShift, Arguments::floats },
    { "input", ParamIDs::inputChannel, Arguments::number },
    { "trajectory", ParamIDs::trajectoryShape, Arguments::number },
    { "speed", ParamIDs::trajectorySpeed, Arguments::floats },
    { "direction", ParamIDs::trajectoryDirection, Arguments::number },
};

// Global keys, in the order a broadcast sends them. Received values are read as a number.
struct GlobalKey
{
    const char* key;
    const char* parameterId; // null for the output format: not a parameter, so only sent
    bool firstAlwaysSent;    // the first broadcast sends it whatever its value
};

inline constexpr GlobalKey globalKeys[] = {
    { "delaytime", ParamIDs::delayTime, false },
    { "temposync", ParamIDs::tempoSync, false },
    { "notedivision", ParamIDs::noteDivision, false },
    { "feedback", ParamIDs::feedback, false },
    { "filterlp", ParamIDs::filterLP, false },
    { "filterhp", ParamIDs::filterHP, false },
    { "filterlpq", ParamIDs::filterLPQ, false },
    { "filterhpq", ParamIDs::filterHPQ, false },
    { "filterenabled", ParamIDs::filterEnabled, false },
    { "drywet", ParamIDs::dryWet, false },
    { "inputgain", ParamIDs::inputGain, true },
    { "outputgain", ParamIDs::outputGain, true },
    { "air", ParamIDs::airAbsorption, false },
    { "wobble", ParamIDs::wobbleEnabled, false },
    { "wobbleamount", ParamIDs::wobbleAmount, false },
    { "wobblemorph", ParamIDs::wobbleMorph, false },
    { "syncmode", ParamIDs::syncMode, false },
    { "outputformat", nullptr, false },
    { "tapazimuth", ParamIDs::globalTapAzimuth, true },
    { "tapelevation", ParamIDs::globalTapElevation, true },
    { "tapdistance", ParamIDs::globalTapDistance, true },
    { "tappitch", ParamIDs::globalTapPitch, true },
    { "tapdoppler", ParamIDs::globalTapDoppler, true },
    { "tapspeed", ParamIDs::globalTapSpeed, true },
};

// Every global parameter has its key, and only the output format is not a parameter.
static_assert (std::size (globalKeys) == ParamIDs::numGlobalParameters + 1);
static_assert (std::size (objectKeys) == ParamIDs::numPerObjectParameters - 3); // position has its own keys

// The listener's head: one axis per address, each sent and received as a number in degrees;
// two more received forms carry the whole orientation, in the order of listenerIds.
struct ListenerKey
{
    const char* key;
    const char* parameterId;
    bool wrapped; // a full turn: received values wrap into -180..180 (pitch is limited instead)
};

inline constexpr ListenerKey listenerKeys[] = {
    { "yaw", ParamIDs::listenerYaw, true },
    { "pitch", ParamIDs::listenerPitch, false },
    { "roll", ParamIDs::listenerRoll, true },
};
static_assert (std::size (listenerKeys) == ParamIDs::numListenerParameters);

inline constexpr const char* listenerAnglesKey = "ypr";      // yaw, pitch, roll: three float32, degrees
inline constexpr const char* listenerQuaternionKey = "quat"; // w, x, y, z: four float32

// prefix + (objectIndex + 1) + "/" + key, for objectIndex 0..11.
inline juce::String objectAddress (const char* prefix, int objectIndex, const char* key)
{
    return prefix + juce::String (objectIndex + 1) + "/" + key;
}

inline juce::String globalAddress (const char* key)
{
    return juce::String (globalPrefix) + key;
}
inline juce::String listenerAddress (const char* key)
{
    return juce::String (listenerPrefix) + key;
}
} // namespace OscAddresses
