#include "osc/OscMessageParser.h"

#include "spatial/ListenerRotation.h"
#include "vocabulary/ParameterIds.h"

#include <cmath>
#include <utility>

namespace OscMessageParser
{
namespace
{
constexpr float degreesPerRadian = 57.295776f;

enum class Arguments
{
    floats, // each required argument must be float32
    number  // one argument: float32, int32 converted, anything else read as 0
};

struct ObjectParameterKey
{
    const char* subAddress;
    const char* parameterName;
    Arguments arguments;
};

const ObjectParameterKey objectParameterKeys[] = {
    { "/enabled", ParamIDs::enabled, Arguments::number },
    { "/doppler", ParamIDs::dopplerAmount, Arguments::floats },
    { "/pitch", ParamIDs::pitchShift, Arguments::floats },
    { "/trajectory", ParamIDs::trajectoryShape, Arguments::number },
    { "/speed", ParamIDs::trajectorySpeed, Arguments::floats },
    { "/direction", ParamIDs::trajectoryDirection, Arguments::number },
    { "/input", ParamIDs::inputChannel, Arguments::number },
};

struct GlobalKey
{
    const char* key;
    const char* parameterId;
};

const GlobalKey globalKeys[] = {
    { "/delaytime", ParamIDs::delayTime },
    { "/temposync", ParamIDs::tempoSync },
    { "/notedivision", ParamIDs::noteDivision },
    { "/syncmode", ParamIDs::syncMode },
    { "/feedback", ParamIDs::feedback },
    { "/filterlp", ParamIDs::filterLP },
    { "/filterhp", ParamIDs::filterHP },
    { "/filterlpq", ParamIDs::filterLPQ },
    { "/filterhpq", ParamIDs::filterHPQ },
    { "/filterenabled", ParamIDs::filterEnabled },
    { "/drywet", ParamIDs::dryWet },
    { "/inputgain", ParamIDs::inputGain },
    { "/outputgain", ParamIDs::outputGain },
    { "/air", ParamIDs::airAbsorption },
    { "/wobble", ParamIDs::wobbleEnabled },
    { "/wobbleamount", ParamIDs::wobbleAmount },
    { "/wobblemorph", ParamIDs::wobbleMorph },
    { "/tapazimuth", ParamIDs::globalTapAzimuth },
    { "/tapelevation", ParamIDs::globalTapElevation },
    { "/tapdistance", ParamIDs::globalTapDistance },
    { "/tappitch", ParamIDs::globalTapPitch },
    { "/tapdoppler", ParamIDs::globalTapDoppler },
    { "/tapspeed", ParamIDs::globalTapSpeed },
};

// The first `count` arguments, all float32 and finite.
template <size_t size>
bool readFloats (const juce::OSCMessage& message, int count, std::array<float, size>& out)
{
    if (message.size() < count)
        return false;

    for (int i = 0; i < count; ++i)
    {
        const auto& argument = message[i];
        if (! argument.isFloat32() || ! std::isfinite (argument.getFloat32()))
            return false;
        out[(size_t) i] = argument.getFloat32();
    }
    return true;
}

bool readNumber (const juce::OSCMessage& message, float& out)
{
    if (message.size() < 1)
        return false;

    const auto& argument = message[0];
    if (argument.isFloat32())
        out = argument.getFloat32();
    else if (argument.isInt32())
        out = (float) argument.getInt32();
    else
        out = 0.0f;

    return std::isfinite (out);
}

bool readArguments (const juce::OSCMessage& message, Arguments arguments, std::array<float, 3>& out)
{
    return arguments == Arguments::floats ? readFloats (message, 1, out) : readNumber (message, out[0]);
}

// Leading decimal digits of `text` from `start`, saturated so that long digit runs stay
// out of range instead of overflowing.
int readObjectNumber (const juce::String& text, int start, int end)
{
    int n = 0;
    for (int i = start; i < end && juce::CharacterFunctions::isDigit (text[i]); ++i)
        n = juce::jmin (n * 10 + (text[i] - '0'), 1000);
    return n;
}

OscCommand parseObject (const juce::OSCMessage& message, const juce::String& address, int prefixLength)
{
    OscCommand command;
    const int slash = address.indexOfChar (prefixLength, '/');
    if (slash < 0)
        return command;

    const int n = readObjectNumber (address, prefixLength, slash);
    if (n < 1 || n > ParamIDs::numObjects)
        return command;

    const int object = n - 1;
    const auto sub = address.substring (slash);

    struct PositionKey
    {
        const char* subAddress;
        OscCommand::Kind kind;
        int count;
        int axis;
    };
    static const PositionKey positionKeys[] = {
        { "/azim", OscCommand::Kind::azimuth, 1, 0 },    { "/elev", OscCommand::Kind::elevation, 1, 0 },
        { "/dist", OscCommand::Kind::distance, 1, 0 },   { "/aed", OscCommand::Kind::aed, 3, 0 },
        { "/xyz", OscCommand::Kind::xyz, 3, 0 },         { "/x", OscCommand::Kind::cartesianAxis, 1, 0 },
        { "/y", OscCommand::Kind::cartesianAxis, 1, 1 }, { "/z", OscCommand::Kind::cartesianAxis, 1, 2 },
    };

    for (const auto& key : positionKeys)
    {
        if (sub != key.subAddress)
            continue;
        if (! readFloats (message, key.count, command.values))
            return command;
        command.kind = key.kind;
        command.objectIndex = object;
        command.axis = key.axis;
        return command;
    }

    for (const auto& key : objectParameterKeys)
    {
        if (sub != key.subAddress)
            continue;
        if (! readArguments (message, key.arguments, command.values))
            return command;
        command.kind = OscCommand::Kind::parameter;
        command.objectIndex = object;
        command.parameterId = ParamIDs::objectParam (object, key.parameterName);
        return command;
    }
    return command;
}

// The listener's head: one axis at a time in degrees, all three (/ypr), or a rotation
// quaternion w, x, y, z on the axes x front, y left, z up (/quat).
OscCommand parseListener (const juce::OSCMessage& message, const juce::String& key)
{
    OscCommand command;
    static const std::pair<const char*, const char*> axes[] = { { "/yaw", ParamIDs::listenerYaw },
                                                                { "/pitch", ParamIDs::listenerPitch },
                                                                { "/roll", ParamIDs::listenerRoll } };
    for (const auto& [axisKey, parameterId] : axes)
        if (key == axisKey && readNumber (message, command.values[0]))
        {
            command.kind = OscCommand::Kind::parameter;
            command.parameterId = parameterId;
            return command;
        }

    if (key == "/ypr" && readFloats (message, 3, command.values))
        command.kind = OscCommand::Kind::listener;

    std::array<float, 4> q {};
    ListenerRotation::Angles angles;
    if (key == "/quat" && readFloats (message, 4, q) &&
        ListenerRotation::anglesFromQuaternion (q[0], q[1], q[2], q[3], angles))
    {
        command.kind = OscCommand::Kind::listener;
        command.values = { angles.yaw * degreesPerRadian, angles.pitch * degreesPerRadian,
                           angles.roll * degreesPerRadian };
    }
    return command;
}

OscCommand parseGlobal (const juce::OSCMessage& message, const juce::String& key)
{
    OscCommand command;
    for (const auto& entry : globalKeys)
    {
        if (key != entry.key)
            continue;
        if (! readNumber (message, command.values[0]))
            return command;
        command.kind = OscCommand::Kind::parameter;
        command.parameterId = entry.parameterId;
        return command;
    }
    return command;
}
} // namespace

OscCommand parse (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    static const juce::String admObject ("/adm/obj/"), crvObject ("/crv/obj/"), crvGlobal ("/crv/global/"),
        crvListener ("/crv/listener/");

    if (address.startsWith (admObject))
        return parseObject (message, address, admObject.length());
    if (address.startsWith (crvObject))
        return parseObject (message, address, crvObject.length());
    if (address.startsWith (crvGlobal))
        return parseGlobal (message, address.substring (crvGlobal.length() - 1));
    if (address.startsWith (crvListener))
        return parseListener (message, address.substring (crvListener.length() - 1));
    return {};
}

OscPosition cartesianToSpherical (float x, float y, float z) noexcept
{
    OscPosition p;
    p.azimuth = std::atan2 (-x, y) * degreesPerRadian;
    p.elevation = std::atan2 (z, std::sqrt (x * x + y * y)) * degreesPerRadian;
    p.distance = std::min (std::sqrt (x * x + y * y + z * z), 1.0f);
    return p;
}
} // namespace OscMessageParser
