#pragma once

#include <string>
#include <vector>

// One outer-ear echo of the structural pinna model: a copy of the arriving sound with gain
// `gain`, delayed by amplitude * cos(lateral / 2) * sin(elevationScale * (90 deg - elevation))
// + offset, delays in samples at 44.1 kHz as the model was published.
struct PinnaEcho
{
    double gain;
    double amplitudeSamples;
    double offsetSamples;
    double elevationScale;
};

// Physical parameters of one modelled listener: spherical head with displaced ears, a
// spherical torso below it and the outer-ear echoes. Lengths in metres, angles in degrees.
struct HeadModelProfile
{
    std::string name;
    double headRadius;    // effective (Woodworth) radius: sets the interaural delay at 90 deg
    double earSetBackDeg; // ears sit this far behind the interaural axis
    double earDropDeg;    // and this far below the horizontal plane through the centre
    double torsoRadius;
    double neckLength; // gap between the head sphere and the torso sphere
    double torsoReflectionGain;
    double torsoCutoffHz; // low-pass of the torso reflection and of the torso shadow
    double rearShadowDb;  // high-frequency loss for sources straight behind (pinna flange)
    double rearShadowHz;
    std::vector<PinnaEcho> pinnaEchoes;

    // Radius of the modelled sphere. The set-back ears are not diametrically opposite, which
    // shortens the path between them; the sphere is enlarged so that the interaural delay of a
    // source at 90 deg equals Woodworth's (a / c)(pi / 2 + 1) for the effective radius.
    double sphereRadius() const;

    static std::vector<HeadModelProfile> all();
};
