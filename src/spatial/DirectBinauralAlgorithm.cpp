/*
 * Gives headphone gains from the source's lateral offset alone: the far ear is attenuated by up to
 * 8 dB times the profile's ildScale, and every speaker gain is zero.
 */
#include "spatial/DirectBinauralAlgorithm.h"

#include "spatial/BinauralProfiles.h"

#include <algorithm>
#include <cmath>

void DirectBinauralAlgorithm::computeGains (const SourcePosition&, const LayoutContext&, float* gains, int count) const
{
    // A negative count clears nothing.
    std::fill (gains, gains + std::max (count, 0), 0.0f);
}

void DirectBinauralAlgorithm::computeBinauralGains (const SourcePosition& source, const BinauralContext& context,
                                                    float& left, float& right) const
{
    // Without a table in the context, the built-in binauralProfiles are used.
    const BinauralProfile* table = context.profiles != nullptr ? context.profiles : binauralProfiles;
    binauralGains (source, table[binauralProfileRow (context.hrtfProfile)].ildScale, left, right);
}

void DirectBinauralAlgorithm::binauralGains (const SourcePosition& source, float ildScale, float& left,
                                             float& right) noexcept
{
    const float lateral = std::sin (source.azimuth) * std::cos (source.elevation);
    // At azimuth π/2, elevation 0 and ildScale 1, lateral is 1 and the far ear gets -8 dB, a gain
    // of about 0.398. A frontal source has both gains at 1.
    const float levelDifferenceDb = -8.0f * std::abs (lateral) * ildScale;
    const float far = std::pow (10.0f, levelDifferenceDb / 20.0f);

    // Positive azimuth is to the left, so the left ear is the near one.
    const bool sourceOnLeft = lateral >= 0.0f;
    left = sourceOnLeft ? 1.0f : far;
    right = sourceOnLeft ? far : 1.0f;
}
