/*
 * Caches max-rE weights for orders 0..3 at construction; computeGains then encodes a direction to
 * third-order spherical harmonics, tapers each order by its weight, decodes through the layout's
 * matrix, clips negative feeds and power-normalises.
 */
#include "spatial/AmbisonicsAlgorithm.h"

#include "spatial/AmbisonicEncoder.h"
#include "spatial/PowerNormalise.h"
#include "spatial/SphericalHarmonics.h"

#include <algorithm>

AmbisonicsAlgorithm::AmbisonicsAlgorithm()
{
    for (int order = 0; order <= 3; ++order)
        weights[(size_t) order] = AmbisonicEncoder::orderWeight (order, 3);
}

void AmbisonicsAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                        int count) const
{
    if (count <= 0)
        return;
    std::fill (gains, gains + count, 0.0f);
    if (context.shDecodeMatrix == nullptr)
        return;

    constexpr int channels = LayoutSlot::shChannels;
    float encoded[channels];
    evalSHUpTo (3, source.azimuth, source.elevation, encoded);
    for (int k = 0; k < channels; ++k)
    {
        // ACN channel k belongs to order floor(sqrt(k)); for example, k = 5 lies in 4..8, so it
        // takes order 2.
        const int order = k < 1 ? 0 : (k < 4 ? 1 : (k < 9 ? 2 : 3));
        encoded[k] *= weights[(size_t) order];
    }

    // Speakers beyond n keep the zero gains from the fill above.
    const int n = std::min ({ count, context.shDecodeRows, SpeakerLayout::maxSpeakers });
    for (int s = 0; s < n; ++s)
    {
        const float* row = context.shDecodeMatrix + s * channels;
        float sum = 0.0f;
        for (int k = 0; k < channels; ++k)
            sum += row[k] * encoded[k];
        gains[s] = std::max (sum, 0.0f);
    }
    powerNormalise (gains, n);
}
