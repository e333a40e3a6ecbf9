#pragma once

#include "state/XmlShape.h"

#include <juce_core/juce_core.h>

#include <memory>

// The block a host stores for a plug-in instance: a little-endian magic number, the
// length of the XML text, the XML text (UTF-8, one line, with declaration) and a zero byte.
class StateBlock
{
public:
    static constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" in file order
    static constexpr int headerSize = 8;

    // Far beyond anything the plug-in writes (7 KB of text, 144 elements two deep, 298
    // attributes), and small enough that a restore at the limits takes milliseconds rather
    // than the seconds to minutes 200,000 attributes took. Anything larger is damaged or
    // hostile and is refused before parsing.
    static constexpr int maxTextBytes = 1 << 20;
    static constexpr XmlShape::Limits xmlLimits { 32, 4096, 4096 };

    static void write (const juce::XmlElement& xml, juce::MemoryBlock& destData);

    // The document element of a block, or nullptr when the block is too short, carries
    // another magic number or a stored length of 0 or less, its text is longer than
    // maxTextBytes, is not well-made UTF-8, goes beyond xmlLimits or does not parse, or its
    // root is not named rootName (compared ignoring case). A stored length beyond the block
    // is cut to the bytes present.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& rootName);
};
