#include "spatial/VBAPTriangleIndex.h"

#include "spatial/SpeakerLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using Vec = std::array<double, 3>;

constexpr int half = VBAPTriangleIndex::cellsPerSide / 2;
// The bounds below are proofs about float arithmetic, so every slack is on the safe side.
constexpr double unitRoundoff = 1.0 / 16777216.0; // 2^-24
// A source vector from float sines and cosines is a unit vector to within this, relatively.
constexpr double lengthSlack = 2e-6;
// A cell's edge is widened by this (in face coordinates) beyond what its index covers, more
// than the rounding of the division that finds the cell.
constexpr double edgeSlack = 1e-6;
constexpr double absoluteSlack = 1e-12;
// A gain below this float makes a triple inadmissible (the full search's test).
const double admissibleLimit = (double) -1e-6f;

double dot (const Vec& a, const Vec& b) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double norm (const Vec& a) noexcept
{
    return std::sqrt (dot (a, a));
}

// Face f looks along axis faceAxes[f / 2][0], positive for even f; its face coordinates u
// and v are the other two axes, in this order.
constexpr int faceAxes[3][3] = { { 0, 1, 2 }, { 1, 0, 2 }, { 2, 0, 1 } };

int axisCell (float x) noexcept
{
    // Split on the sign first, so a cell on either side of 0 never holds the other side.
    if (x >= 0.0f)
        return half + std::min ((int) (x * (float) half), half - 1);
    return half - 1 - std::min ((int) (-x * (float) half), half - 1);
}

// The face-coordinate range a cell's index covers, widened by edgeSlack except at 0 and +-1.
double cellLow (int i) noexcept
{
    if (i == half)
        return 0.0;
    return std::max (-1.0, (double) (i - half) / half - edgeSlack);
}

double cellHigh (int i) noexcept
{
    if (i == half - 1)
        return 0.0;
    return std::min (1.0, (double) (i - half + 1) / half + edgeSlack);
}

// A patch of the sphere: the directions of one face whose coordinates lie in a rectangle,
// bounded by four great-circle arcs between its corners.
class Region
{
public:
    Region (int faceIndex, double uLow, double uHigh, double vLow, double vHigh) noexcept :
        face (faceIndex),
        uRange { uLow, uHigh },
        vRange { vLow, vHigh }
    {
        const std::array<Vec, 4> corners { direction (uLow, vLow), direction (uHigh, vLow), direction (uHigh, vHigh),
                                           direction (uLow, vHigh) };
        for (size_t c = 0; c < 4; ++c)
        {
            Arc& arc = arcs[c];
            const Vec& to = corners[(c + 1) % 4];
            arc.from = corners[c];
            arc.cosine = dot (arc.from, to);
            for (size_t i = 0; i < 3; ++i)
                arc.across[i] = to[i] - arc.cosine * arc.from[i];
            const double length = norm (arc.across);
            arc.degenerate = length < 1e-15;
            if (! arc.degenerate)
                for (auto& x : arc.across)
                    x /= length;
        }
    }

    // The least of a . p over the unit directions p of the patch: a . p has no minimum on the
    // sphere but at -a, so elsewhere it lies on an edge.
    double minimum (const Vec& a) const noexcept
    {
        const int* axes = faceAxes[face / 2];
        const double along = -a[(size_t) axes[0]] * (face % 2 == 0 ? 1.0 : -1.0);
        if (along > 0.0)
        {
            const double u = -a[(size_t) axes[1]] / along, v = -a[(size_t) axes[2]] / along;
            if (u >= uRange[0] && u <= uRange[1] && v >= vRange[0] && v <= vRange[1])
                return -norm (a);
        }

        double least = dot (a, arcs[0].from);
        for (const auto& arc : arcs)
        {
            // Along the arc a . p(t) = alpha cos t + beta sin t, for t from 0 to its length;
            // the sinusoid's low point -R lies on the arc when its angle does.
            const double alpha = dot (a, arc.from);
            least = std::min (least, alpha);
            if (arc.degenerate)
                continue;
            const double beta = dot (a, arc.across);
            const double amplitude = std::sqrt (alpha * alpha + beta * beta);
            if (-beta >= 0.0 && -alpha >= arc.cosine * amplitude)
                least = std::min (least, -amplitude);
        }
        return least;
    }

    double maximum (const Vec& a) const noexcept { return -minimum ({ -a[0], -a[1], -a[2] }); }

private:
    struct Arc
    {
        Vec from, across; // across: the unit vector at right angles to `from`, towards the arc's end
        double cosine;    // of the arc's length, less than a half turn
        bool degenerate;
    };

    Vec direction (double u, double v) const noexcept
    {
        const int* axes = faceAxes[face / 2];
        Vec q {};
        q[(size_t) axes[0]] = face % 2 == 0 ? 1.0 : -1.0;
        q[(size_t) axes[1]] = u;
        q[(size_t) axes[2]] = v;
        const double length = norm (q);
        return { q[0] / length, q[1] / length, q[2] / length };
    }

    int face;
    std::array<double, 2> uRange, vRange;
    std::array<Arc, 4> arcs {};
};

// A bound on a value that is a . p for a unit direction times a length within lengthSlack of 1.
double scaledLow (double x) noexcept
{
    return x >= 0.0 ? x * (1.0 - lengthSlack) : x * (1.0 + lengthSlack);
}

double scaledHigh (double x) noexcept
{
    return x >= 0.0 ? x * (1.0 + lengthSlack) : x * (1.0 - lengthSlack);
}

// A triple's rows and gain sum as exact doubles of the stored floats.
struct Triple
{
    std::array<Vec, 3> rows;
    Vec sum;
};

class Builder
{
public:
    Builder (const std::vector<VBAPTriangle>& triangles, std::vector<VBAPTriangleIndex::Cell>& cellsToFill,
             std::vector<std::uint16_t>& entriesToFill) :
        cells (cellsToFill),
        entries (entriesToFill)
    {
        for (const auto& t : triangles)
        {
            candidate.push_back (t.candidate);
            Triple triple;
            for (size_t r = 0; r < 3; ++r)
            {
                for (size_t i = 0; i < 3; ++i)
                    triple.rows[r][i] = (double) t.inverse[3 * r + i];
            }
            for (size_t i = 0; i < 3; ++i)
                triple.sum[i] = triple.rows[0][i] + triple.rows[1][i] + triple.rows[2][i];
            triples.push_back (triple);
        }
    }

    void run()
    {
        std::vector<std::uint16_t> all;
        for (size_t t = 0; t < triples.size(); ++t)
            if (candidate[t])
                all.push_back ((std::uint16_t) t);
        for (int face = 0; face < 6; ++face)
            refine (face, 0, 0, VBAPTriangleIndex::cellsPerSide, all);
    }

private:
    // Narrows a block of span x span cells starting at (i, j) to the triples that may win in
    // it, then its quarters, down to single cells; a block left with one triple or none
    // shares that list with all its cells.
    void refine (int face, int i, int j, int span, const std::vector<std::uint16_t>& list)
    {
        const Region region (face, cellLow (i), cellHigh (i + span - 1), cellLow (j), cellHigh (j + span - 1));
        const std::vector<std::uint16_t> kept = prune (region, list);

        if (span == 1 || kept.size() <= 1)
        {
            const auto begin = (std::uint32_t) entries.size();
            entries.insert (entries.end(), kept.begin(), kept.end());
            for (int a = i; a < i + span; ++a)
                for (int b = j; b < j + span; ++b)
                {
                    const auto cell =
                        (size_t) ((face * VBAPTriangleIndex::cellsPerSide + a) * VBAPTriangleIndex::cellsPerSide + b);
                    cells[cell] = { begin, (std::uint32_t) kept.size() };
                }
            return;
        }

        const int h = span / 2;
        refine (face, i, j, h, kept);
        refine (face, i + h, j, h, kept);
        refine (face, i, j + h, h, kept);
        refine (face, i + h, j + h, h, kept);
    }

    std::vector<std::uint16_t> prune (const Region& region, const std::vector<std::uint16_t>& list) const
    {
        // The largest size of each coordinate of a source vector in the patch.
        Vec largest {};
        for (size_t axis = 0; axis < 3; ++axis)
        {
            Vec e {};
            e[axis] = 1.0;
            largest[axis] = std::max (region.maximum (e), -region.minimum (e)) * (1.0 + lengthSlack);
        }

        // Rounding of one gain (three products, two sums) and of the gain sum (two more sums).
        const auto weighted = [&] (const Vec& row) {
            return std::abs (row[0]) * largest[0] + std::abs (row[1]) * largest[1] + std::abs (row[2]) * largest[2];
        };

        struct Candidate
        {
            std::uint16_t index;
            double sumError;
            bool alwaysAdmissible;
        };
        std::vector<Candidate> candidates;
        for (const auto index : list)
        {
            const Triple& t = triples[index];
            bool never = false, always = true;
            double sumError = absoluteSlack;
            for (const auto& row : t.rows)
            {
                const double rounding = 4.0 * unitRoundoff * weighted (row) + absoluteSlack;
                sumError += 8.0 * unitRoundoff * weighted (row);
                const double high = scaledHigh (region.maximum (row)) + rounding;
                const double low = scaledLow (region.minimum (row)) - rounding;
                never = never || high < admissibleLimit;
                always = always && low >= admissibleLimit;
            }
            if (! never)
                candidates.push_back ({ index, sumError, always });
        }

        std::vector<std::uint16_t> kept;
        for (const auto& t : candidates)
        {
            bool beaten = false;
            for (const auto& h : candidates)
            {
                if (beaten)
                    break;
                if (! h.alwaysAdmissible || h.index == t.index)
                    continue;
                // t's float sum is above h's everywhere in the patch, and h is admissible there.
                const Vec& st = triples[t.index].sum;
                const Vec& sh = triples[h.index].sum;
                const double gap = scaledLow (region.minimum ({ st[0] - sh[0], st[1] - sh[1], st[2] - sh[2] }));
                beaten = gap > t.sumError + h.sumError;
            }
            if (! beaten)
                kept.push_back (t.index);
        }
        return kept;
    }

    std::vector<Triple> triples;
    std::vector<bool> candidate;
    std::vector<VBAPTriangleIndex::Cell>& cells;
    std::vector<std::uint16_t>& entries;
};
} // namespace

int VBAPTriangleIndex::cellOf (const Vector3& p) noexcept
{
    if (! (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.z)))
        return -1;

    const float ax = std::abs (p.x), ay = std::abs (p.y), az = std::abs (p.z);
    int axis;
    float along, u, v;
    if (ax >= ay && ax >= az)
        axis = 0, along = p.x, u = p.y, v = p.z;
    else if (ay >= az)
        axis = 1, along = p.y, u = p.x, v = p.z;
    else
        axis = 2, along = p.z, u = p.x, v = p.y;
    if (along == 0.0f)
        return -1;

    const float size = std::abs (along);
    const int face = 2 * axis + (along < 0.0f ? 1 : 0);
    return (face * cellsPerSide + axisCell (u / size)) * cellsPerSide + axisCell (v / size);
}

void VBAPTriangleIndex::build (const std::vector<VBAPTriangle>& triangles)
{
    numTriangles = 0;
    cells.clear();
    entries.clear();
    if (triangles.empty() || triangles.size() > 65535)
        return;

    cells.assign ((size_t) numCells, {});
    Builder (triangles, cells, entries).run();
    numTriangles = triangles.size();
}

const std::uint16_t* VBAPTriangleIndex::candidates (const Vector3& p, size_t triangleCount, int& count) const noexcept
{
    if (numTriangles == 0 || triangleCount != numTriangles)
        return nullptr;
    const int cell = cellOf (p);
    if (cell < 0)
        return nullptr;
    const Cell& c = cells[(size_t) cell];
    count = (int) c.count;
    return entries.data() + c.begin;
}

double VBAPTriangleIndex::meanListLength() const noexcept
{
    if (cells.empty())
        return 0.0;
    double total = 0.0;
    for (const auto& c : cells)
        total += c.count;
    return total / (double) cells.size();
}
