/*
 * Tests evalSH, the real spherical harmonics in ACN order. Orders 0 to 3 are compared with closed
 * forms, and orders 4 to 6 are checked by numerical SN3D orthogonality. It also covers
 * out-of-range indices, the zenith, the sign of left, and evalSHUpTo matched bit for bit.
 */
#include "spatial/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

using ClosedForm = std::function<double (double az, double el)>;

// Index k has order n = floor(sqrt k) and degree m = k - n^2 - n. Negative m takes sin(|m| a) and
// positive m takes cos(m a); for example, k = 4 gives n = 2, m = -2 and sin 2a.
const ClosedForm closedForms[16] = {
    [] (double, double) { return 1.0; },
    [] (double a, double e) { return std::cos (e) * std::sin (a); },
    [] (double, double e) { return std::sin (e); },
    [] (double a, double e) { return std::cos (e) * std::cos (a); },
    [] (double a, double e) { return 0.8660254 * std::pow (std::cos (e), 2) * std::sin (2 * a); },
    [] (double a, double e) { return 1.7320508 * std::sin (e) * std::cos (e) * std::sin (a); },
    [] (double, double e) { return 1.5 * std::pow (std::sin (e), 2) - 0.5; },
    [] (double a, double e) { return 1.7320508 * std::sin (e) * std::cos (e) * std::cos (a); },
    [] (double a, double e) { return 0.8660254 * std::pow (std::cos (e), 2) * std::cos (2 * a); },
    [] (double a, double e) { return 0.7905694 * std::pow (std::cos (e), 3) * std::sin (3 * a); },
    [] (double a, double e) { return 1.9364917 * std::sin (e) * std::pow (std::cos (e), 2) * std::sin (2 * a); },
    [] (double a, double e) { return 0.6123724 * std::cos (e) * (5 * std::pow (std::sin (e), 2) - 1) * std::sin (a); },
    [] (double, double e) { return 0.5 * std::sin (e) * (5 * std::pow (std::sin (e), 2) - 3); },
    [] (double a, double e) { return 0.6123724 * std::cos (e) * (5 * std::pow (std::sin (e), 2) - 1) * std::cos (a); },
    [] (double a, double e) { return 1.9364917 * std::sin (e) * std::pow (std::cos (e), 2) * std::cos (2 * a); },
    [] (double a, double e) { return 0.7905694 * std::pow (std::cos (e), 3) * std::cos (3 * a); },
};
} // namespace

TEST (SphericalHarmonics, MatchesClosedFormsUpToThirdOrder)
{
    const double directions[][2] = {
        { 0, 0 }, { 0.3, 0.2 }, { -2.1, 0.9 }, { 3.0, -1.2 }, { 1.5708, 0 }, { -0.7, -0.4 }
    };
    for (int acn = 0; acn < 16; ++acn)
        for (const auto& d : directions)
            EXPECT_NEAR (evalSH (acn, (float) d[0], (float) d[1]), closedForms[acn](d[0], d[1]), 2e-6)
                << "ACN " << acn << " az " << d[0] << " el " << d[1];
}

TEST (SphericalHarmonics, OrdersFourToSixAreSN3DOrthogonal)
{
    // Midpoint rule in sin(el) and an exact uniform rule in azimuth.
    constexpr int zSteps = 600, azSteps = 32;
    std::vector<std::vector<double>> values (49, std::vector<double> ((size_t) (zSteps * azSteps)));
    for (int i = 0; i < zSteps; ++i)
    {
        // Uniform steps in z = sin(el) give every cell the same area on the sphere. Thirty-two
        // azimuth steps integrate exactly the azimuthal frequencies up to 12 that products of
        // order-6 harmonics reach.
        const double z = -1.0 + (i + 0.5) * 2.0 / zSteps;
        const float el = (float) std::asin (z);
        for (int j = 0; j < azSteps; ++j)
        {
            const float az = (float) (-pi + j * 2.0 * pi / azSteps);
            for (int k = 0; k < 49; ++k)
                values[(size_t) k][(size_t) (i * azSteps + j)] = evalSH (k, az, el);
        }
    }

    // Each cell spans dz x daz, and the cells sum to 4 pi.
    const double cell = (2.0 / zSteps) * (2.0 * pi / azSteps);
    for (int k = 16; k < 49; ++k)
    {
        const int n = (int) std::sqrt ((double) k);
        for (int l = 0; l < 49; ++l)
        {
            double integral = 0.0;
            for (size_t p = 0; p < values[0].size(); ++p)
                integral += values[(size_t) k][p] * values[(size_t) l][p];
            integral *= cell;
            // Under SN3D a harmonic of order n integrates against itself to 4 pi / (2n + 1), for
            // example 4 pi / 9 = 1.396 at order 4, and to 0 against any other harmonic.
            const double expected = k == l ? 4.0 * pi / (2 * n + 1) : 0.0;
            EXPECT_NEAR (integral, expected, 2e-3) << "ACN " << k << " x " << l;
        }
    }
}

TEST (SphericalHarmonics, OutOfRangeIndicesAreZero)
{
    // Only ACN 0 to 48, orders up to 6, are defined.
    for (int acn : { -1, 49, 100 })
        EXPECT_EQ (evalSH (acn, 0.4f, 0.3f), 0.0f);
}

TEST (SphericalHarmonics, ZenithKeepsOnlyZonalHarmonics)
{
    for (int acn = 0; acn < 49; ++acn)
    {
        const int n = (int) std::sqrt ((double) acn);
        // Zonal harmonics have m = 0 and sit at ACN n^2 + n. At the zenith they equal 1 for any
        // azimuth, and all others vanish.
        const bool zonal = acn == n * n + n;
        EXPECT_NEAR (evalSH (acn, 0.8f, (float) (pi / 2)), zonal ? 1.0f : 0.0f, 1e-5f) << "ACN " << acn;
    }
}

TEST (SphericalHarmonics, LeftIsPositiveY)
{
    // ACN 1 is cos e sin a, so an azimuth of +pi/2 gives 1 there and 0 for ACN 3.
    EXPECT_NEAR (evalSH (1, (float) (pi / 2), 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (evalSH (3, (float) (pi / 2), 0.0f), 0.0f, 1e-6f);
}

TEST (SphericalHarmonics, AllAtOnceGivesEachHarmonicsBits)
{
    // Every order, on a grid that includes the poles, both signs and angles beyond a turn.
    for (int order = 0; order <= maxAmbisonicOrder; ++order)
        for (float az = -7.0f; az <= 7.0f; az += 0.37f)
            for (float el = -1.5707964f; el <= 1.5707964f; el += 0.19634955f)
            {
                float values[maxAmbisonicChannels] {};
                evalSHUpTo (order, az, el, values);
                // Only the first (order + 1)^2 values belong to this order, and each must equal
                // evalSH exactly, not just nearly.
                for (int k = 0; k < (order + 1) * (order + 1); ++k)
                    ASSERT_EQ (values[k], evalSH (k, az, el)) << "order " << order << " acn " << k;
            }
}
