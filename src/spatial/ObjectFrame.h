#pragma once

#include "spatial/ListenerRotation.h"
#include "spatial/ObjectBlock.h"
#include "spatial/SourcePosition.h"

#include <array>

// What the render stage receives of the twelve objects each block, built once per block by
// the processor and only read here. Signal i is object i's enable fade times its tap output,
// without the distance gain: the render stage applies that, ramped from the previous block's
// value to this block's.
struct ObjectFrame
{
    static constexpr int numObjects = ObjectBlock::numObjects;

    std::array<const float*, numObjects> signals {};     // numSamples samples each
    std::array<SourcePosition, numObjects> positions {}; // radians, distance 0..1, in the room
    // The listener's head orientation: every output hears the positions turned by it.
    ListenerRotation listener;
    std::array<float, numObjects> distanceGainPrevious {};
    std::array<float, numObjects> distanceGain {};
    // Enabled or still fading at the block start: the position and distance gains are this
    // block's, and the object gets this block's spatial gains.
    std::array<bool, numObjects> audible {};
    // The enable fade was above 0 somewhere in the block: the object is rendered.
    std::array<bool, numObjects> active {};
    int numSamples = 0;
};
