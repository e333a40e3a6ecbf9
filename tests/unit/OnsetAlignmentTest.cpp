/*
 * Checks OnsetAlignment. With both stored delays at zero, compute estimates each ear's onset and
 * shifts only the later ear by the difference. Nonzero stored delays are reported as given, with
 * no shift.
 */
#include "spatial/OnsetAlignment.h"

#include <gtest/gtest.h>

#include <vector>

TEST (OnsetAlignment, EstimatedOnsetsAlignTheLaterEar)
{
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    left[5] = 1.0f;
    right[17] = -0.5f;
    right[16] = 0.04f; // below a tenth of the peak

    // The right onset is 17, not 16, because 0.04 is under a tenth of the 0.5 peak magnitude;
    // shiftR is 17 - 5 = 12.
    const auto a = OnsetAlignment::compute (left.data(), right.data(), 64, 0.0f, 0.0f);
    EXPECT_EQ (a.shiftL, 0);
    EXPECT_EQ (a.shiftR, 12);
    EXPECT_EQ (a.delayL, 5.0f);
    EXPECT_EQ (a.delayR, 17.0f);

    EXPECT_EQ (OnsetAlignment::estimateOnset (std::vector<float> (64, 0.0f).data(), 64), 0);
    std::vector<float> late (64, 0.0f);
    late[40] = 1.0f;
    EXPECT_EQ (OnsetAlignment::estimateOnset (late.data(), 64), 0);
}

TEST (OnsetAlignment, StoredDelaysAreAppliedWithoutShifting)
{
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    left[0] = right[0] = 1.0f;

    const auto a = OnsetAlignment::compute (left.data(), right.data(), 64, 3.5f, 21.25f);
    EXPECT_EQ (a.shiftL, 0);
    EXPECT_EQ (a.shiftR, 0);
    EXPECT_EQ (a.delayL, 3.5f);
    EXPECT_EQ (a.delayR, 21.25f);
}
