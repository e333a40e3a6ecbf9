#include "spatial/RenderRouter.h"

#include "spatial/OutputFormat.h"
#include "spatial/StereoEncoding.h"

#include <algorithm>

RenderRouter::RenderRouter() noexcept
{
    namespace A = AlgorithmNames;
    table[A::ambisonics] = &ambisonics;
    table[A::constantPower] = &constantPower;
    table[A::dbap] = &dbap;
    table[A::knn] = &knn;
    table[A::mdap] = &mdap;
    table[A::vbap] = &vbap;
    table[A::vbip] = &vbip;
}

const SpatializationAlgorithm& RenderRouter::algorithm (int algorithmIndex) const noexcept
{
    return *table[(size_t) std::clamp (algorithmIndex, 0, numAlgorithms - 1)];
}

RenderRoute RenderRouter::route (int format, int algorithmIndex) const noexcept
{
    const auto& info = outputFormatInfo (format);
    RenderRoute r;

    if (info.id == (int) OutputFormat::binaural)
        r.branch = RenderRoute::Branch::binaural;
    else if (info.isStereo)
    {
        r.branch = RenderRoute::Branch::stereo;
        r.stereoEncoding = std::clamp (algorithmIndex, StereoEncoding::firstIndex, StereoEncoding::lastIndex);
    }
    else if (info.isAmbisonic)
    {
        r.branch = RenderRoute::Branch::ambisonic;
        r.ambisonicOrder = info.ambisonicOrder;
    }
    else
    {
        r.branch = RenderRoute::Branch::speakers;
        const auto& chosen = algorithm (algorithmIndex);
        r.algorithm = chosen.supportsSurround() ? &chosen : &vbap;
    }
    return r;
}
