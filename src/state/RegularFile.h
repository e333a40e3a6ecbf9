#pragma once

#include <juce_core/juce_core.h>

// Reading files that users and other programs put in place (preset files, saved states)
// without ever blocking or reading without bound: a FIFO would block the reader forever, a
// link to /dev/zero would never end. Only regular files are read, links followed, up to a
// size limit; the type is checked before the file is opened and again on the open file.
namespace RegularFile
{
struct Status
{
    juce::int64 size = 0;
    juce::String problem; // empty for a regular file
};

// Whether path (links followed) is a regular file, and its size.
Status status (const juce::File& file);

struct Contents
{
    juce::MemoryBlock data;
    juce::String problem; // empty when the whole file was read
};

// The bytes of a regular file of at most maxBytes. Anything else (missing, a folder, a
// device, a FIFO, a socket, a larger file, a read error) gives a problem and no data.
Contents read (const juce::File& file, juce::int64 maxBytes);
} // namespace RegularFile
