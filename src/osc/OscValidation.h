#pragma once

#include <juce_core/juce_core.h>

// Checks for the OSC settings a user can type: every setter of OscController uses them, so
// no caller can store a port or address that the sockets would reject.
namespace OscValidation
{
inline constexpr int minPort = 1024;
inline constexpr int maxPort = 65535;

// A UDP port outside the privileged range: 1024..65535.
bool isValidPort (int port) noexcept;

// Dotted IPv4 text: exactly four parts of one to three digits, each 0..255, with no leading
// zero in a part longer than one digit ("10.0.0.1" yes; "10.00.0.1", "1..2.3", "256.1.1.1" no).
bool isValidIPv4 (const juce::String& text);
} // namespace OscValidation
