#pragma once

#include "osc/OscPosition.h"

#include <functional>

// What the OSC side needs from the processor beyond the parameter tree. Every hook is called
// on the message thread; an empty hook reads as "no trajectory", format 0, the system
// millisecond clock, or nothing to do.
struct OscProcessorHooks
{
    std::function<bool (int objectIndex)> isTrajectoryActive;
    std::function<OscPosition (int objectIndex)> trajectoryPosition; // effective position while active
    std::function<int()> requestedOutputFormat;                      // outputFormatIndex, not the active one
    std::function<double()> nowMs;                                   // monotonic milliseconds
    std::function<void()> markHostDisplayDirty;                      // raises hostDisplayDirty
};
