#pragma once

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <vector>

// Strict decoding of one UDP datagram: an OSC 1.0 message with int32, float32, string, blob
// and colour arguments, or a bundle of such messages and bundles nested up to maxBundleDepth.
//
// The plug-in decodes datagrams itself instead of leaving them to juce::OSCReceiver because
// JUCE 7's parser turns bytes that are not UTF-8 in an address into a juce::String and then
// walks past its end, corrupting the heap: one stray datagram could take the host down.
// Here every byte is checked before anything is built, and nothing throws.
namespace OscDatagramDecoder
{
// A datagram that is a bundle is depth 1; its bundle elements are depth 2, and so on.
inline constexpr int maxBundleDepth = 4;

// The messages of the datagram in the order they appear; empty for a malformed one.
// A bundle's time tag is not read: its messages take effect now, like any other. A malformed
// element (a size that is negative, not a multiple of four or beyond its bundle, a malformed
// message, or a bundle nested too deep) ends the bundle holding it; the messages before it
// stay, and an enclosing bundle continues after it.
std::vector<juce::OSCMessage> decode (const void* data, size_t size);
} // namespace OscDatagramDecoder
