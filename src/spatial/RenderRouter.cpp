/*
 * Picks how the active output format is rendered: binaural, stereo with the algorithm's stereo
 * encoding, ambisonic at the format's order, or loudspeakers with a panner. The constructor fills
 * the lookup table that panner() reads.
 */
#include "spatial/RenderRouter.h"

#include "spatial/OutputFormat.h"

RenderRouter::RenderRouter() noexcept
{
    // Each slot is indexed by its Panner value, and panner() dereferences it unchecked, so each
    // Panner value below numPanners needs an entry here.
    table[(size_t) Panner::ambisonics] = &ambisonics;
    table[(size_t) Panner::constantPower] = &constantPower;
    table[(size_t) Panner::dbap] = &dbap;
    table[(size_t) Panner::knn] = &knn;
    table[(size_t) Panner::mdap] = &mdap;
    table[(size_t) Panner::vbap] = &vbap;
    table[(size_t) Panner::vbip] = &vbip;
}

RenderRoute RenderRouter::route (int format, RenderAlgorithm algorithm) const noexcept
{
    const auto& info = outputFormatInfo (format);
    RenderRoute r;

    if (info.id == (int) OutputFormat::binaural)
        r.branch = RenderRoute::Branch::binaural;
    else if (info.isStereo)
    {
        r.branch = RenderRoute::Branch::stereo;
        r.stereoEncoding = algorithm.stereoEncoding();
    }
    else if (info.isAmbisonic)
    {
        r.branch = RenderRoute::Branch::ambisonic;
        r.ambisonicOrder = info.ambisonicOrder;
    }
    else
    {
        r.branch = RenderRoute::Branch::speakers;
        const auto& chosen = panner (algorithm.panner());
        // A panner that cannot pan onto loudspeakers is replaced by the router's own VBAP
        // instance, so a speaker route always carries an algorithm.
        r.algorithm = chosen.supportsSurround() ? &chosen : &vbap;
    }
    return r;
}
