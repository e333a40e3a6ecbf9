#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

// The stored golden renders: gzip files holding "CRVG", the channel count, the frame count and
// flags (little-endian int32), then each channel's samples in turn as little-endian float32.
// `zcat FILE | tail -c +17` gives the raw samples to any tool.
class GoldenRenderFile
{
public:
    struct Render
    {
        juce::AudioBuffer<float> audio;
        // Rendered where the CPU has AVX. FFTW picks its codelets by that alone, so renders
        // from a machine on the other side differ by the FFTs' rounding.
        bool withAvx = false;
    };

    // Writes through a temporary file, so a failed write leaves the old file. Beside it goes
    // NAME.txt with each channel's peak and RMS, so a regenerating commit shows what moved.
    static bool write (const juce::File& file, const Render& render);

    // Nothing when the file is missing, truncated or malformed.
    static std::optional<Render> read (const juce::File& file);

    // A channel with samples further than the tolerance from the stored ones (NaN counts).
    struct Mismatch
    {
        int channel = 0;
        int samplesOver = 0;
        int firstSample = 0;
        float rendered = 0.0f, stored = 0.0f; // at firstSample
        float maxError = 0.0f;
        int maxErrorSample = 0;
    };

    // One entry per channel that differs; both buffers have the same size.
    static std::vector<Mismatch> compare (const juce::AudioBuffer<float>& rendered,
                                          const juce::AudioBuffer<float>& stored, float tolerance);
};
