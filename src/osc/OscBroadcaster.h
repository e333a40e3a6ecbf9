#pragma once

#include "osc/OscProcessorHooks.h"
#include "state/OscSessionSettings.h"
#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <vector>

// The sending side of OSC: one juce::OSCSender, its settings, and the broadcast of changed
// object positions and parameters that the processor timer runs every second tick.
// Message thread only.
class OscBroadcaster
{
public:
    static constexpr int defaultPort = OscSessionSettings::defaultSendPort;
    static constexpr float positionAngleThreshold = 0.1f; // degrees
    static constexpr float positionDistanceThreshold = 0.001f;
    static constexpr float parameterThreshold = 0.001f;

    // The hooks are held by reference and must outlive the broadcaster.
    OscBroadcaster (juce::AudioProcessorValueTreeState& tree, const OscProcessorHooks& hooks);

    // Switches sending on (connecting to the current address and port) or off (closing the socket).
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }
    bool isConnected() const noexcept { return connected; }

    // Refused (false, nothing changes) outside 1024..65535. A new port reconnects while enabled.
    bool setPort (int newPort);
    int getPort() const noexcept { return port; }

    // Refused (false, nothing changes) unless dotted IPv4. A different address is stored, marks
    // the host display dirty, and reconnects while enabled.
    bool setIP (const juce::String& newIP);
    const juce::String& getIP() const noexcept { return ip; }

    // Timer step: while enabled and connected, broadcasts on every second call.
    void tick();

    // The messages one broadcast would send now, updating the last-sent values as if sent.
    std::vector<juce::OSCMessage> takeChangedMessages();

private:
    struct Channel
    {
        juce::OSCAddressPattern address;
        std::atomic<float>* value = nullptr; // null: no such parameter, skipped
        float lastSent = 0.0f;
    };

    struct ObjectState
    {
        juce::OSCAddressPattern positionAddress { "/" }; // set per object by the constructor
        std::atomic<float>* enabled = nullptr;
        std::atomic<float>* azimuth = nullptr;
        std::atomic<float>* elevation = nullptr;
        std::atomic<float>* distance = nullptr;
        OscPosition lastSent;
    };

    void connect();
    void addPositionIfChanged (int objectIndex, std::vector<juce::OSCMessage>& out);
    static void addIfChanged (Channel& channel, float value, std::vector<juce::OSCMessage>& out);

    const OscProcessorHooks& hooks;
    juce::OSCSender sender;

    bool enabled = false;
    bool connected = false;
    juce::String ip { OscSessionSettings::defaultSendAddress };
    int port = defaultPort;
    int sendTick = 0;

    std::array<ObjectState, ParamIDs::numObjects> objects;
    std::vector<Channel> objectChannels; // seven per object, object by object
    std::vector<Channel> globalChannels; // in send order; outputFormat has no parameter
    size_t outputFormatChannel = 0;

    JUCE_DECLARE_NON_COPYABLE (OscBroadcaster)
};
