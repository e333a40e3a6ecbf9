#pragma once

// Position of one object as the render stage and the panners see it: azimuth and elevation in
// radians (azimuth 0 straight ahead, positive to the listener's left; elevation positive
// upwards) and the normalised distance, nominally 0..1.
struct SourcePosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
};
