#pragma once

#include "engine/TrajectoryPublisher.h"
#include "osc/OscController.h"
#include "state/GlobalOffsets.h"
#include "state/SessionController.h"
#include "state/SessionModel.h"
#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

// What the plug-in root hands its window: the objects the processor owns, each used through its
// own interface. The window reads the session and the published views and writes through the
// parameters, the session's setters and the controller; it never sees the processor itself.
struct EditorContext
{
    juce::AudioProcessor& processor; // the window's owner, for the editor base class only
    juce::AudioProcessorValueTreeState& parameters;
    SessionModel& session;
    SessionController& controller;
    GlobalOffsets& globalOffsets;
    OscController& osc;

    // Published by the audio thread, read without locking.
    const TrajectoryPublisher& trajectories;
    const std::array<std::atomic<float>, ParamIDs::numObjects>& peakLevels;

    // Reads a user's SOFA file as the "Custom SOFA" profile; returns why it was refused, or
    // nothing (message thread).
    std::function<juce::String (const juce::File&)> loadCustomHrtf;
};
