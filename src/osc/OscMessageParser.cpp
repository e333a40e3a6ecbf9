#include "osc/OscMessageParser.h"

#include "osc/OscAddresses.h"
#include "spatial/ListenerRotation.h"
#include "vocabulary/ParameterIds.h"

#include <cmath>
#include <utility>

namespace OscMessageParser
{
namespace
{
constexpr float degreesPerRadian = 57.295776f;

using OscAddresses::Arguments;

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

// The first argument as a finite number: float32, or int32 converted. Any other type (a
// string, a blob) is not a number, so the message changes nothing.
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
        return false;

    return std::isfinite (out);
}

// A finite angle in degrees wrapped into -180..180, so that a tracker counting 0..360 turns
// the head the same way (270 is -90).
float wrapDegrees (float degrees) noexcept
{
    return std::remainder (degrees, 360.0f);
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
    const auto sub = address.substring (slash + 1);

    for (const auto& key : OscAddresses::positionKeys)
    {
        if (sub != key.key)
            continue;
        if (! readFloats (message, key.count, command.values))
            return command;
        command.kind = key.kind;
        command.objectIndex = object;
        command.axis = key.axis;
        return command;
    }

    for (const auto& key : OscAddresses::objectKeys)
    {
        if (sub != key.key)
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
// quaternion w, x, y, z on the axes x front, y left, z up (/quat). Yaw and roll are wrapped
// into -180..180; pitch is left to its parameter's -90..90 limit, since a wrapped pitch
// beyond 90 would point the nose the other way.
OscCommand parseListener (const juce::OSCMessage& message, const juce::String& key)
{
    OscCommand command;
    for (const auto& axis : OscAddresses::listenerKeys)
        if (key == axis.key && readNumber (message, command.values[0]))
        {
            if (axis.wrapped)
                command.values[0] = wrapDegrees (command.values[0]);
            command.kind = OscCommand::Kind::parameter;
            command.parameterId = axis.parameterId;
            return command;
        }

    if (key == OscAddresses::listenerAnglesKey && readFloats (message, 3, command.values))
    {
        command.kind = OscCommand::Kind::listener;
        for (size_t k = 0; k < command.values.size(); ++k)
            if (OscAddresses::listenerKeys[k].wrapped)
                command.values[k] = wrapDegrees (command.values[k]);
    }

    std::array<float, 4> q {};
    ListenerRotation::Angles angles;
    if (key == OscAddresses::listenerQuaternionKey && readFloats (message, 4, q) &&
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
    for (const auto& entry : OscAddresses::globalKeys)
    {
        if (entry.parameterId == nullptr || key != entry.key)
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

    static const juce::String admObject (OscAddresses::admObjectPrefix), crvObject (OscAddresses::objectPrefix),
        crvGlobal (OscAddresses::globalPrefix), crvListener (OscAddresses::listenerPrefix);

    if (address.startsWith (admObject))
        return parseObject (message, address, admObject.length());
    if (address.startsWith (crvObject))
        return parseObject (message, address, crvObject.length());
    if (address.startsWith (crvGlobal))
        return parseGlobal (message, address.substring (crvGlobal.length()));
    if (address.startsWith (crvListener))
        return parseListener (message, address.substring (crvListener.length()));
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
