#pragma once

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <functional>
#include <memory>
#include <vector>

// Receives OSC messages on a UDP port: a background thread reads datagrams, decodes them with
// OscDatagramDecoder and hands each message (a bundle's one by one, in order) to onMessage on
// the message thread.
// The port is bound without address reuse, so a port another receiver holds is refused
// instead of silently shared. connect, disconnect and onMessage belong to the message thread.
class OscUdpReceiver : private juce::Thread, private juce::MessageListener
{
public:
    OscUdpReceiver();
    ~OscUdpReceiver() override;

    bool connect (int port);
    void disconnect();
    bool isConnected() const noexcept { return socket != nullptr; }

    std::function<void (const juce::OSCMessage&)> onMessage;

private:
    // The messages of one datagram.
    struct Delivery : juce::Message
    {
        explicit Delivery (std::vector<juce::OSCMessage> m) : messages (std::move (m)) {}
        std::vector<juce::OSCMessage> messages;
    };

    void run() override;
    void handleMessage (const juce::Message& message) override;

    std::unique_ptr<juce::DatagramSocket> socket;

    JUCE_DECLARE_NON_COPYABLE (OscUdpReceiver)
};
