#include "spatial/KNNAlgorithm.h"

#include "spatial/PowerNormalise.h"
#include "spatial/Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
struct SpeakerAngle
{
    int index;
    float angle;
};

bool closer (const SpeakerAngle& a, const SpeakerAngle& b) noexcept
{
    return a.angle < b.angle;
}
} // namespace

void KNNAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                 int count) const
{
    const int n = clearGains (context, gains, count);
    if (n <= 0)
        return;

    const Vector3 p = Vector3::fromAngles (source.azimuth, source.elevation);
    SpeakerAngle pairs[SpeakerLayout::maxSpeakers];
    for (int s = 0; s < n; ++s)
    {
        const auto& spk = context.layout->speakers[(size_t) s];
        // The angle between the unit vectors. atan2 (|p x v|, p . v) equals acos (p . v) but
        // stays exact near 0, where acos of a rounded dot product errs by up to 3e-4 rad.
        const Vector3 v = Vector3::fromAngles (spk.azimuth, spk.elevation);
        pairs[s] = { s, std::atan2 (p.cross (v).length(), p.dot (v)) };
    }

    // The k smallest angles, ascending: the first k pairs form a max-heap; a later pair
    // displaces the heap's largest only when strictly closer.
    const int k = std::min (n, neighbours);
    std::partial_sort (pairs, pairs + k, pairs + n, closer);

    if (n == 1 || pairs[0].angle < 1e-4f)
    {
        gains[pairs[0].index] = 1.0f;
        return;
    }

    float weights[neighbours] {};
    float total = 0.0f;
    for (int i = 0; i < k; ++i)
    {
        weights[i] = 1.0f / (pairs[i].angle * pairs[i].angle + 1e-6f);
        total += weights[i];
    }
    for (int i = 0; i < k; ++i)
        gains[pairs[i].index] = weights[i] / total;
    powerNormalise (gains, n);
}
