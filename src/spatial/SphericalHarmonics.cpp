#include "spatial/SphericalHarmonics.h"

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

float evalSH (int acn, float azimuth, float elevation) noexcept
{
    if (acn < 0 || acn >= maxAmbisonicChannels)
        return 0.0f;

    const int n = orderOf (acn);
    const int degree = acn - n * n - n;
    const int m = degree < 0 ? -degree : degree;

    // Trigonometry once per call: sin/cos of el and of az; multiples of az by recurrence.
    const double x = std::sin ((double) elevation);
    const double ce = std::cos ((double) elevation);
    const double sa = std::sin ((double) azimuth);
    const double ca = std::cos ((double) azimuth);

    double sinM = 0.0, cosM = 1.0; // sin (m az), cos (m az)
    for (int k = 0; k < m; ++k)
    {
        const double s = sinM * ca + cosM * sa;
        cosM = cosM * ca - sinM * sa;
        sinM = s;
    }

    // Associated Legendre P_n^m (sin el) without the Condon-Shortley phase, by the upward
    // recurrence in n from P_m^m = (2m - 1)!! ce^m.
    double pmm = 1.0;
    for (int k = 1; k <= m; ++k)
        pmm *= (double) (2 * k - 1) * ce;

    double p = pmm;
    if (n > m)
    {
        double prev = pmm;
        double cur = x * (double) (2 * m + 1) * pmm;
        for (int l = m + 2; l <= n; ++l)
        {
            const double next = ((double) (2 * l - 1) * x * cur - (double) (l + m - 1) * prev) / (double) (l - m);
            prev = cur;
            cur = next;
        }
        p = cur;
    }

    const double azimuthTerm = degree > 0 ? cosM : (degree < 0 ? sinM : 1.0);
    return (float) (sn3dFactors.value[(size_t) acn] * p * azimuthTerm);
}
