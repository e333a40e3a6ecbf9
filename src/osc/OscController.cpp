/*
 * Connects incoming OSC to the parameter tree and keeps a hold flag per object. The receiver's
 * onMessage calls oscMessageReceived, which parses the message and routes parameter and listener
 * commands to handleOSCParam, and position commands, merged with the object's stored position, to
 * handleOSCPosition. handleOSCPosition limits and writes the three position parameters and holds
 * the object unless its trajectory is active; updateReceiver, run by the timer, applies receive
 * switch changes and clears holds older than holdTimeoutMs. Setters check their input and raise
 * the host display flag only on a real change; the send side lives in the broadcaster.
 */
#include "osc/OscController.h"

#include "osc/OscMessageParser.h"
#include "osc/OscValidation.h"

#include <cmath>

// The broadcaster keeps a reference to the member hooks, which is declared and built before it, so
// the moved hooks are in place when the broadcaster stores them.
OscController::OscController (juce::AudioProcessorValueTreeState& treeToUse, OscProcessorHooks hooksToUse) :
    tree (treeToUse),
    hooks (std::move (hooksToUse)),
    broadcaster (treeToUse, hooks)
{
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        auto& object = objects[(size_t) i];
        object.azimuth = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::azimuth));
        object.elevation = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::elevation));
        object.distance = tree.getRawParameterValue (ParamIDs::objectParam (i, ParamIDs::distance));
    }

    receiver.onMessage = [this] (const juce::OSCMessage& message) { oscMessageReceived (message); };
}

//==============================================================================
void OscController::setReceiveEnabled (bool shouldBeEnabled)
{
    // The socket is not touched here: updateReceiver connects or disconnects on its next tick by
    // comparing with receiveWasEnabled.
    if (shouldBeEnabled == receiveEnabled)
        return;
    receiveEnabled = shouldBeEnabled;
    markHostDisplayDirty();
}

bool OscController::setReceivePort (int port)
{
    if (! OscValidation::isValidPort (port))
        return false;
    // An unchanged port is accepted without rebinding or raising the display flag.
    if (port == receivePort)
        return true;

    receivePort = port;
    markHostDisplayDirty();

    // Only once the timer has acted on the switch; otherwise its next tick binds the new port.
    // Connecting releases the old port first.
    if (receiveEnabled && receiveWasEnabled)
        receiver.connect (receivePort);
    return true;
}

void OscController::setSendEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == broadcaster.isEnabled())
        return;
    broadcaster.setEnabled (shouldBeEnabled);
    markHostDisplayDirty();
}

bool OscController::setSendPort (int port)
{
    // The old port is read first so the display flag rises only for a real change; a refused port
    // returns false untouched.
    const int previous = broadcaster.getPort();
    if (! broadcaster.setPort (port))
        return false;
    if (port != previous)
        markHostDisplayDirty();
    return true;
}

//==============================================================================
OscSessionSettings OscController::getSessionSettings() const
{
    return { receiveEnabled, receivePort, broadcaster.isEnabled(), broadcaster.getPort(), broadcaster.getIP() };
}

void OscController::restoreSessionSettings (const OscSessionSettings& stored)
{
    // Each half applies once per instance; later restores keep what the user has set since.
    if (! receiveSettingsRestored)
    {
        // The timer connects the receiver once the switch is on.
        setReceivePort (stored.receivePort);
        if (stored.receiveEnabled)
            setReceiveEnabled (true);
        receiveSettingsRestored = true;
    }

    if (! sendSettingsRestored)
    {
        setSendPort (stored.sendPort);
        // The address's result is ignored: an invalid stored address keeps the current one. Port
        // and address come before the switch so the first connect uses them.
        setOscSendIP (stored.sendAddress);
        if (stored.sendEnabled)
            setSendEnabled (true); // connects to the restored address and port
        sendSettingsRestored = true;
    }
}

//==============================================================================
void OscController::updateReceiver()
{
    if (receiveEnabled && ! receiveWasEnabled)
    {
        receiver.connect (receivePort);
    }
    else if (! receiveEnabled && receiveWasEnabled)
    {
        // Switching off clears every hold flag at once instead of waiting for the timeout.
        receiver.disconnect();
        for (auto& object : objects)
            object.held.store (false);
    }
    receiveWasEnabled = receiveEnabled;

    if (! receiveEnabled)
        return;

    // E.g. a hold set at 1000 ms is cleared at the first tick after 1500 ms; exactly 500 ms still
    // holds.
    const double t = now();
    for (auto& object : objects)
        if (object.held.load() && t - object.heldSinceMs > holdTimeoutMs)
            object.held.store (false);
}

void OscController::broadcastTick()
{
    broadcaster.tick();
}

//==============================================================================
bool OscController::isHeld (int objectIndex) const noexcept
{
    // Out-of-range indices read as not held; the flag is atomic because the audio thread reads it.
    return objectIndex >= 0 && objectIndex < ParamIDs::numObjects && objects[(size_t) objectIndex].held.load();
}

//==============================================================================
void OscController::oscMessageReceived (const juce::OSCMessage& message)
{
    using Kind = OscCommand::Kind;
    const auto command = OscMessageParser::parse (message);
    if (command.kind == Kind::ignore)
        return;

    if (command.kind == Kind::parameter)
    {
        handleOSCParam (command.parameterId, command.values[0]);
        return;
    }
    if (command.kind == Kind::listener)
    {
        // Writes yaw, pitch and roll from values 0, 1 and 2 in listenerIds order.
        for (size_t k = 0; k < command.values.size(); ++k)
            handleOSCParam (ParamIDs::listenerIds[k], command.values[k]);
        return;
    }

    const int i = command.objectIndex;
    auto& object = objects[(size_t) i];
    // Starting from the stored position lets a single-axis message keep the other two.
    auto position = currentPosition (object);
    const auto& v = command.values;

    switch (command.kind)
    {
        case Kind::azimuth: position.azimuth = v[0]; break;
        case Kind::elevation: position.elevation = v[0]; break;
        case Kind::distance: position.distance = v[0]; break;
        case Kind::aed: position = { v[0], v[1], v[2] }; break;
        case Kind::xyz: position = OscMessageParser::cartesianToSpherical (v[0], v[1], v[2]); break;
        case Kind::cartesianAxis:
            // The axis value joins the object's last received x, y and z (0 until set), not the
            // stored position: a lone "/x" 1 converts the point (1, 0, 0).
            object.cartesian[(size_t) command.axis] = v[0];
            position =
                OscMessageParser::cartesianToSpherical (object.cartesian[0], object.cartesian[1], object.cartesian[2]);
            break;
        // These kinds returned above; listing them covers every enumerator in the switch.
        case Kind::ignore:
        case Kind::parameter:
        case Kind::listener: return;
    }
    handleOSCPosition (i, position.azimuth, position.elevation, position.distance);
}

void OscController::handleOSCParam (const juce::String& parameterId, float value)
{
    // NaN and infinite values are dropped; convertTo0to1 maps the value from the parameter's own
    // units to the normalised form the host receives.
    if (! std::isfinite (value))
        return;
    if (auto* parameter = tree.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void OscController::handleOSCPosition (int objectIndex, float azimuth, float elevation, float distance)
{
    if (objectIndex < 0 || objectIndex >= ParamIDs::numObjects)
        return;
    if (! std::isfinite (azimuth) || ! std::isfinite (elevation) || ! std::isfinite (distance))
        return;

    // Limited, not wrapped: an azimuth of 190 becomes 180, a distance of 1.4 becomes 1.
    handleOSCParam (ParamIDs::objectParam (objectIndex, ParamIDs::azimuth), juce::jlimit (-180.0f, 180.0f, azimuth));
    handleOSCParam (ParamIDs::objectParam (objectIndex, ParamIDs::elevation), juce::jlimit (-90.0f, 90.0f, elevation));
    handleOSCParam (ParamIDs::objectParam (objectIndex, ParamIDs::distance), juce::jlimit (0.0f, 1.0f, distance));

    // An unset hook counts as no active trajectory, so the object is held.
    const bool trajectoryActive = hooks.isTrajectoryActive && hooks.isTrajectoryActive (objectIndex);
    if (! trajectoryActive)
    {
        auto& object = objects[(size_t) objectIndex];
        // Each message refreshes the time, so a steady stream keeps the hold alive.
        object.heldSinceMs = now();
        object.held.store (true);
    }
}

//==============================================================================
double OscController::now() const
{
    // The hook supplies a clock when set; otherwise the high-resolution millisecond counter is
    // used.
    return hooks.nowMs ? hooks.nowMs() : juce::Time::getMillisecondCounterHiRes();
}

void OscController::markHostDisplayDirty() const
{
    if (hooks.markHostDisplayDirty)
        hooks.markHostDisplayDirty();
}

OscPosition OscController::currentPosition (const ObjectInput& object) const noexcept
{
    // Missing parameters fall back to azimuth 0, elevation 0 and distance 0.5.
    return { object.azimuth != nullptr ? object.azimuth->load() : 0.0f,
             object.elevation != nullptr ? object.elevation->load() : 0.0f,
             object.distance != nullptr ? object.distance->load() : 0.5f };
}
