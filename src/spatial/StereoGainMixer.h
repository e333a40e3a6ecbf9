#pragma once

// Gain pair of one object on a two-channel output.
struct StereoGains
{
    float left = 0.0f;
    float right = 0.0f;
};

// Pans per-object signals onto two channels with gains ramped linearly across the block from
// the previous block's pair to this block's: g(n) = prev + (cur - prev) * n / (N - 1)
// (prev throughout when N = 1). Objects are added in index order.
class StereoGainMixer
{
public:
    // Adds every active object's signal to outL/outR. signals[i] holds numSamples samples.
    static void mix (const float* const* signals, const bool* active, const StereoGains* previous,
                     const StereoGains* current, int numObjects, float* outL, float* outR, int numSamples) noexcept;
};
