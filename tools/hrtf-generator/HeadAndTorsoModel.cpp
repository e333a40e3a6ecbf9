/*
 * Synthesises one impulse response per ear for a direction from a parametric head and torso. The
 * constructor places both ears on a sphere, precomputes per-bin rigid-sphere series terms,
 * tabulates their magnitude per degree of angle from the ear and smooths each row over an
 * ear-sized patch. earResponse multiplies that magnitude by a pinna echo comb, a rear shelf, a
 * torso shadow and the anti-alias taper, makes it minimum phase, applies the arrival delay, adds a
 * torso reflection found by search and returns the first numTaps samples with a faded end.
 */
#include "HeadAndTorsoModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double degToRad = pi / 180.0;
constexpr double publishedPinnaRate = 44100.0; // Hz, the unit of the pinna echo delays
constexpr double causalMarginSamples = 12.0;   // room for the band-limited onset before t = 0
constexpr double antiAliasStartHz = 16000.0;
constexpr double magnitudeFloor = 1.0e-5; // -100 dB, keeps the cepstrum finite at notches
constexpr int fadeOutTaps = 32;
// 360 degrees over 1440 steps gives a quarter-degree search grid.
constexpr int reflectionSearchSteps = 1440;
constexpr int earPatchHalfWidthDeg = 15; // about 2.5 cm of surface on an adult head

double dot (const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 operator+ (const Vec3& a, const Vec3& b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
Vec3 operator- (const Vec3& a, const Vec3& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
Vec3 operator* (const Vec3& a, double s)
{
    return { a.x * s, a.y * s, a.z * s };
}
double length (const Vec3& a)
{
    return std::sqrt (dot (a, a));
}

// Long enough that the folded cepstrum and the delayed responses do not wrap around.
int transformSizeFor (int taps)
{
    // For example, taps = 512 keeps 2048, while taps = 600 needs 2400 and doubles to 4096.
    int size = 2048;
    while (size < 4 * taps)
        size *= 2;
    return size;
}

Vec3 unitFromAngles (double azimuthDeg, double elevationDeg)
{
    const double az = azimuthDeg * degToRad, el = elevationDeg * degToRad;
    // Azimuth 0 points along +y and azimuth 90 along +x, with elevation towards +z: azimuth 90 at
    // elevation 0 gives (1, 0, 0).
    return { std::cos (el) * std::sin (az), std::cos (el) * std::cos (az), std::sin (el) };
}
} // namespace

HeadAndTorsoModel::HeadAndTorsoModel (const HeadModelProfile& p, double rate, int taps) :
    profile (p),
    sampleRate (rate),
    numTaps (taps),
    fftSize (transformSizeFor (taps)),
    fft (fftSize)
{
    const double a = profile.sphereRadius();
    const Vec3 left = unitFromAngles (90.0 + profile.earSetBackDeg, -profile.earDropDeg);
    // The second ear mirrors the first in x.
    earPositions = { left * a, Vec3 { -left.x, left.y, left.z } * a };
    torsoCentre = { 0.0, 0.0, -(a + profile.neckLength + profile.torsoRadius) };
    // The earliest direct arrival is a/c before the head centre, so this offset still starts it
    // causalMarginSamples after time zero.
    bulkDelay = a / speedOfSound + causalMarginSamples / sampleRate;

    const int bins = fftSize / 2 + 1;
    const double nyquist = sampleRate * 0.5;
    for (int k = 0; k < bins; ++k)
    {
        const double f = k * sampleRate / fftSize;
        binFrequencies.push_back (f);
        double g = 1.0;
        // Above 16 kHz the gain falls as a squared cosine to 0 at Nyquist: at a 48 kHz rate, 20
        // kHz gives cos^2(pi/4) = 0.5.
        if (f > antiAliasStartHz)
        {
            const double c = std::cos (0.5 * pi * (f - antiAliasStartHz) / (nyquist - antiAliasStartHz));
            g = c * c;
        }
        antiAlias.push_back (g);
    }

    // Rigid sphere, plane wave, surface pressure over free-field pressure at the centre:
    // p = i / x^2 * sum (2m + 1) i^m P_m(cos theta) / h_m'(x), x = k a, h = spherical Hankel
    // of the first kind, theta measured from the propagation direction.
    const std::complex<double> I (0.0, 1.0);
    sphereSeries.resize ((size_t) bins);
    // At zero frequency x is zero and the series cannot be evaluated, so bin 0 holds a single unit
    // term.
    sphereSeries[0] = { 1.0 };
    for (int k = 1; k < bins; ++k)
    {
        const double x = 2.0 * pi * binFrequencies[(size_t) k] * a / speedOfSound;
        const auto e = std::exp (I * x);
        std::complex<double> hPrev = -I * e / x;               // h_0
        std::complex<double> h = -e * (1.0 / x + I / (x * x)); // h_1
        std::complex<double> iPower = 1.0;
        std::complex<double> sum = 0.0;
        auto& series = sphereSeries[(size_t) k];

        for (int m = 0; m < 400; ++m)
        {
            // h_m' from h_{m-1} and h_m (m >= 1); h_0' = -h_1.
            const auto hm = m == 0 ? hPrev : h;
            const auto derivative = m == 0 ? -h : hPrev - (m + 1.0) / x * hm;
            const auto term = I / (x * x) * (2.0 * m + 1.0) * iPower / derivative;
            series.push_back (term);
            sum += term;
            iPower *= I;

            // Upward recurrence h_{m+1} = (2m+1)/x h_m - h_{m-1}, advanced only from m = 1 because
            // at m = 0 hPrev and h already hold h_0 and h_1.
            if (m >= 1)
            {
                const auto next = (2.0 * m + 1.0) / x * h - hPrev;
                hPrev = h;
                h = next;
            }
            // Stops beyond order x + 10 once a term is under 1e-12 of the sum; h grows with order,
            // so a non-finite value also ends the series, which has at most 400 terms.
            if (m > x + 10.0 && std::abs (term) < 1.0e-12 * std::abs (sum))
                break;
            if (! std::isfinite (std::abs (h)))
                break;
        }
        // The longest series of any bin, so one Legendre table in pointSphereMagnitude covers
        // every bin.
        maxOrder = std::max (maxOrder, series.size());
    }

    // Tabulate per degree, then power-average with a Hann window across the ear patch;
    // angles beyond 0 and 180 degrees fold back onto the sphere.
    std::vector<std::vector<double>> pointTable;
    for (int g = 0; g <= 180; ++g)
        pointTable.push_back (pointSphereMagnitude (std::cos (g * degToRad)));

    const int w = earPatchHalfWidthDeg;
    for (int g = 0; g <= 180; ++g)
    {
        std::vector<double> power ((size_t) bins, 0.0);
        double weightSum = 0.0;
        for (int d = -w; d <= w; ++d)
        {
            // Folding: g = 5 with d = -10 reads row 5, and g = 175 with d = 10 gives 185, read as
            // row 175.
            int folded = std::abs (g + d);
            if (folded > 180)
                folded = 360 - folded;
            // Hann weight, 1 at d = 0 and never exactly zero because the divisor is w + 1: at d =
            // 15 it is about 0.0096.
            const double weight = 0.5 + 0.5 * std::cos (pi * d / (w + 1.0));
            const auto& row = pointTable[(size_t) folded];
            for (int k = 0; k < bins; ++k)
                power[(size_t) k] += weight * row[(size_t) k] * row[(size_t) k];
            weightSum += weight;
        }
        for (auto& value : power)
            value = std::sqrt (value / weightSum);
        sphereTable.push_back (std::move (power));
    }
}

std::vector<double> HeadAndTorsoModel::sphereMagnitude (double cosGamma) const
{
    const double gammaDeg = std::acos (std::clamp (cosGamma, -1.0, 1.0)) / degToRad;
    // lower is capped at 179 so that 180 degrees reads row 179 with frac 1; 30.25 degrees blends
    // rows 30 and 31 with frac 0.25.
    const int lower = std::min ((int) gammaDeg, 179);
    const double frac = gammaDeg - lower;
    const auto& a = sphereTable[(size_t) lower];
    const auto& b = sphereTable[(size_t) lower + 1];
    std::vector<double> magnitude (a.size());
    for (size_t k = 0; k < a.size(); ++k)
        magnitude[k] = a[k] + frac * (b[k] - a[k]);
    return magnitude;
}

std::vector<double> HeadAndTorsoModel::pointSphereMagnitude (double cosGamma) const
{
    // The ear faces the source at gamma = 0, which is theta = pi from the propagation direction.
    const double c = -std::clamp (cosGamma, -1.0, 1.0);
    std::vector<double> legendre (maxOrder);
    legendre[0] = 1.0;
    if (maxOrder > 1)
        legendre[1] = c;
    // Bonnet recurrence for the Legendre polynomials; a maxOrder of 1 leaves only P_0.
    for (size_t m = 1; m + 1 < maxOrder; ++m)
        legendre[m + 1] = ((2.0 * m + 1.0) * c * legendre[m] - m * legendre[m - 1]) / (m + 1.0);

    std::vector<double> magnitude (sphereSeries.size());
    for (size_t k = 0; k < sphereSeries.size(); ++k)
    {
        std::complex<double> sum = 0.0;
        const auto& series = sphereSeries[k];
        for (size_t m = 0; m < series.size(); ++m)
            sum += series[m] * legendre[m];
        // Only the magnitude is kept; minimumPhase rebuilds a phase later.
        magnitude[k] = std::abs (sum);
    }
    return magnitude;
}

std::vector<double> HeadAndTorsoModel::pinnaMagnitude (const Vec3& u, double earSide) const
{
    // Interaural-polar coordinates seen from this ear: lateral angle towards the ear and polar
    // elevation; sources behind are folded onto the front (the rear shadow separates them).
    const double lateral = std::asin (std::clamp (earSide * u.x, -1.0, 1.0));
    double polar = std::atan2 (u.z, u.y) / degToRad;
    if (polar > 90.0)
        polar = 180.0 - polar;
    else if (polar < -90.0)
        polar = -180.0 - polar;

    std::vector<double> delays;
    for (const auto& echo : profile.pinnaEchoes)
    {
        // Each delay in 44.1 kHz samples is amplitude * cos(lateral/2) * sin(scale * (90 - polar))
        // + offset, converted to seconds so it does not depend on sampleRate.
        const double samples = echo.amplitudeSamples * std::cos (0.5 * lateral) *
                std::sin (echo.elevationScale * (90.0 - polar) * degToRad) +
            echo.offsetSamples;
        delays.push_back (samples / publishedPinnaRate);
    }

    std::vector<double> magnitude (binFrequencies.size());
    for (size_t k = 0; k < binFrequencies.size(); ++k)
    {
        const double w = 2.0 * pi * binFrequencies[k];
        std::complex<double> h = 1.0;
        for (size_t e = 0; e < delays.size(); ++e)
            h += profile.pinnaEchoes[e].gain * std::polar (1.0, -w * delays[e]);
        magnitude[k] = std::abs (h);
    }
    return magnitude;
}

HeadAndTorsoModel::Spectrum HeadAndTorsoModel::minimumPhase (const std::vector<double>& magnitude) const
{
    // Homomorphic construction: fold the real cepstrum of the log magnitude onto positive time.
    const int n = fftSize;
    Spectrum work ((size_t) n);
    for (int k = 0; k <= n / 2; ++k)
    {
        // The floored log magnitude is mirrored into a real even spectrum, so the inverse
        // transform yields the real cepstrum.
        const double logMag = std::log (std::max (magnitude[(size_t) k], magnitudeFloor));
        work[(size_t) k] = logMag;
        if (k > 0 && k < n / 2)
            work[(size_t) (n - k)] = logMag;
    }
    fft.inverse (work);
    // Doubling positive quefrencies, keeping 0 and n/2 and zeroing the negative ones, then
    // exponentiating the transform gives a spectrum with the same magnitude and minimum phase.
    for (int i = 1; i < n / 2; ++i)
        work[(size_t) i] = 2.0 * work[(size_t) i].real();
    work[0] = work[0].real();
    work[(size_t) n / 2] = work[(size_t) n / 2].real();
    for (int i = n / 2 + 1; i < n; ++i)
        work[(size_t) i] = 0.0;
    fft.forward (work);

    Spectrum result ((size_t) n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        result[(size_t) k] = std::exp (work[(size_t) k]);
    return result;
}

double HeadAndTorsoModel::sphereTravelTime (double cosGamma) const
{
    // Arrival time relative to the head centre: straight path on the lit side, creeping
    // path around the sphere on the shadowed side.
    const double a = profile.sphereRadius();
    const double c = std::clamp (cosGamma, -1.0, 1.0);
    // The ear facing the source (gamma = 0) hears it a/c before the centre; both branches give 0
    // at 90 degrees, so the time is continuous.
    if (c >= 0.0)
        return -a * c / speedOfSound;
    // At gamma = 180 degrees the creeping arc gives a * pi/2 / c, about 1.57 a/c after the centre.
    return a * (std::acos (c) - 0.5 * pi) / speedOfSound;
}

std::vector<double> HeadAndTorsoModel::earResponse (const Vec3& u, int ear) const
{
    const double earSide = ear == 0 ? 1.0 : -1.0;
    const Vec3& earPos = earPositions[(size_t) ear];
    const Vec3 earDir = earPos * (1.0 / profile.sphereRadius());
    const double b = profile.torsoRadius;
    const size_t bins = binFrequencies.size();

    // Direct sound.
    const double cosGamma = dot (u, earDir);
    auto magnitude = sphereMagnitude (cosGamma);
    const auto pinna = pinnaMagnitude (u, earSide);

    // rear runs from 0 in front to 1 straight behind; the shelf goes from 1 at low frequency to
    // shelfGain at high. For example, 6 dB straight behind gives about 0.5 and puts the zero at
    // twice rearShadowHz.
    const double rear = std::max (0.0, -u.y);
    const double shelfGain = std::pow (10.0, -profile.rearShadowDb * rear / 20.0);
    const double shelfPole = profile.rearShadowHz;
    const double shelfZero = shelfPole / shelfGain;

    double shadowDepth = 0.0;
    // along > 0 means the torso lies towards the source; miss is the ray's closest approach to its
    // centre, giving depth 1 at 0.9 b or less, 0.5 at b and 0 at 1.1 b or more.
    const double along = dot (torsoCentre - earPos, u);
    if (along > 0.0)
    {
        const double miss = length (earPos + u * along - torsoCentre);
        shadowDepth = std::clamp (0.5 + (b - miss) / (0.2 * b), 0.0, 1.0);
    }

    for (size_t k = 0; k < bins; ++k)
    {
        const double f = binFrequencies[k];
        const double shelf =
            std::sqrt ((1.0 + (f / shelfZero) * (f / shelfZero)) / (1.0 + (f / shelfPole) * (f / shelfPole)));
        const double torsoShadow =
            std::pow (1.0 + (f / profile.torsoCutoffHz) * (f / profile.torsoCutoffHz), -0.5 * shadowDepth);
        magnitude[k] *= pinna[k] * shelf * torsoShadow * antiAlias[k];
    }

    auto spectrum = minimumPhase (magnitude);
    // Minimum phase adds no delay of its own, so the arrival time is applied here as a linear
    // phase.
    const double directDelay = bulkDelay + sphereTravelTime (cosGamma);
    for (size_t k = 0; k < bins; ++k)
        spectrum[k] *= std::polar (1.0, -2.0 * pi * binFrequencies[k] * directDelay);

    // Torso reflection: the specular point lies on the great circle of the torso through the
    // ear and the arrival direction; it minimises the path length over the lit, ear-facing arc.
    const Vec3 toEar = earPos - torsoCentre;
    const Vec3 e1 = toEar * (1.0 / length (toEar));
    Vec3 perpendicular = u - e1 * dot (u, e1);
    // When u is parallel to e1, any plane through e1 serves, and +y supplies one.
    if (length (perpendicular) < 1.0e-9)
        perpendicular = Vec3 { 0.0, 1.0, 0.0 } - e1 * e1.y;
    const Vec3 e2 = perpendicular * (1.0 / length (perpendicular));

    double bestPath = 1.0e9, bestCosIncidence = 0.0, bestDistance = 0.0;
    Vec3 bestPoint {};
    for (int s = 0; s < reflectionSearchSteps; ++s)
    {
        const double alpha = 2.0 * pi * s / reflectionSearchSteps - pi;
        const Vec3 normal = e1 * std::cos (alpha) + e2 * std::sin (alpha);
        const Vec3 point = torsoCentre + normal * b;
        const Vec3 pointToEar = earPos - point;
        const double distance = length (pointToEar);
        const double cosIncidence = dot (normal, u);
        // Only points that face the source and can see the ear may reflect.
        if (cosIncidence <= 0.0 || dot (normal, pointToEar) <= 0.0)
            continue;
        // -dot(u, point) is the travel to the point relative to the head centre, the same
        // reference as the direct delay; the shortest total path is taken as the specular one.
        const double path = -dot (u, point) + distance;
        if (path < bestPath)
        {
            bestPath = path;
            bestCosIncidence = cosIncidence;
            bestDistance = distance;
            bestPoint = point;
        }
    }

    // Stays 0 when no point qualified, and then no reflection is added.
    if (bestCosIncidence > 0.0)
    {
        // Divergence of a plane wave reflected by a sphere, in and across the plane of incidence.
        const double spreading = 1.0 /
            std::sqrt ((1.0 + 2.0 * bestDistance / (b * bestCosIncidence)) *
                       (1.0 + 2.0 * bestDistance * bestCosIncidence / b));
        const Vec3 arrival = (bestPoint - earPos) * (1.0 / bestDistance);
        // The reflection reaches the ear from the reflection point, so the head's directivity uses
        // that arrival direction.
        auto reflectionMagnitude = sphereMagnitude (dot (arrival, earDir));
        for (size_t k = 0; k < bins; ++k)
            reflectionMagnitude[k] *= antiAlias[k];
        const auto reflection = minimumPhase (reflectionMagnitude);
        const double gain = profile.torsoReflectionGain * spreading;
        const double delay = bulkDelay + bestPath / speedOfSound;
        const std::complex<double> I (0.0, 1.0);
        for (size_t k = 0; k < bins; ++k)
        {
            const double f = binFrequencies[k];
            // A one-pole low-pass, at 3 dB down with a 45 degree lag at torsoCutoffHz.
            const auto lowPass = 1.0 / (1.0 + I * f / profile.torsoCutoffHz);
            spectrum[k] += gain * lowPass * reflection[k] * std::polar (1.0, -2.0 * pi * f * delay);
        }
    }

    Spectrum full ((size_t) fftSize);
    for (size_t k = 0; k < bins; ++k)
        full[k] = spectrum[k];
    // The Nyquist bin is forced real and the upper half is filled with conjugates, so the inverse
    // transform is real apart from rounding.
    full[bins - 1] = spectrum[bins - 1].real();
    for (int k = 1; k < fftSize / 2; ++k)
        full[(size_t) (fftSize - k)] = std::conj (spectrum[(size_t) k]);
    fft.inverse (full);

    std::vector<double> response ((size_t) numTaps);
    for (int i = 0; i < numTaps; ++i)
    {
        double w = 1.0;
        const int fromEnd = numTaps - 1 - i;
        // Raised-cosine fade over the last 32 taps: the final tap gets 0 and the tap 16 from the
        // end gets 0.5.
        if (fromEnd < fadeOutTaps)
            w = 0.5 - 0.5 * std::cos (pi * fromEnd / fadeOutTaps);
        response[(size_t) i] = full[(size_t) i].real() * w;
    }
    return response;
}

std::array<std::vector<double>, 2> HeadAndTorsoModel::impulseResponses (double azimuthDeg, double elevationDeg) const
{
    const Vec3 u = unitFromAngles (azimuthDeg, elevationDeg);
    // Index 0 and 1 follow earPositions, and both ears use the same direction u.
    return { earResponse (u, 0), earResponse (u, 1) };
}
