#pragma once

// An object position in OSC units: degrees (azimuth positive to the left, elevation positive
// up) and normalised distance 0..1.
struct OscPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
};
