#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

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

    // What a read may be held to. With an expected hash (a session's reference), bytes whose
    // hash differs are refused before anything parses them. shouldStop is asked between the steps
    // (reading, hashing, checking, the trial load); when it says so, the read ends with
    // `stopped` as its problem.
    struct Conditions
    {
        std::optional<juce::String> expectedHash;
        std::function<bool()> shouldStop;
        juce::String stopped;
    };

    static Result read (const juce::File& file, double sampleRate, const Conditions& conditions = {});
};
