#include "HeadModelProfile.h"

#include <cmath>

double HeadModelProfile::sphereRadius() const
{
    const double pi = std::acos (-1.0);
    const double degToRad = pi / 180.0;
    // Angle between a source at 90 deg and the near ear; the far ear is at pi minus it.
    const double nearAngle = std::acos (std::cos (earSetBackDeg * degToRad) * std::cos (earDropDeg * degToRad));
    const double pathAroundHead = 0.5 * pi - nearAngle + std::cos (nearAngle);
    return headRadius * (0.5 * pi + 1.0) / pathAroundHead;
}

std::vector<HeadModelProfile> HeadModelProfile::all()
{
    return {
        // Pronounced torso and pinna cues, the strongest sense of out-of-head sound.
        { "immersive",
          0.0900,
          12.0,
          6.0,
          0.190,
          0.040,
          1.00,
          2500.0,
          8.0,
          4000.0,
          { { 0.60, 1.0, 2.0, 1.0 },
            { -1.00, 5.0, 4.0, 0.5 },
            { 0.60, 5.0, 7.0, 0.5 },
            { -0.35, 5.0, 11.0, 0.5 },
            { 0.30, 5.0, 13.0, 0.5 } } },
        // An average adult: the published average head radius and pinna echoes.
        { "natural",
          0.0875,
          10.0,
          5.0,
          0.169,
          0.050,
          0.70,
          2000.0,
          6.0,
          4000.0,
          { { 0.50, 1.0, 2.0, 1.0 },
            { -1.00, 5.0, 4.0, 0.5 },
            { 0.50, 5.0, 7.0, 0.5 },
            { -0.25, 5.0, 11.0, 0.5 },
            { 0.25, 5.0, 13.0, 0.5 } } },
        // Sharp, deep pinna notches and a strong rear shadow for clear localisation.
        { "precise",
          0.0850,
          10.0,
          5.0,
          0.160,
          0.050,
          0.50,
          2000.0,
          10.0,
          3500.0,
          { { 0.50, 1.0, 2.0, 1.0 },
            { -1.00, 5.0, 4.0, 0.5 },
            { 0.50, 5.0, 7.0, 0.5 },
            { -0.40, 5.0, 11.0, 0.5 },
            { 0.40, 5.0, 13.0, 0.5 } } },
        // A large head: wider interaural time and level differences.
        { "spatial",
          0.1000,
          10.0,
          5.0,
          0.185,
          0.060,
          0.70,
          2000.0,
          6.0,
          3500.0,
          { { 0.50, 1.2, 2.4, 1.0 },
            { -1.00, 6.0, 4.8, 0.5 },
            { 0.50, 6.0, 8.4, 0.5 },
            { -0.25, 6.0, 13.2, 0.5 },
            { 0.25, 6.0, 15.6, 0.5 } } },
    };
}
