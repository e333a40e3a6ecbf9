#pragma once

// Gain pair of one object on a two-channel output.
struct StereoGains
{
    float left = 0.0f;
    float right = 0.0f;
};

// Pans per-object signals onto two channels. Each object's signal is first weighted by its
// distance gain, then by its pair of stereo gains, each ramped linearly across the block from
// the previous block's value to this block's: g(n) = prev + (cur - prev) * n / (N - 1) (prev
// throughout when N = 1). A weighted sample that is not finite is silence, as for every other
// branch. Objects are added in index order, in one pass over each object's signal.
class StereoGainMixer
{
public:
    // numObjects entries each; signals[i] holds the block's samples of object i.
    struct Objects
    {
        const float* const* signals = nullptr;
        const bool* active = nullptr;
        const float* distanceGainPrevious = nullptr;
        const float* distanceGain = nullptr;
        const StereoGains* previous = nullptr;
        const StereoGains* current = nullptr;
        int numObjects = 0;
    };

    // Adds every active object to outL/outR.
    static void mix (const Objects& objects, float* outL, float* outR, int numSamples) noexcept;
};
