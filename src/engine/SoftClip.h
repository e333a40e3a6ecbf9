#pragma once

// The delay-line and feedback clip curve: identity within +-0.8, then a knee of the form
// x / (1 + x^2) above it, which peaks at 1.3 (reached at 1.8) and falls back slowly beyond.
inline float softClip (float v) noexcept
{
    constexpr float knee = 0.8f;
    if (v > knee)
    {
        const float x = v - knee;
        return knee + x / (x * x + 1.0f);
    }
    if (v < -knee)
    {
        const float x = v + knee;
        return -knee + x / (x * x + 1.0f);
    }
    return v;
}
