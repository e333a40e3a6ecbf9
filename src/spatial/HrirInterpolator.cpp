#include "spatial/HrirInterpolator.h"

#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace
{
// libmysofa's own measures, in its float arithmetic, so the blend comes out the same.
float distance (const std::array<float, 3>& a, float x, float y, float z) noexcept
{
    return std::sqrt ((a[0] - x) * (a[0] - x) + (a[1] - y) * (a[1] - y) + (a[2] - z) * (a[2] - z));
}

// In the search's float arithmetic, lane by lane for vectors.
template <typename Value>
Value squaredDistance (Value dx, Value dy, Value dz) noexcept
{
    return dx * dx + dy * dy + dz * dz;
}

// The measurement (its index in `order`) at the smallest squared distance from c among
// `count` positions, the lowest index among equals; -1 when every distance is NaN. Four running
// choices side by side, so the loop needs no branch; the choice is a minimum, so the order
// in which they are combined does not change it.
CORVANE_AVX2_CLONES int nearestInRun (const float* x, const float* y, const float* z, const int* order, int count,
                                      const std::array<float, 3>& c) noexcept
{
    using genericvectors::Floats;
    using genericvectors::Ints;
    constexpr int lanes = 4;
    constexpr float none = std::numeric_limits<float>::infinity();
    constexpr int noOrder = std::numeric_limits<int>::max();
    const float cx = c[0], cy = c[1], cz = c[2];

    Floats best { none, none, none, none };
    Ints bestOrder { noOrder, noOrder, noOrder, noOrder };
    int k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        const Floats d =
            squaredDistance (genericvectors::load<Floats> (x + k) - cx, genericvectors::load<Floats> (y + k) - cy,
                             genericvectors::load<Floats> (z + k) - cz);
        const Ints o = genericvectors::load<Ints> (order + k);
        const Ints take = (d < best) | ((d == best) & (o < bestOrder));
        best = genericvectors::select (take, d, best);
        bestOrder = (o & take) | (bestOrder & ~take);
    }

    float chosen = none;
    int chosenOrder = noOrder;
    auto choose = [&] (float d, int o) {
        if (d < chosen || (d == chosen && o < chosenOrder))
        {
            chosen = d;
            chosenOrder = o;
        }
    };
    for (int i = 0; i < lanes; ++i)
        choose (best[i], bestOrder[i]);
    for (; k < count; ++k)
        choose (squaredDistance (x[k] - cx, y[k] - cy, z[k] - cz), order[k]);
    return chosenOrder == noOrder ? -1 : chosenOrder;
}

bool nearlyEqual (float a, float b) noexcept
{
    return std::fabs (a - b) < 0.00001;
}

// out[t] for t in [0, taps): the weighted sum of `count` measurements' taps in libmysofa's
// sequence of roundings (the weighted nearest, plus each weighted neighbour in table order,
// times the inverse total), then times `gain`; with a count of 0, the first one's tap times
// `gain` (a direction that is a measurement).
CORVANE_AVX2_CLONES void blendTaps (const float* const* m, int count, const float* w, float scale, int taps, float gain,
                                    float* out) noexcept
{
    const float *m0 = m[0], *m1 = m[1], *m2 = m[2], *m3 = m[3];
    const float w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    switch (count)
    {
        case 0:
            for (int t = 0; t < taps; ++t)
                out[t] = m0[t] * gain;
            break;
        case 1:
            for (int t = 0; t < taps; ++t)
                out[t] = ((m0[t] * w0) * scale) * gain;
            break;
        case 2:
            for (int t = 0; t < taps; ++t)
                out[t] = ((m0[t] * w0 + m1[t] * w1) * scale) * gain;
            break;
        case 3:
            for (int t = 0; t < taps; ++t)
                out[t] = ((m0[t] * w0 + m1[t] * w1 + m2[t] * w2) * scale) * gain;
            break;
        default:
            for (int t = 0; t < taps; ++t)
                out[t] = ((m0[t] * w0 + m1[t] * w1 + m2[t] * w2 + m3[t] * w3) * scale) * gain;
            break;
    }
}
// out[t] += (m[0][t] + m[1][t] + m[2][t] + m[3][t])·weight for t in [0, taps).
CORVANE_AVX2_CLONES void addMeanOfFour (const float* const* m, float weight, int taps, float* out) noexcept
{
    const float *m0 = m[0], *m1 = m[1], *m2 = m[2], *m3 = m[3];
    for (int t = 0; t < taps; ++t)
        out[t] += ((m0[t] + m1[t]) + (m2[t] + m3[t])) * weight;
}

float elevationOf (float x, float y, float z) noexcept
{
    return std::atan2 (z, std::hypot (x, y));
}

// A set with a measurement this near straight below (radians, 1 degree) needs no pole response.
constexpr float poleCover = 0.017453292f;
constexpr float halfPi = 1.5707963f;
} // namespace

bool HrirInterpolator::load (const MYSOFA_EASY& sofa)
{
    clear();
    const auto* hrtf = sofa.hrtf;
    // Every count is taken in 64 bits, so no product wraps around, and bounded so that every
    // index into the set stays inside int.
    constexpr std::uint64_t largest = std::numeric_limits<int>::max() / 2;
    if (hrtf == nullptr || sofa.lookup == nullptr || sofa.neighborhood == nullptr || hrtf->R != 2 || hrtf->C != 3 ||
        hrtf->M == 0 || hrtf->N == 0 || hrtf->DataIR.values == nullptr || hrtf->SourcePosition.values == nullptr)
        return false;
    const std::uint64_t measurements = hrtf->M, length = hrtf->N;
    if (measurements * 2 * length > largest || hrtf->DataIR.elements < measurements * 2 * length ||
        hrtf->SourcePosition.elements < measurements * 3)
        return false;

    const int m = (int) hrtf->M;
    filterLength = (int) hrtf->N;
    radiusMin = sofa.lookup->radius_min;
    radiusMax = sofa.lookup->radius_max;

    // Measurements in order of height, so a search only visits those whose height alone
    // does not already rule them out.
    std::vector<int> order ((size_t) m);
    std::iota (order.begin(), order.end(), 0);
    const float* positions = hrtf->SourcePosition.values;
    std::stable_sort (order.begin(), order.end(),
                      [positions] (int a, int b) { return positions[a * 3 + 2] < positions[b * 3 + 2]; });

    measurementOrder = order;
    positionX.resize ((size_t) m);
    positionY.resize ((size_t) m);
    positionZ.resize ((size_t) m);
    for (size_t k = 0; k < (size_t) m; ++k)
    {
        positionX[k] = positions[order[k] * 3];
        positionY[k] = positions[order[k] * 3 + 1];
        positionZ[k] = positions[order[k] * 3 + 2];
    }

    neighbours.resize ((size_t) m);
    auto* neighborhood = const_cast<MYSOFA_NEIGHBORHOOD*> (sofa.neighborhood);
    for (int i = 0; i < m; ++i)
    {
        const int* found = mysofa_neighborhood (neighborhood, i);
        for (size_t k = 0; k < 6; ++k)
            neighbours[(size_t) i][k] = found != nullptr ? found[k] : -1;
    }

    const auto& delays = hrtf->DataDelay;
    if (delays.values != nullptr && delays.elements >= measurements * 2)
        storedDelays.assign (delays.values, delays.values + measurements * 2);
    else if (delays.values != nullptr && delays.elements >= 2)
        storedDelays.assign (delays.values, delays.values + 2);
    perMeasurementDelays = storedDelays.size() == (size_t) m * 2 && m > 1;

    // Each measurement's largest magnitudes from each stretch on, for renderPeak().
    const float* taps = hrtf->DataIR.values;
    stretches = (filterLength + peakStretch - 1) / peakStretch + 1;
    tailPeaks.assign ((size_t) m * 2 * (size_t) stretches, 0.0f);
    for (size_t row = 0; row < (size_t) m * 2; ++row)
    {
        const float* response = taps + row * (size_t) filterLength;
        float* peaks = tailPeaks.data() + row * (size_t) stretches;
        for (int t = filterLength - 1; t >= 0; --t)
        {
            const int stretch = t / peakStretch;
            peaks[stretch] = std::max (peaks[stretch], std::max (peaks[stretch + 1], std::abs (response[t])));
        }
    }

    numMeasurements = m;
    sourcePositions = positions;
    responses = hrtf->DataIR.values;
    findPole();
    return true;
}

void HrirInterpolator::findPole()
{
    hasPole = false;
    int lowest = 0;
    lowestElevation = halfPi;
    for (int i = 0; i < numMeasurements; ++i)
    {
        const float* p = sourcePositions + i * 3;
        const float elevation = elevationOf (p[0], p[1], p[2]);
        if (elevation < lowestElevation)
        {
            lowestElevation = elevation;
            lowest = i;
        }
    }
    if (! (lowestElevation > -halfPi + poleCover))
        return;

    // The measurements nearest to front and back at the lowest elevation, each with the one
    // nearest to its left/right mirror image (itself when it lies on the median plane).
    const float* p = sourcePositions + lowest * 3;
    const float radius = std::sqrt (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const float across = radius * std::cos (lowestElevation), down = radius * std::sin (lowestElevation);
    for (const int side : { 0, 1 })
    {
        const int nearest = findNearest ({ side == 0 ? across : -across, 0.0f, down });
        const float* q = sourcePositions + nearest * 3;
        pole[side * 2] = nearest;
        pole[side * 2 + 1] = findNearest ({ q[0], -q[1], q[2] });
    }
    static_assert (poleMembers == 4, "two measurements and their mirror images");
    hasPole = true;
}

float HrirInterpolator::storedDelay (int measurement, int ear) const noexcept
{
    return storedDelays.empty() ? 0.0f : storedDelays[(size_t) ((perMeasurementDelays ? measurement * 2 : 0) + ear)];
}

void HrirInterpolator::clear() noexcept
{
    numMeasurements = 0;
    filterLength = 0;
    responses = nullptr;
    sourcePositions = nullptr;
    storedDelays.clear();
    perMeasurementDelays = false;
    tailPeaks.clear();
    stretches = 0;
    hasPole = false;
    lowestElevation = 0.0f;
}

int HrirInterpolator::findNearest (const std::array<float, 3>& c, int hint) const noexcept
{
    // The nearest is the smallest squared distance, the lowest measurement index among
    // equals. A measurement whose height difference alone exceeds the hint's distance cannot
    // be nearer than the hint, so only the heights within it are compared (all, without a
    // hint); heights are sorted, so they are one run.
    const int m = numMeasurements;
    const float* z = positionZ.data();
    float bound = std::numeric_limits<float>::infinity();
    if (hint >= 0 && hint < m)
    {
        const float* p = sourcePositions + hint * 3;
        const float d = squaredDistance (p[0] - c[0], p[1] - c[1], p[2] - c[2]);
        bound = d <= bound ? d : bound;
    }

    const int start = (int) (std::lower_bound (z, z + m, c[2]) - z);
    const int first =
        (int) (std::partition_point (z, z + start, [&] (float h) { return (c[2] - h) * (c[2] - h) > bound; }) - z);
    const int end =
        (int) (std::partition_point (z + start, z + m, [&] (float h) { return (h - c[2]) * (h - c[2]) <= bound; }) - z);

    const int nearest = nearestInRun (positionX.data() + first, positionY.data() + first, z + first,
                                      measurementOrder.data() + first, end - first, c);
    return nearest >= 0 ? nearest : measurementOrder[0];
}

HrirInterpolator::Blend HrirInterpolator::plan (float x, float y, float z, float& delayL, float& delayR,
                                                int hint) const noexcept
{
    Blend blend = planAsLibrary (x, y, z, delayL, delayR, hint);
    const float elevation = elevationOf (x, y, z);
    if (! hasPole || ! (elevation < lowestElevation))
        return blend;

    // Straight below has no azimuth: the further below the lowest ring, the more of the pole
    // response, so the side the library's blend takes fades out on the way down.
    blend.poleShare = std::min ((lowestElevation - elevation) / (lowestElevation + halfPi), 1.0f);
    float poleL = 0.0f, poleR = 0.0f;
    for (const int member : pole)
    {
        poleL += storedDelay (member, 0);
        poleR += storedDelay (member, 1);
    }
    delayL += (poleL / (float) poleMembers - delayL) * blend.poleShare;
    delayR += (poleR / (float) poleMembers - delayR) * blend.poleShare;
    return blend;
}

HrirInterpolator::Blend HrirInterpolator::planAsLibrary (float x, float y, float z, float& delayL, float& delayR,
                                                         int hint) const noexcept
{
    // libmysofa's lookup moves the point onto the measured radius range first.
    std::array<float, 3> c { x, y, z };
    const float r = std::sqrt (x * x + y * y + z * z);
    const float toRange = r > radiusMax ? radiusMax / r : r < radiusMin ? radiusMin / r : 1.0f;
    if (toRange != 1.0f)
        for (auto& v : c)
            v *= toRange;

    const int nearest = findNearest (c, hint);
    auto position = [this] (int i) { return sourcePositions + i * 3; };

    Blend blend;
    blend.measurements[0] = nearest;
    const float* p = position (nearest);
    const float d = distance (c, p[0], p[1], p[2]);
    if (nearlyEqual (d, 0.0f))
    {
        delayL = storedDelay (nearest, 0);
        delayR = storedDelay (nearest, 1);
        return blend;
    }

    // Of each opposite pair of neighbours (azimuth, elevation, radius) the nearer one joins
    // the blend, neither when they are equally near.
    const auto& near = neighbours[(size_t) nearest];
    std::array<float, 6> distances {};
    std::array<bool, 6> use {};
    for (size_t a = 0; a < 6; a += 2)
    {
        const size_t b = a + 1;
        for (size_t k : { a, b })
            if (near[k] >= 0)
            {
                const float* q = position (near[k]);
                distances[k] = distance (c, q[0], q[1], q[2]);
            }

        if (near[a] >= 0 && near[b] >= 0)
        {
            if (! nearlyEqual (distances[a], distances[b]))
                use[distances[a] < distances[b] ? a : b] = true;
        }
        else
        {
            use[a] = near[a] >= 0;
            use[b] = near[b] >= 0;
        }
    }

    // Inverse-distance weights, with libmysofa's sequence of roundings. At most one neighbour
    // of each pair joins, so at most four measurements.
    blend.copy = false;
    blend.weights[0] = 1.0f / d;
    float total = blend.weights[0];
    delayL = storedDelay (nearest, 0) * blend.weights[0];
    delayR = storedDelay (nearest, 1) * blend.weights[0];
    for (size_t k = 0; k < 6; ++k)
    {
        if (! use[k])
            continue;
        const float w = 1.0f / distances[k];
        blend.measurements[blend.count] = near[k];
        blend.weights[blend.count++] = w;
        total += w;
        if (perMeasurementDelays)
        {
            delayL += storedDelay (near[k], 0) * w;
            delayR += storedDelay (near[k], 1) * w;
        }
    }
    blend.scale = 1.0f / total;
    delayL *= blend.scale;
    delayR *= blend.scale;
    return blend;
}

void HrirInterpolator::render (const Blend& blend, int ear, int begin, int end, int shift, float gain,
                               float* out) const noexcept
{
    // Unused measurements repeat the nearest one with weight 0 and are never read.
    const int n = filterLength;
    auto measured = [this, n, ear] (int i) { return responses + (size_t) (i * 2 + ear) * (size_t) n; };
    const float* m[4] {};
    float* o = out + (begin - shift);
    if (blend.poleShare < 1.0f)
    {
        for (int k = 0; k < 4; ++k)
            m[k] = measured (blend.measurements[k < blend.count ? k : 0]) + begin;
        blendTaps (m, blend.copy ? 0 : blend.count, blend.weights, blend.scale, end - begin,
                   gain * (1.0f - blend.poleShare), o);
    }
    else
    {
        std::fill (o, o + (end - begin), 0.0f);
    }

    if (blend.poleShare > 0.0f)
    {
        for (int k = 0; k < poleMembers; ++k)
            m[k] = measured (pole[k]) + begin;
        addMeanOfFour (m, gain * blend.poleShare / (float) poleMembers, end - begin, o);
    }
}

float HrirInterpolator::renderPeak (const Blend& blend, int ear, float* out, int& blended) const noexcept
{
    // A blended tap's magnitude is at most the weighted sum of the measurements' magnitudes
    // there, times the scale; the margin covers the blend's own roundings (a few parts in
    // 10^7), so a stretch whose bound stays below the peak found so far cannot hold a larger
    // tap.
    constexpr float margin = 1.001f;
    const int n = filterLength;
    auto tailPeak = [this, ear] (int i, int stretch) {
        return tailPeaks[(size_t) (i * 2 + ear) * (size_t) stretches + (size_t) stretch];
    };

    // Eight running maxima, so the magnitudes are compared eight at a time.
    constexpr int lanes = 8;
    static_assert (peakStretch % lanes == 0, "stretches hold whole groups of lanes");
    float peaks[lanes] {};
    float peak = 0.0f;
    blended = 0;
    for (int stretch = 0; blended < n; ++stretch)
    {
        float bound = 0.0f;
        for (int k = 0; k < blend.count; ++k)
            bound += tailPeak (blend.measurements[k], stretch) * (blend.copy ? 1.0f : blend.weights[k]);
        bound *= (blend.copy ? 1.0f : blend.scale) * (1.0f - blend.poleShare);
        if (blend.poleShare > 0.0f)
            for (const int member : pole)
                bound += tailPeak (member, stretch) * blend.poleShare / (float) poleMembers;
        if (bound * margin < peak)
            break;

        const int end = std::min (n, blended + peakStretch);
        render (blend, ear, blended, end, 0, 1.0f, out);
        int t = blended;
        for (; t + lanes <= end; t += lanes)
            for (int i = 0; i < lanes; ++i)
                peaks[i] = std::max (peaks[i], std::abs (out[t + i]));
        for (; t < end; ++t)
            peaks[0] = std::max (peaks[0], std::abs (out[t]));
        peak = *std::max_element (peaks, peaks + lanes);
        blended = end;
    }
    return peak;
}

void HrirInterpolator::getResponses (float x, float y, float z, float* left, float* right, float& delayL,
                                     float& delayR) const noexcept
{
    delayL = delayR = 0.0f;
    if (! isLoaded())
        return;

    const Blend blend = planAsLibrary (x, y, z, delayL, delayR);
    render (blend, 0, 0, filterLength, 0, 1.0f, left);
    render (blend, 1, 0, filterLength, 0, 1.0f, right);
}
