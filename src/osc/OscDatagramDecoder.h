#pragma once

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <optional>

// Strict decoding of one UDP datagram as a single OSC 1.0 message with int32, float32, string,
// blob and colour arguments. Bundles and every malformed datagram give nothing.
//
// The plug-in decodes datagrams itself instead of leaving them to juce::OSCReceiver because
// JUCE 7's parser turns bytes that are not UTF-8 in an address into a juce::String and then
// walks past its end, corrupting the heap: one stray datagram could take the host down.
// Here every byte is checked before anything is built, and nothing throws.
namespace OscDatagramDecoder
{
std::optional<juce::OSCMessage> decode (const void* data, size_t size);
} // namespace OscDatagramDecoder
