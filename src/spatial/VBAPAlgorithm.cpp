#include "spatial/VBAPAlgorithm.h"

#include "spatial/PowerNormalise.h"
#include "spatial/Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 2.0f * pi;

float wrapAzimuth (float a) noexcept
{
    while (a > pi)
        a -= twoPi;
    while (a < -pi)
        a += twoPi;
    return a;
}

// The best triangle so far of one search.
struct Choice
{
    const VBAPTriangle* triangle = nullptr;
    float sum = 0.0f;
    float gains[3] {};

    void offer (const VBAPTriangle& t, const Vector3& p) noexcept
    {
        const float* m = t.inverse.data();
        const float g0 = m[0] * p.x + m[1] * p.y + m[2] * p.z;
        const float g1 = m[3] * p.x + m[4] * p.y + m[5] * p.z;
        const float g2 = m[6] * p.x + m[7] * p.y + m[8] * p.z;
        if (g0 < -1e-6f || g1 < -1e-6f || g2 < -1e-6f)
            return;

        const float total = g0 + g1 + g2;
        if (triangle == nullptr || total < sum)
        {
            triangle = &t;
            sum = total;
            gains[0] = g0;
            gains[1] = g1;
            gains[2] = g2;
        }
    }
};

struct SpkAz
{
    int index;
    float azimuth;
};

// Pans over the first n speakers of the layout.
void pan2D (const SpeakerLayout& layout, int n, float azimuth, float* gains) noexcept
{
    n = std::min (n, SpeakerLayout::maxSpeakers);
    if (n < 1)
        return;
    std::fill (gains, gains + n, 0.0f);
    if (n == 1)
        return;

    const float source = wrapAzimuth (azimuth);

    SpkAz sorted[SpeakerLayout::maxSpeakers];
    for (int s = 0; s < n; ++s)
        sorted[s] = { s, wrapAzimuth (layout.speakers[(size_t) s].azimuth) };
    // Insertion sort: stable, allocation-free, at most 16 entries.
    for (int i = 1; i < n; ++i)
    {
        const SpkAz entry = sorted[i];
        int j = i;
        for (; j > 0 && sorted[j - 1].azimuth > entry.azimuth; --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = entry;
    }

    for (int i = 0; i < n; ++i)
    {
        const SpkAz& a = sorted[i];
        const bool closing = i + 1 == n;
        const SpkAz& b = sorted[closing ? 0 : i + 1];

        const float lo = a.azimuth;
        const float hi = closing ? b.azimuth + twoPi : b.azimuth;
        const float s = (closing && source < lo) ? source + twoPi : source;
        if (s < lo || s > hi)
            continue;

        const float arc = hi - lo;
        if (arc < 1e-6f)
        {
            gains[a.index] = 1.0f;
            return;
        }

        const float sinArc = std::sin (arc);
        float hA = std::sin (hi - s) / sinArc;
        float hB = std::sin (s - lo) / sinArc;
        const float power = hA * hA + hB * hB;
        if (power > 1e-12f)
        {
            const float norm = 1.0f / std::sqrt (power);
            hA *= norm;
            hB *= norm;
        }
        gains[a.index] = std::max (hA, 0.0f);
        gains[b.index] = std::max (hB, 0.0f);
        return;
    }
}

// Where no triple encloses the source: below the lowest ring of a layout with no speaker
// under it. A virtual speaker straight below closes the layout: the source is panned between
// it and the two ring speakers around its azimuth (a triangle of the closed layout), and the
// virtual speaker's share is spread evenly over the ring. On the ring's own arcs this is the
// pan of the triangles above; straight below every ring speaker gets the same gain, whatever
// the azimuth; in between the gains move continuously.
void panBelowRing (const Vector3& p, float azimuth, const LayoutContext& context, float* gains, int count) noexcept
{
    const SpeakerLayout& layout = *context.layout;
    const auto vectorOf = [&] (int s) {
        return context.speakerVectors != nullptr
            ? context.speakerVectors[s]
            : Vector3::fromAngles (layout.speakers[(size_t) s].azimuth, layout.speakers[(size_t) s].elevation);
    };

    // The ring: the speakers within a degree of the lowest. Of those, A is the nearest at or
    // clockwise of the source's azimuth, B the nearest counter-clockwise of it.
    float lowest = layout.speakers[0].elevation;
    for (int s = 1; s < count; ++s)
        lowest = std::min (lowest, layout.speakers[(size_t) s].elevation);
    const float source = wrapAzimuth (azimuth);
    int ringSize = 0, pairA = -1, pairB = -1;
    float toA = twoPi, toB = twoPi;
    for (int s = 0; s < count; ++s)
    {
        if (layout.speakers[(size_t) s].elevation > lowest + 0.0175f)
            continue;
        ++ringSize;
        const float offset = source - wrapAzimuth (layout.speakers[(size_t) s].azimuth);
        const float clockwise = offset < 0.0f ? offset + twoPi : offset;
        const float counterClockwise = clockwise > 0.0f ? twoPi - clockwise : twoPi;
        if (clockwise < toA)
        {
            toA = clockwise;
            pairA = s;
        }
        if (counterClockwise < toB)
        {
            toB = counterClockwise;
            pairB = s;
        }
    }
    if (pairA < 0 || pairB < 0 || pairA == pairB)
    {
        // A ring of one speaker, or an azimuth that is not a number.
        gains[pairA >= 0 ? pairA : 0] = 1.0f;
        return;
    }

    // p = gA a + gB b + gDown (0, 0, -1), solved by Cramer's rule; the determinant is the
    // horizontal cross product of a and b, sin (arc) for a ring on the horizon.
    const Vector3 a = vectorOf (pairA), b = vectorOf (pairB);
    const float det = a.y * b.x - a.x * b.y;
    float gA = 0.0f, gB = 0.0f, gDown = 0.0f;
    if (std::abs (det) > 1e-6f)
    {
        gA = (p.y * b.x - p.x * b.y) / det;
        gB = (p.x * a.y - p.y * a.x) / det;
        gDown = gA * a.z + gB * b.z - p.z;
    }
    else // A and B in one line with the listener: A takes the horizontal share
    {
        gA = std::sqrt (p.x * p.x + p.y * p.y);
        gDown = gA * a.z - p.z;
    }

    const float spread = std::max (gDown, 0.0f) / std::sqrt ((float) ringSize);
    for (int s = 0; s < count; ++s)
        if (layout.speakers[(size_t) s].elevation <= lowest + 0.0175f)
            gains[s] = spread;
    gains[pairA] += std::max (gA, 0.0f);
    gains[pairB] += std::max (gB, 0.0f);
    powerNormalise (gains, count);
}

// Index of the direction closest to p (lowest index on ties), -1 without directions.
int nearestDirection (const Vector3* directions, int count, const Vector3& p) noexcept
{
    int best = -1;
    float bestDot = -2.0f;
    for (int s = 0; s < count; ++s)
    {
        const Vector3& v = directions[s];
        const float d = v.x * p.x + v.y * p.y + v.z * p.z;
        if (d > bestDot)
        {
            bestDot = d;
            best = s;
        }
    }
    return best;
}

// A layout with height but too few speakers for a triple: the nearest speaker alone.
void panToNearest (const Vector3& p, const LayoutContext& context, float* gains, int count) noexcept
{
    const int nearest = context.speakerVectors != nullptr
        ? nearestDirection (context.speakerVectors, count, p)
        : VBAPAlgorithm::nearestSpeaker (*context.layout, count, p.x, p.y, p.z);
    if (nearest >= 0)
        gains[nearest] = 1.0f;
}
} // namespace

void computeVBAPGains2D (const SpeakerLayout& layout, float azimuth, float* gains) noexcept
{
    pan2D (layout, layout.numSpeakers, azimuth, gains);
}

int VBAPAlgorithm::nearestSpeaker (const SpeakerLayout& layout, int count, float x, float y, float z) noexcept
{
    count = std::min (count, SpeakerLayout::maxSpeakers);
    Vector3 directions[SpeakerLayout::maxSpeakers];
    for (int s = 0; s < count; ++s)
        directions[s] =
            Vector3::fromAngles (layout.speakers[(size_t) s].azimuth, layout.speakers[(size_t) s].elevation);
    return nearestDirection (directions, count, { x, y, z });
}

void VBAPAlgorithm::panDirection (float azimuth, float elevation, const LayoutContext& context, float* gains,
                                  int count) noexcept
{
    panDirection (Vector3::fromAngles (azimuth, elevation), azimuth, context, gains, count);
}

void VBAPAlgorithm::panDirection (const Vector3& p, float azimuth, const LayoutContext& context, float* gains,
                                  int count) noexcept
{
    if (count <= 0 || context.layout == nullptr)
        return;

    std::fill (gains, gains + count, 0.0f);
    const SpeakerLayout& layout = *context.layout;
    count = std::min (count, layout.numSpeakers);
    if (count <= 0)
        return;

    if (context.triangles == nullptr || context.triangles->empty())
    {
        bool hasHeight = false;
        for (int s = 0; s < count; ++s)
            hasHeight = hasHeight || std::abs (layout.speakers[(size_t) s].elevation) > 0.0175f;

        if (! hasHeight)
        {
            pan2D (layout, count, azimuth, gains);
            return;
        }

        panToNearest (p, context, gains, count);
        return;
    }

    // The full search's rule: among candidate triangles that are admissible (every raw gain at
    // least -1e-6) the smallest gain sum, the earlier triangle on equal sums. The index lists,
    // in order, every candidate that can win for this direction, so scanning it picks the same.
    Choice choice;
    const auto& triangles = *context.triangles;
    int listed = 0;
    const std::uint16_t* candidates =
        context.triangleIndex != nullptr ? context.triangleIndex->candidates (p, triangles.size(), listed) : nullptr;
    if (candidates != nullptr)
        for (int c = 0; c < listed; ++c)
            choice.offer (triangles[candidates[c]], p);
    else
        for (const auto& t : triangles)
            if (t.candidate)
                choice.offer (t, p);

    if (choice.triangle == nullptr)
    {
        panBelowRing (p, azimuth, context, gains, count);
        return;
    }

    float power = 0.0f;
    for (float& g : choice.gains)
    {
        g = std::max (g, 0.0f);
        power += g * g;
    }
    const float norm = power > 1e-12f ? 1.0f / std::sqrt (power) : 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        const int s = choice.triangle->speakers[(size_t) r];
        if (s >= 0 && s < count)
            gains[s] = choice.gains[r] * norm;
    }
}

void VBAPAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                  int count) const
{
    panDirection (source.azimuth, source.elevation, context, gains, count);
}
