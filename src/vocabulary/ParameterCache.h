#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "vocabulary/ParameterIds.h"

#include <array>
#include <atomic>
#include <cmath>

// Raw value pointers of the parameters the audio thread reads, looked up once.
struct ParameterCache
{
    struct Object
    {
        std::atomic<float>* enabled = nullptr;
        std::atomic<float>* azimuth = nullptr;
        std::atomic<float>* elevation = nullptr;
        std::atomic<float>* distance = nullptr;
        std::atomic<float>* dopplerAmount = nullptr;
        std::atomic<float>* pitchShift = nullptr;
        std::atomic<float>* inputChannel = nullptr;
        // May be null; readers then use shape 0, speed 1 and Forward.
        std::atomic<float>* trajectoryShape = nullptr;
        std::atomic<float>* trajectorySpeed = nullptr;
        std::atomic<float>* trajectoryDirection = nullptr;
    };

    std::array<Object, ParamIDs::numObjects> objects {};

    std::atomic<float>* tempoSync = nullptr;
    std::atomic<float>* noteDivision = nullptr;
    std::atomic<float>* syncMode = nullptr;
    std::atomic<float>* filterLP = nullptr;
    std::atomic<float>* filterHP = nullptr;
    std::atomic<float>* filterHPQ = nullptr;
    std::atomic<float>* filterLPQ = nullptr;
    std::atomic<float>* filterEnabled = nullptr;
    std::atomic<float>* airAbsorption = nullptr;
    std::atomic<float>* wobbleEnabled = nullptr;
    std::atomic<float>* wobbleAmount = nullptr;
    std::atomic<float>* wobbleMorph = nullptr;
    std::atomic<float>* delayTime = nullptr;
    std::atomic<float>* dryWet = nullptr;
    std::atomic<float>* feedback = nullptr;
    std::atomic<float>* inputGain = nullptr;
    std::atomic<float>* outputGain = nullptr;
    std::array<std::atomic<float>*, std::size (ParamIDs::globalOffsetIds)> globalOffsets {};

    void bind (juce::AudioProcessorValueTreeState& state);

    // A host can send a NaN or infinite value, which JUCE's range limiting lets through; the
    // fallback keeps it out of the smoothers and filter designs.
    static float read (const std::atomic<float>* p, float fallback) noexcept
    {
        const float value = p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
        return std::isfinite (value) ? value : fallback;
    }
};
