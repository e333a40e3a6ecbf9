#include "spatial/SphericalHarmonics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// sqrt ((2 - delta_m0) * (n - |m|)! / (n + |m|)!) for every ACN channel, built once.
struct SN3DFactors
{
    std::array<double, maxAmbisonicChannels> value {};

    SN3DFactors()
    {
        for (int acn = 0; acn < maxAmbisonicChannels; ++acn)
        {
            const int n = (int) std::sqrt ((double) acn);
            const int m = std::abs (acn - n * n - n);
            double ratio = 1.0; // (n - m)! / (n + m)!
            for (int i = n - m + 1; i <= n + m; ++i)
                ratio /= (double) i;
            value[(size_t) acn] = std::sqrt ((m == 0 ? 1.0 : 2.0) * ratio);
        }
    }
};

const SN3DFactors sn3dFactors;

int orderOf (int acn) noexcept
{
    int n = 0;
    while ((n + 1) * (n + 1) <= acn)
        ++n;
    return n;
}
} // namespace

namespace
{
// sin (m az) and cos (m az) for m = 0..6, by the angle-sum recurrence from sin az and cos az.
struct AzimuthTerms
{
    std::array<double, maxAmbisonicOrder + 1> sinM {}, cosM {};

    explicit AzimuthTerms (float azimuth) noexcept
    {
        const double sa = std::sin ((double) azimuth);
        const double ca = std::cos ((double) azimuth);
        sinM[0] = 0.0;
        cosM[0] = 1.0;
        for (size_t m = 1; m < sinM.size(); ++m)
        {
            sinM[m] = sinM[m - 1] * ca + cosM[m - 1] * sa;
            cosM[m] = cosM[m - 1] * ca - sinM[m - 1] * sa;
        }
    }
};

// Associated Legendre P_n^m (x) for x = sin el, ce = cos el, without the Condon-Shortley
// phase, by the upward recurrence in n from P_m^m = (2m - 1)!! ce^m.
double legendre (int n, int m, double x, double ce) noexcept
{
    double pmm = 1.0;
    for (int k = 1; k <= m; ++k)
        pmm *= (double) (2 * k - 1) * ce;
    if (n == m)
        return pmm;

    double prev = pmm;
    double cur = x * (double) (2 * m + 1) * pmm;
    for (int l = m + 2; l <= n; ++l)
    {
        const double next = ((double) (2 * l - 1) * x * cur - (double) (l + m - 1) * prev) / (double) (l - m);
        prev = cur;
        cur = next;
    }
    return cur;
}

float harmonic (int acn, int n, double legendreValue, const AzimuthTerms& az) noexcept
{
    const int degree = acn - n * n - n;
    const auto m = (size_t) (degree < 0 ? -degree : degree);
    const double azimuthTerm = degree > 0 ? az.cosM[m] : (degree < 0 ? az.sinM[m] : 1.0);
    return (float) (sn3dFactors.value[(size_t) acn] * legendreValue * azimuthTerm);
}
} // namespace

float evalSH (int acn, float azimuth, float elevation) noexcept
{
    if (acn < 0 || acn >= maxAmbisonicChannels)
        return 0.0f;

    const int n = orderOf (acn);
    const int degree = acn - n * n - n;
    const int m = degree < 0 ? -degree : degree;
    const double x = std::sin ((double) elevation);
    const double ce = std::cos ((double) elevation);
    return harmonic (acn, n, legendre (n, m, x, ce), AzimuthTerms (azimuth));
}

void evalSHUpTo (int order, float azimuth, float elevation, float* values) noexcept
{
    order = std::clamp (order, 0, maxAmbisonicOrder);
    const double x = std::sin ((double) elevation);
    const double ce = std::cos ((double) elevation);
    const AzimuthTerms az (azimuth);

    for (int n = 0; n <= order; ++n)
        for (int acn = n * n; acn < (n + 1) * (n + 1); ++acn)
        {
            const int degree = acn - n * n - n;
            values[acn] = harmonic (acn, n, legendre (n, degree < 0 ? -degree : degree, x, ce), az);
        }
}
