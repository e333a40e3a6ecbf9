#include "HeadModelProfile.h"

std::vector<HeadModelProfile> HeadModelProfile::all()
{
    // Ear set-back and drop are kept to a few degrees: larger offsets shorten the interaural
    // delay at 90 deg by more than 5 % against the spherical-head (Woodworth) value.
    return {
        // Pronounced torso and pinna cues, the strongest sense of out-of-head sound.
        { "immersive", 0.0900, 3.0, 3.0, 0.190, 0.040, 1.00, 2500.0, 8.0, 4000.0,
          { { 0.60, 1.0, 2.0, 1.0 },
            { -1.00, 5.0, 4.0, 0.5 },
            { 0.60, 5.0, 7.0, 0.5 },
            { -0.35, 5.0, 11.0, 0.5 },
            { 0.30, 5.0, 13.0, 0.5 } } },
        // An average adult: the published average head radius and pinna echoes.
        { "natural", 0.0875, 3.0, 3.0, 0.169, 0.050, 0.70, 2000.0, 6.0, 4000.0,
          { { 0.50, 1.0, 2.0, 1.0 },
            { -1.00, 5.0, 4.0, 0.5 },
            { 0.50, 5.0, 7.0, 0.5 },
            { -0.25, 5.0, 11.0, 0.5 },
            { 0.25, 5.0, 13.0, 0.5 } } },
        // Sharp, deep pinna notches and a strong rear shadow for clear localisation.
        { "precise", 0.0850, 2.0, 2.0, 0.160, 0.050, 0.50, 2000.0, 10.0, 3500.0,
          { { 0.40, 1.0, 2.0, 1.0 },
            { -0.98, 6.0, 4.0, 0.5 },
            { 0.20, 6.0, 8.0, 0.5 },
            { -0.75, 6.0, 11.0, 0.5 },
            { 0.15, 6.0, 14.0, 0.5 } } },
        // A large head: wider interaural time and level differences.
        { "spatial", 0.1000, 3.0, 3.0, 0.185, 0.060, 0.70, 2000.0, 6.0, 3500.0,
          { { 0.50, 1.2, 2.4, 1.0 },
            { -1.00, 6.0, 4.8, 0.5 },
            { 0.50, 6.0, 8.4, 0.5 },
            { -0.25, 6.0, 13.2, 0.5 },
            { 0.25, 6.0, 15.6, 0.5 } } },
    };
}
