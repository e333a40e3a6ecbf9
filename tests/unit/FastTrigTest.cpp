#include "engine/FastTrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Each approximation against libm in double precision over a dense grid; the bounds are the
// measured maxima rounded up, so a coarser polynomial or a wrong fold fails at once.
namespace
{
constexpr double twoPi = 2.0 * M_PI;

// Angular distance, so that -pi and pi count as equal.
double angleError (double a, double b)
{
    return std::abs (std::remainder (a - b, twoPi));
}
} // namespace

TEST (FastTrig, Atan2IsWithin2e6RadiansEverywhere)
{
    // Every direction on a fine circle, and a 1001 x 1001 grid at three scales (including
    // the axes, the diagonals and zero), both signs of each coordinate.
    double worst = 0.0;
    for (int i = 0; i < 1 << 22; ++i)
    {
        const double angle = -M_PI + twoPi * (double) i / (double) (1 << 22);
        const auto x = (float) std::cos (angle), y = (float) std::sin (angle);
        worst = std::max (worst, angleError (fasttrig::atan2 (y, x), std::atan2 ((double) y, (double) x)));
    }
    for (const double scale : { 1.0e-20, 1.0, 1.0e20 })
        for (int i = -500; i <= 500; ++i)
            for (int j = -500; j <= 500; ++j)
            {
                const auto x = (float) (scale * i / 500.0), y = (float) (scale * j / 500.0);
                worst = std::max (worst, angleError (fasttrig::atan2 (y, x), std::atan2 ((double) y, (double) x)));
            }
    EXPECT_LT (worst, 2.0e-6);
    EXPECT_EQ (fasttrig::atan2 (0.0f, 0.0f), 0.0f);
    EXPECT_EQ (fasttrig::atan2 (0.0f, -1.0f), fasttrig::pi);
    EXPECT_EQ (fasttrig::atan2 (-0.0f, -1.0f), -fasttrig::pi);
}

TEST (FastTrig, SineIsWithin4e6AndCosineWithin7e7OverOneTurn)
{
    double worstSine = 0.0, worstCosine = 0.0;
    constexpr int steps = 1 << 22;
    for (int i = 0; i <= steps; ++i)
    {
        const float phase = std::clamp ((float) (-M_PI + twoPi * (double) i / steps), -fasttrig::pi, fasttrig::pi);
        float sine, cosine;
        fasttrig::sinCosWrapped (phase, sine, cosine);
        worstSine = std::max (worstSine, std::abs (sine - std::sin ((double) phase)));
        worstCosine = std::max (worstCosine, std::abs (cosine - std::cos ((double) phase)));
    }
    EXPECT_LT (worstSine, 4.0e-6);
    EXPECT_LT (worstCosine, 7.0e-7);
}

TEST (FastTrig, WrapKeepsThePhaseModuloATurnToFloatPrecision)
{
    // Synthesis phases reach a few thousand radians before they are wrapped. The wrapped
    // phase lies within half a turn (up to the rounding of phase / 2pi) and stays congruent
    // to the input; the float value of 2pi costs about 8e-8 of the phase per turn removed.
    double worstCongruence = 0.0, worstRange = 0.0, worstSinCos = 0.0;
    constexpr int steps = 1 << 22;
    for (int i = 0; i <= steps; ++i)
    {
        const auto phase = (float) (-4000.0 + 8000.0 * (double) i / steps);
        const float wrapped = fasttrig::wrapPhase (phase);
        const double scale = std::max (1.0, std::abs ((double) phase));
        worstCongruence = std::max (worstCongruence, angleError (wrapped, phase) / scale);
        worstRange = std::max (worstRange, (std::abs ((double) wrapped) - M_PI) / scale);

        float sine, cosine;
        fasttrig::sinCos (phase, sine, cosine);
        const double error =
            std::max (std::abs (sine - std::sin ((double) phase)), std::abs (cosine - std::cos ((double) phase)));
        worstSinCos = std::max (worstSinCos, (error - 4.0e-6) / scale);
    }
    EXPECT_LT (worstCongruence, 1.0e-7);
    EXPECT_LT (worstRange, 1.0e-7);
    EXPECT_LT (worstSinCos, 1.0e-7);

    for (const float inside : { 0.0f, 1.0f, -3.0f, 3.14f })
        EXPECT_EQ (fasttrig::wrapPhase (inside), inside);
}
