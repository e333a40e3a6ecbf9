#pragma once

#include <juce_core/juce_core.h>

// The OSC settings a session stores: the receive switch and port, the send switch, address
// and port. The defaults are what a new instance starts with and what a state without the
// values restores.
struct OscSessionSettings
{
    static constexpr int defaultReceivePort = 4002;
    static constexpr int defaultSendPort = 4003;
    static constexpr const char* defaultSendAddress = "127.0.0.1";

    bool receiveEnabled = false;
    int receivePort = defaultReceivePort;
    bool sendEnabled = false;
    int sendPort = defaultSendPort;
    juce::String sendAddress { defaultSendAddress };
};
