/*
 * Builds one send channel per object key, global key and listener key at construction, each
 * pointing at the tree's raw parameter value, plus a position record per object for its "aed"
 * address. tick, run by the processor timer, calls takeChangedMessages on every second call while
 * enabled and connected, and sends what it returns. takeChangedMessages compares each current
 * value with the channel's lastSent, emits only those past a threshold and updates lastSent as it
 * goes, so a value is sent again only once it moves. setPort and setIP check, store and reconnect
 * while enabled; connect drops the old socket first.
 */
#include "osc/OscBroadcaster.h"

#include "osc/OscAddresses.h"
#include "osc/OscValidation.h"

#include <cmath>

namespace
{
// Keys marked firstAlwaysSent start here, so the first broadcast sends them whatever their value:
// an input gain of 0 differs from this start by 999, far above parameterThreshold.
constexpr float firstAlwaysSent = -999.0f; // start value that any real value differs from
// The other global keys start at -1, so the first broadcast sends them only when their value is
// more than 0.001 away from -1.
constexpr float firstSentOnChange = -1.0f; // start value of the other global keys
} // namespace

OscBroadcaster::OscBroadcaster (juce::AudioProcessorValueTreeState& tree, const OscProcessorHooks& hooksToUse) :
    hooks (hooksToUse)
{
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        auto& object = objects[(size_t) i];
        // Positions go out under the ADM prefix with the "aed" key, e.g. object index 0 gives
        // "/adm/obj/1/aed".
        object.positionAddress = juce::OSCAddressPattern (
            OscAddresses::objectAddress (OscAddresses::admObjectPrefix, i, OscAddresses::sentPositionKey));
        object.enabled = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::enabled));
        object.azimuth = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::azimuth));
        object.elevation = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::elevation));
        object.distance = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::distance));

        // Seven channels per object, appended object by object in objectKeys order; lastSent
        // starts at 0, so a first broadcast skips values still at 0.
        for (const auto& key : OscAddresses::objectKeys)
            objectChannels.push_back (
                { juce::OSCAddressPattern (OscAddresses::objectAddress (OscAddresses::objectPrefix, i, key.key)),
                  tree.getRawParameterValue (ParamIDs::objectParam (i, key.parameterName)), 0.0f });
    }

    for (const auto& key : OscAddresses::globalKeys)
    {
        // Remembers the index of the one key without a parameter; its value pointer stays null and
        // takeChangedMessages reads it from the requestedOutputFormat hook instead.
        if (key.parameterId == nullptr)
            outputFormatChannel = globalChannels.size();
        globalChannels.push_back ({ juce::OSCAddressPattern (OscAddresses::globalAddress (key.key)),
                                    key.parameterId != nullptr ? tree.getRawParameterValue (key.parameterId) : nullptr,
                                    key.firstAlwaysSent ? firstAlwaysSent : firstSentOnChange });
    }
    // Listener channels follow the global ones and always go out in the first broadcast.
    for (const auto& key : OscAddresses::listenerKeys)
        globalChannels.push_back ({ juce::OSCAddressPattern (OscAddresses::listenerAddress (key.key)),
                                    tree.getRawParameterValue (key.parameterId), firstAlwaysSent });
}

void OscBroadcaster::setEnabled (bool shouldBeEnabled)
{
    // Repeating the current state does nothing, so switching on twice does not reconnect.
    if (shouldBeEnabled == enabled)
        return;

    enabled = shouldBeEnabled;
    if (enabled)
    {
        connect();
    }
    else
    {
        sender.disconnect();
        // Clearing connected makes tick return at once.
        connected = false;
    }
}

bool OscBroadcaster::setPort (int newPort)
{
    if (! OscValidation::isValidPort (newPort))
        return false;

    // The same port keeps the current socket and still counts as accepted.
    if (newPort != port)
    {
        port = newPort;
        if (enabled)
            connect();
    }
    return true;
}

bool OscBroadcaster::setIP (const juce::String& newIP)
{
    if (! OscValidation::isValidIPv4 (newIP))
        return false;

    if (newIP != ip)
    {
        ip = newIP;
        if (hooks.markHostDisplayDirty)
            hooks.markHostDisplayDirty();
        if (enabled)
            connect();
    }
    return true;
}

void OscBroadcaster::connect()
{
    sender.disconnect();
    // connected records whether the connect succeeded; after a failure tick sends nothing until
    // setPort, setIP or a new switch-on tries again.
    connected = sender.connect (ip, port);
}

void OscBroadcaster::tick()
{
    if (! enabled || ! connected)
        return;

    // sendTick alternates 0, 1: one call only counts, the next sends, so broadcasts run at half
    // the timer rate.
    if (sendTick > 0)
    {
        sendTick = 0;
        for (const auto& message : takeChangedMessages())
            sender.send (message);
    }
    else
    {
        ++sendTick;
    }
}

std::vector<juce::OSCMessage> OscBroadcaster::takeChangedMessages()
{
    std::vector<juce::OSCMessage> out;

    // Send order: positions, then object parameters, then global and listener keys in table order.
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        addPositionIfChanged (i, out);

    for (auto& channel : objectChannels)
        if (channel.value != nullptr)
            addIfChanged (channel, channel.value->load(), out);

    for (size_t k = 0; k < globalChannels.size(); ++k)
    {
        auto& channel = globalChannels[k];
        if (k == outputFormatChannel)
            addIfChanged (channel, hooks.requestedOutputFormat ? (float) hooks.requestedOutputFormat() : 0.0f, out);
        else if (channel.value != nullptr)
            addIfChanged (channel, channel.value->load(), out);
    }
    return out;
}

void OscBroadcaster::addPositionIfChanged (int objectIndex, std::vector<juce::OSCMessage>& out)
{
    auto& object = objects[(size_t) objectIndex];
    // Any missing parameter skips the object's position.
    if (object.enabled == nullptr || object.azimuth == nullptr || object.elevation == nullptr ||
        object.distance == nullptr)
        return;
    // A disabled object sends no position and keeps its lastSent, so after re-enabling it is sent
    // only if it moved past a threshold since then.
    if (object.enabled->load() < 0.5f)
        return;

    OscPosition now { object.azimuth->load(), object.elevation->load(), object.distance->load() };
    // While a trajectory drives the object, the broadcast reports the trajectory's position, not
    // the stored parameters.
    if (hooks.isTrajectoryActive && hooks.trajectoryPosition && hooks.isTrajectoryActive (objectIndex))
        now = hooks.trajectoryPosition (objectIndex);

    const auto& last = object.lastSent;
    // One axis past its threshold sends all three, e.g. azimuth 10.0 to 10.25 degrees; small drift
    // is measured from lastSent, so it accumulates until it crosses.
    if (std::abs (now.azimuth - last.azimuth) >= positionAngleThreshold ||
        std::abs (now.elevation - last.elevation) >= positionAngleThreshold ||
        std::abs (now.distance - last.distance) >= positionDistanceThreshold)
    {
        object.lastSent = now;
        out.emplace_back (object.positionAddress, now.azimuth, now.elevation, now.distance);
    }
}

void OscBroadcaster::addIfChanged (Channel& channel, float value, std::vector<juce::OSCMessage>& out)
{
    // Strictly greater, unlike the positions' at-least test.
    if (std::abs (value - channel.lastSent) > parameterThreshold)
    {
        channel.lastSent = value;
        out.emplace_back (channel.address, value);
    }
}
