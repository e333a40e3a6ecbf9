#pragma once

#include "MessageQueue.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <functional>
#include <string>

// Loopback helpers for OSC tests: free ports, liblo's oscsend and oscdump as the independent
// peer, and a message-loop pump so the receiver's message-thread delivery happens.
namespace osctest
{
// A UDP port the system just handed out (and released) on loopback.
inline int freeUdpPort()
{
    juce::DatagramSocket socket (false);
    socket.bindToPort (0, "127.0.0.1");
    return socket.getBoundPort();
}

// True once something other than us has bound `port` (bind without address reuse fails).
inline bool isPortTaken (int port)
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    return ! probe.bindToPort (port);
}

// Runs the message loop for `ms` milliseconds.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs the message loop until `done` holds or `timeoutMs` passes; returns `done`'s last value.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Sends one message with liblo's oscsend: address, type string, values as oscsend reads them.
inline bool oscsend (int port, const juce::StringArray& message)
{
    juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port) };
    command.addArray (message);
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

// Sends the lines of an oscsendfile script ("TIME /address types values", one message a
// line) with liblo's oscsendfile, which puts the messages of equal TIME into one bundle.
inline bool oscsendfile (int port, const juce::StringArray& lines)
{
    juce::TemporaryFile script { ".txt" };
    if (! script.getFile().replaceWithText (lines.joinIntoString ("\n") + "\n"))
        return false;
    juce::ChildProcess process;
    return process.start (juce::StringArray { "oscsendfile", "127.0.0.1", juce::String (port),
                                              script.getFile().getFullPathName() },
                          0) &&
        process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

// The bytes of the one datagram that `send` sends to the port it is given, caught on
// loopback: what another OSC implementation puts on the wire. Empty when nothing came.
inline std::string catchDatagram (const std::function<bool (int port)>& send)
{
    juce::DatagramSocket socket (false);
    if (! socket.bindToPort (0, "127.0.0.1") || ! send (socket.getBoundPort()) ||
        socket.waitUntilReady (true, 10000) != 1)
        return {};
    std::string bytes (65536, '\0');
    const int size = socket.read (bytes.data(), (int) bytes.size(), false);
    bytes.resize ((size_t) juce::jmax (size, 0));
    return bytes;
}

// Raw OSC 1.0 pieces for what no peer sends on its own: bundles wrapped around other
// datagrams, and lies about sizes.
inline std::string bigEndian (juce::uint32 word)
{
    return { (char) (word >> 24), (char) (word >> 16), (char) (word >> 8), (char) word };
}

// "#bundle", then the time tag "immediately".
inline std::string bundleHeader()
{
    return std::string ("#bundle\0", 8) + bigEndian (0) + bigEndian (1);
}

// A bundle element: its size, then its bytes.
inline std::string element (const std::string& contents)
{
    return bigEndian ((juce::uint32) contents.size()) + contents;
}

inline std::string bundle (std::initializer_list<std::string> elements)
{
    auto bytes = bundleHeader();
    for (const auto& e : elements)
        bytes += element (e);
    return bytes;
}

// A message with one float32 argument.
inline std::string floatMessage (const std::string& address, float value)
{
    auto bytes = address + std::string (4 - address.size() % 4, '\0') + std::string (",f\0\0", 4);
    juce::uint32 word = 0;
    std::memcpy (&word, &value, sizeof (word));
    return bytes + bigEndian (word);
}

// liblo's oscdump listening on a port, its lines collected in a temporary file.
class OscDump
{
public:
    explicit OscDump (int portToUse) : port (portToUse)
    {
        const auto command =
            "exec oscdump -L " + juce::String (port) + " > " + output.getFile().getFullPathName().quoted ('\'');
        started = process.start (juce::StringArray { "sh", "-c", command }, 0);
        // Wait until it has bound the port so nothing sent later is lost.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (started && ! isPortTaken (port) && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);
    }

    ~OscDump() { process.kill(); }

    bool isRunning() const { return started && isPortTaken (port); }

    // One entry per received message: "address types v1 v2 ...".
    juce::StringArray lines() const
    {
        juce::StringArray result;
        for (const auto& line : juce::StringArray::fromLines (output.getFile().loadFileAsString()))
        {
            const auto trimmed = line.trim();
            if (trimmed.isNotEmpty())
                result.add (trimmed.fromFirstOccurrenceOf (" ", false, false));
        }
        return result;
    }

    // Waits for at least `count` lines.
    juce::StringArray waitForLines (int count, int timeoutMs = 10000) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        auto current = lines();
        while (current.size() < count && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep (5);
            current = lines();
        }
        return current;
    }

private:
    int port;
    juce::TemporaryFile output { ".txt" };
    juce::ChildProcess process;
    bool started = false;
};
} // namespace osctest
