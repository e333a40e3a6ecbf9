#include "engine/DelayLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// The sum plane must always hold exactly left + right of the same frame: the L+R taps and the
// feedback tap read it instead of adding the sides themselves. Frames are written one at a
// time and in blocks that cross the end of the ring; a non-finite side is silenced by the
// repair, and the sum follows it.
TEST (DelayLines, SumPlaneHoldsLeftPlusRightThroughWritesWrapsAndRepairs)
{
    DelayLines lines;
    lines.allocate (1000.0); // 32768 samples
    const int size = lines.size();
    ASSERT_EQ (size, 32768);
    // Each plane starts on a multiple of its own size (below the 2 MB page size).
    for (auto plane : { DelayLines::Plane::left, DelayLines::Plane::right, DelayLines::Plane::sum })
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (lines.plane (plane)) % ((std::uintptr_t) size * sizeof (float)),
                   0u);

    // Walk the write index close to the end of the ring, then write a block across it.
    for (int n = 0; n < size - 5; ++n)
        lines.write (0.001f * (float) (n % 7), -0.002f * (float) (n % 5));
    std::vector<float> l (16), r (16);
    for (size_t j = 0; j < l.size(); ++j)
    {
        l[j] = 0.1f + 0.01f * (float) j;
        r[j] = 0.3f - 0.017f * (float) j;
    }
    const int before = lines.getWriteIndex();
    lines.writeBlock (l.data(), r.data(), (int) l.size());
    EXPECT_EQ (lines.getWriteIndex(), (before + 16) & lines.mask());

    for (int j = 0; j < 16; ++j)
    {
        const int i = (before + j) & lines.mask();
        EXPECT_EQ (lines.left (i), l[(size_t) j]);
        EXPECT_EQ (lines.right (i), r[(size_t) j]);
    }
    for (int i = 0; i < size; ++i)
        ASSERT_EQ (lines.sum (i), lines.left (i) + lines.right (i)) << i;

    // A non-finite side in the last block: that side becomes silence, the other side stays,
    // and the sum is their new sum.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    l[3] = nan;
    r[9] = std::numeric_limits<float>::infinity();
    const int start = lines.getWriteIndex();
    lines.writeBlock (l.data(), r.data(), 16);
    EXPECT_TRUE (lines.repairRecent (16));
    const int at3 = (start + 3) & lines.mask(), at9 = (start + 9) & lines.mask();
    EXPECT_EQ (lines.left (at3), 0.0f);
    EXPECT_EQ (lines.right (at3), r[3]);
    EXPECT_EQ (lines.sum (at3), r[3]);
    EXPECT_EQ (lines.left (at9), l[9]);
    EXPECT_EQ (lines.right (at9), 0.0f);
    EXPECT_EQ (lines.sum (at9), l[9]);
    for (int i = 0; i < size; ++i)
        ASSERT_EQ (lines.sum (i), lines.left (i) + lines.right (i)) << i;
    EXPECT_FALSE (lines.repairRecent (16));

    lines.clear();
    for (int i = 0; i < size; ++i)
        ASSERT_TRUE (lines.left (i) == 0.0f && lines.right (i) == 0.0f && lines.sum (i) == 0.0f) << i;
}
} // namespace
