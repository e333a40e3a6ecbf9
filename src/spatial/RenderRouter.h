#pragma once

#include "spatial/AmbisonicsAlgorithm.h"
#include "spatial/ConstantPowerAlgorithm.h"
#include "spatial/DBAPAlgorithm.h"
#include "spatial/KNNAlgorithm.h"
#include "spatial/MDAPAlgorithm.h"
#include "spatial/VBAPAlgorithm.h"
#include "spatial/VBIPAlgorithm.h"
#include "vocabulary/RenderAlgorithm.h"

#include <array>

// Which renderer serves the active output format, and with what.
struct RenderRoute
{
    enum class Branch
    {
        binaural,
        stereo,
        speakers,
        ambisonic
    };

    Branch branch = Branch::binaural;
    const SpatializationAlgorithm* algorithm = nullptr;         // speakers
    StereoEncoding stereoEncoding = StereoEncoding::equalPower; // stereo
    int ambisonicOrder = 0;                                     // ambisonic: 1..6
};

// Owns the seven loudspeaker panning algorithms and picks the renderer for an output format
// and the session's algorithm. The format may be out of range (states carry any integer); it
// is clamped here.
class RenderRouter
{
public:
    RenderRouter() noexcept;
    RenderRouter (const RenderRouter&) = delete;
    RenderRouter& operator= (const RenderRouter&) = delete;

    // Binaural ignores the algorithm; Stereo uses its stereo encoding; loudspeaker formats use
    // its panner, VBAP where that one cannot pan onto loudspeakers; Ambisonic formats encode
    // directly at their order.
    RenderRoute route (int format, RenderAlgorithm algorithm) const noexcept;

    const SpatializationAlgorithm& panner (Panner p) const noexcept { return *table[(size_t) p]; }

private:
    AmbisonicsAlgorithm ambisonics;
    ConstantPowerAlgorithm constantPower;
    DBAPAlgorithm dbap;
    KNNAlgorithm knn;
    MDAPAlgorithm mdap;
    VBAPAlgorithm vbap;
    VBIPAlgorithm vbip;
    std::array<const SpatializationAlgorithm*, numPanners> table {};
};
