#pragma once

#include "osc/OscBroadcaster.h"
#include "osc/OscProcessorHooks.h"
#include "osc/OscUdpReceiver.h"
#include "state/OscSessionSettings.h"
#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>

// OSC remote control of the plug-in, owned by the processor: the receiver and what incoming
// messages do to the parameter tree (a global offset it sets moves the objects through the
// processor's GlobalOffsets, as any other change of one does), the per-object OSC hold flags,
// and the broadcaster. Everything runs on the message thread except isHeld,
// which the audio thread reads without locking. Settings are validated here, so no caller can
// store a port or address the sockets would reject; every accepted change of a stored setting
// raises the host display flag through the hooks.
class OscController
{
public:
    static constexpr int defaultReceivePort = OscSessionSettings::defaultReceivePort;
    static constexpr double holdTimeoutMs = 500.0;

    OscController (juce::AudioProcessorValueTreeState& tree, OscProcessorHooks hooks);

    //==============================================================================
    // Receiving. The switch takes effect at the next updateReceiver (the processor timer).
    void setReceiveEnabled (bool shouldBeEnabled);
    bool isReceiveEnabled() const noexcept { return receiveEnabled; }
    bool isReceiverConnected() const noexcept { return receiver.isConnected(); }

    // Refused (false, nothing changes) outside 1024..65535. A new port is bound at once while
    // receiving is on, also after a failed bind on the old one.
    bool setReceivePort (int port);
    int getReceivePort() const noexcept { return receivePort; }

    // Sending. Switching on connects the sender at once; the timer never connects it.
    void setSendEnabled (bool shouldBeEnabled);
    bool isSendEnabled() const noexcept { return broadcaster.isEnabled(); }
    bool isSenderConnected() const noexcept { return broadcaster.isConnected(); }

    // Refused (false, nothing changes) outside 1024..65535; reconnects while sending is on.
    bool setSendPort (int port);
    int getSendPort() const noexcept { return broadcaster.getPort(); }

    // Refused (false, nothing changes) unless dotted IPv4; a new address raises the host
    // display flag and reconnects while sending is on.
    bool setOscSendIP (const juce::String& ip) { return broadcaster.setIP (ip); }
    const juce::String& getSendIP() const noexcept { return broadcaster.getIP(); }

    //==============================================================================
    // The settings as a session stores them.
    OscSessionSettings getSessionSettings() const;
    // The settings a session restores apply at the first restore of an instance only; later
    // restores keep what the user has set since. Invalid stored values are refused (the
    // current ones stay); stored switches only ever switch on.
    void restoreSessionSettings (const OscSessionSettings& stored);

    //==============================================================================
    // Processor timer, every tick in this order.
    void updateReceiver(); // connect or disconnect after a switch change, expire hold flags
    void broadcastTick();  // every second call, send what changed

    //==============================================================================
    // Set while an OSC position holds an object still against its trajectory.
    bool isHeld (int objectIndex) const noexcept;

    //==============================================================================
    // Decodes one message; unknown or malformed messages change nothing. The receiver calls
    // it on the message thread, once for each message of a bundle.
    void oscMessageReceived (const juce::OSCMessage& message);

    // Sets a parameter from a value in its own units, limited to its range, notifying the host.
    // Unknown IDs and non-finite values do nothing.
    void handleOSCParam (const juce::String& parameterId, float value);

    // Sets object objectIndex's position, limited (not wrapped) to its ranges, and holds the
    // object for holdTimeoutMs unless its trajectory is active.
    void handleOSCPosition (int objectIndex, float azimuth, float elevation, float distance);

private:
    struct ObjectInput
    {
        std::atomic<float>* azimuth = nullptr;
        std::atomic<float>* elevation = nullptr;
        std::atomic<float>* distance = nullptr;
        std::array<float, 3> cartesian {}; // last "/x", "/y", "/z" values
        std::atomic<bool> held { false };
        double heldSinceMs = 0.0;
    };

    double now() const;
    void markHostDisplayDirty() const;
    OscPosition currentPosition (const ObjectInput& object) const noexcept;

    juce::AudioProcessorValueTreeState& tree;
    const OscProcessorHooks hooks;

    OscUdpReceiver receiver;
    bool receiveSettingsRestored = false;
    bool sendSettingsRestored = false;
    bool receiveEnabled = false;
    bool receiveWasEnabled = false;
    int receivePort = defaultReceivePort;

    std::array<ObjectInput, ParamIDs::numObjects> objects;

    OscBroadcaster broadcaster;

    JUCE_DECLARE_NON_COPYABLE (OscController)
};
