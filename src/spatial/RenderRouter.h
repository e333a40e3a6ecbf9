#pragma once

#include "spatial/AmbisonicsAlgorithm.h"
#include "spatial/ConstantPowerAlgorithm.h"
#include "spatial/DBAPAlgorithm.h"
#include "spatial/KNNAlgorithm.h"
#include "spatial/MDAPAlgorithm.h"
#include "spatial/VBAPAlgorithm.h"
#include "spatial/VBIPAlgorithm.h"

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
    const SpatializationAlgorithm* algorithm = nullptr; // speakers
    int stereoEncoding = 0;                             // stereo: 7..11
    int ambisonicOrder = 0;                             // ambisonic: 1..6
};

// Owns the seven loudspeaker panning algorithms and picks the renderer for an output format
// and algorithm index. Either value may be out of range (states carry any integer); both are
// clamped here.
class RenderRouter
{
public:
    static constexpr int numAlgorithms = AlgorithmNames::numPanners;

    RenderRouter() noexcept;
    RenderRouter (const RenderRouter&) = delete;
    RenderRouter& operator= (const RenderRouter&) = delete;

    // Binaural ignores the algorithm; Stereo uses the stereo encoding the index clamps to;
    // loudspeaker formats use the panner it clamps to, VBAP where that one cannot pan onto
    // loudspeakers; Ambisonic formats encode directly at their order.
    RenderRoute route (int format, int algorithmIndex) const noexcept;

    // The panner of an algorithm index (AlgorithmNames' order), clamped to the panners.
    const SpatializationAlgorithm& algorithm (int algorithmIndex) const noexcept;

private:
    AmbisonicsAlgorithm ambisonics;
    ConstantPowerAlgorithm constantPower;
    DBAPAlgorithm dbap;
    KNNAlgorithm knn;
    MDAPAlgorithm mdap;
    VBAPAlgorithm vbap;
    VBIPAlgorithm vbip;
    std::array<const SpatializationAlgorithm*, numAlgorithms> table {};
};
