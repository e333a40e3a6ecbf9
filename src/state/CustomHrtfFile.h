#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A user's SOFA file read for the "Custom SOFA" profile. The file is only ever read: a
// regular file (never a FIFO or a device) of bounded size, whose bytes must pass the same
// checks as a built-in set (SofaSetCheck) and load as one at the rendering sample rate.
class CustomHrtfFile
{
public:
    // Four times the largest built-in set.
    static constexpr juce::int64 maximumBytes = 160 * 1024 * 1024;

    struct Result
    {
        std::shared_ptr<const juce::MemoryBlock> data; // null on a problem
        juce::String path;                             // the full path as given
        juce::String hash;                             // ContentHash::sha256 of data
        juce::String problem;                          // one line for the user, empty when read
    };

    static Result read (const juce::File& file, double sampleRate);
};
