#pragma once

#include "spatial/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct VBAPTriangle;

// Which speaker triples can be VBAP's pick for a direction, found without scanning them all.
// The sphere is cut into cells (a grid on each face of a cube around the listener); each
// cell lists, in the triples' own order, every candidate triple the full search could choose
// for a direction in that cell. A triple is left out of a cell only when a bound proves, with the
// float rounding of the gains and their sum accounted for, that it is either never admissible
// there or always beaten outright by a triple that is always admissible there. Scanning a
// cell's list with the full search's rule therefore picks the same triple and the same gains.
// Built off the audio thread; looked up on it without allocating.
class VBAPTriangleIndex
{
public:
    static constexpr int levels = 4; // cube faces split in halves this often
    static constexpr int cellsPerSide = 1 << levels;
    static constexpr int numCells = 6 * cellsPerSide * cellsPerSide;

    // Rebuilds the lists for a layout's triples (may allocate); no triples leave it empty.
    void build (const std::vector<VBAPTriangle>& triangles);

    // The triples to scan for a source vector that is a unit vector up to float rounding
    // (built from angles, or normalised), or nullptr when the index cannot answer (not built for `triangleCount`
    // triples, or a vector that is not finite): then every triple must be scanned.
    const std::uint16_t* candidates (const Vector3& p, size_t triangleCount, int& count) const noexcept;

    size_t builtFor() const noexcept { return numTriangles; }
    // The lists' mean length over the cells.
    double meanListLength() const noexcept;

    // The cell a source vector falls in (-1 when it is not finite or zero).
    static int cellOf (const Vector3& p) noexcept;

    // A cell's list: a stretch of the shared entries.
    struct Cell
    {
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };

private:
    size_t numTriangles = 0;
    std::vector<Cell> cells;            // numCells entries once built
    std::vector<std::uint16_t> entries; // the cells' lists, each in triple order
};
