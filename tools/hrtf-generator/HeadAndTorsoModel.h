#pragma once

#include "Fft.h"
#include "HeadModelProfile.h"

#include <array>
#include <complex>
#include <vector>

struct Vec3
{
    double x, y, z; // x left, y front, z up (metres or unit direction)
};

// Head-related impulse responses of a rigid spherical head with displaced ears, a spherical
// torso below it and a structural outer-ear model, for plane waves (far field).
//
// Per ear, the direct sound is the minimum-phase response whose magnitude is the product of
// the rigid-sphere series solution, the outer-ear echo comb, the rear pinna shadow and the
// torso shadow, delayed by the ray-acoustic travel time around the sphere (which is what the
// series solution's high-frequency group delay converges to). The sphere magnitude is
// power-averaged over the ear's extent, which removes the bright spot a point receiver shows
// exactly opposite the source and real heads do not. The torso adds one specular reflection
// with its own delay, spreading loss, low-pass and head shadow.
class HeadAndTorsoModel
{
public:
    HeadAndTorsoModel (const HeadModelProfile& profile, double sampleRate, int numTaps);

    // Left and right responses (numTaps each) for a source at the given azimuth (positive to
    // the left) and elevation, in degrees.
    std::array<std::vector<double>, 2> impulseResponses (double azimuthDeg, double elevationDeg) const;

    static constexpr double speedOfSound = 343.0; // m/s

private:
    using Spectrum = std::vector<std::complex<double>>;

    // |pressure on the sphere| / |free-field pressure at the centre| per frequency bin, for an
    // ear at angle gamma from the direction of arrival: the series solution for a point
    // receiver, and the same averaged over an ear-sized patch of the surface.
    std::vector<double> pointSphereMagnitude (double cosGamma) const;
    std::vector<double> sphereMagnitude (double cosGamma) const;
    std::vector<double> pinnaMagnitude (const Vec3& direction, double earSide) const;
    Spectrum minimumPhase (const std::vector<double>& magnitude) const;
    double sphereTravelTime (double cosGamma) const;
    std::vector<double> earResponse (const Vec3& direction, int ear) const;

    HeadModelProfile profile;
    double sampleRate;
    int numTaps;
    int fftSize;
    Fft fft;
    std::array<Vec3, 2> earPositions;
    Vec3 torsoCentre;
    double bulkDelay; // seconds, keeps the earliest possible arrival causal
    std::vector<double> binFrequencies;
    std::vector<double> antiAlias;
    std::vector<std::vector<std::complex<double>>> sphereSeries; // per bin, per order
    size_t maxOrder = 0;
    std::vector<std::vector<double>> sphereTable; // per degree of gamma 0..180, per bin
};
