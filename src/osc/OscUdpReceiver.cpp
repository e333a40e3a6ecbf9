/*
 * A background juce::Thread polls a bound UDP socket, decodes each datagram and posts its messages
 * as one Delivery. handleMessage then passes them to onMessage on the message thread. connect
 * disconnects first, so there is only one socket and thread at a time. The socket pointer serves
 * both as the connected flag and as the guard that drops deliveries arriving after a disconnect.
 */
#include "osc/OscUdpReceiver.h"

#include "osc/OscDatagramDecoder.h"

#include <vector>

namespace
{
// At least the largest UDP payload, so a datagram is never cut short.
constexpr int maxDatagramBytes = 65536;
// The loop rechecks threadShouldExit at least this often.
constexpr int pollIntervalMs = 100;
constexpr int stopTimeoutMs = 2000;
} // namespace

OscUdpReceiver::OscUdpReceiver() : juce::Thread ("Corvane OSC receiver") {}

OscUdpReceiver::~OscUdpReceiver()
{
    disconnect();
}

bool OscUdpReceiver::connect (int port)
{
    disconnect();

    auto newSocket = std::make_unique<juce::DatagramSocket> (false);
    newSocket->setEnablePortReuse (false);
    if (! newSocket->bindToPort (port))
        return false;

    // The socket is stored only after the bind succeeds, so a failed connect leaves the receiver
    // disconnected.
    socket = std::move (newSocket);
    startThread();
    return true;
}

void OscUdpReceiver::disconnect()
{
    if (socket == nullptr)
        return;

    // Closing the socket wakes the thread at once instead of at its next poll.
    signalThreadShouldExit();
    socket->shutdown();
    stopThread (stopTimeoutMs);
    // The socket is reset only after stopThread, so run does not use it once it is gone.
    socket.reset();
}

void OscUdpReceiver::run()
{
    std::vector<char> buffer ((size_t) maxDatagramBytes);

    while (! threadShouldExit())
    {
        const int ready = socket->waitUntilReady (true, pollIntervalMs);
        // A negative result means the socket failed or was shut down, and the thread ends.
        if (ready < 0)
            return;
        if (ready == 0)
            continue;

        const int bytesRead = socket->read (buffer.data(), maxDatagramBytes, false);
        if (bytesRead <= 0)
            continue;

        // A malformed datagram decodes to nothing and posts nothing.
        if (auto messages = OscDatagramDecoder::decode (buffer.data(), (size_t) bytesRead); ! messages.empty())
            postMessage (new Delivery (std::move (messages)));
    }
}

void OscUdpReceiver::handleMessage (const juce::Message& message)
{
    auto* delivery = dynamic_cast<const Delivery*> (&message);
    if (delivery == nullptr)
        return;

    // Messages still queued from before a disconnect are dropped, also between the messages
    // of one bundle.
    for (const auto& oscMessage : delivery->messages)
    {
        if (socket == nullptr || onMessage == nullptr)
            return;
        onMessage (oscMessage);
    }
}
