#pragma once

#include "engine/ObjectTrajectory.h"
#include "engine/Seqlock.h"
#include "vocabulary/ParameterIds.h"

#include <array>

// The twelve trajectories as the audio thread last published them, for every other thread:
// the editor draws them and OSC reports them. Each is a whole copy, never the audio thread's
// working state, and never torn (Seqlock).
class TrajectoryPublisher
{
public:
    using Trajectories = std::array<ObjectTrajectory, ParamIDs::numObjects>;

    // The audio thread (or a prepare, which never overlaps it), once per block.
    void publish (const Trajectories& trajectories) noexcept
    {
        for (size_t i = 0; i < published.size(); ++i)
            published[i].publish (trajectories[i]);
    }

    // Any thread but the audio thread: may retry while a publication is under way.
    ObjectTrajectory read (int object) const noexcept { return published[(size_t) object].read(); }

    Trajectories readAll() const noexcept
    {
        Trajectories copies;
        for (size_t i = 0; i < published.size(); ++i)
            copies[i] = published[i].read();
        return copies;
    }

private:
    std::array<Seqlock<ObjectTrajectory>, ParamIDs::numObjects> published;
};
