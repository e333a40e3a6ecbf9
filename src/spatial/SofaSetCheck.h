#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// What a user's SOFA file must be before it is offered to the renderer as a set: a whole HDF5
// image (SofaFileCheck, before libmysofa reads a byte), of the SimpleFreeFieldHRIR convention
// (FIR responses in a free field), with two receivers, a sensible number and length of
// measurements at a sensible sample rate, and contents that can be rendered: finite responses
// of plausible magnitude with sound in every ear, distinct finite positions, and stored delays
// no longer than a response can mean. Every size the renderer derives from the set is bounded
// here, at the set's own rate and at the rendering rate, before anything is sized from it.
//
// A damaged measurement refuses the whole set rather than being left out: a set is a file the
// user chose, identified by its bytes, and one that renders with holes or moved measurements
// would sound wrong without saying why.
class SofaSetCheck
{
public:
    static constexpr unsigned maximumResponseLength = 8192; // samples, as stored
    static constexpr unsigned maximumMeasurements = 100000;
    static constexpr float minimumSampleRate = 8000.0f;   // Hz, of the set
    static constexpr float maximumSampleRate = 384000.0f; // Hz, of the set

    // Response values (measurements × 2 ears × taps) held at once, at the set's rate and again
    // once resampled to the rendering rate: 128 MiB of floats per copy of the set.
    static constexpr std::uint64_t maximumResponseValues = std::uint64_t { 1 } << 25;
    // Taps per ear once resampled to the rendering rate; each renderer's convolvers and delay
    // lines take about 900 bytes per tap.
    static constexpr std::uint64_t maximumRenderedLength = 65536;

    // A stored delay (Data.Delay, samples) may exceed the response's length by this much: the
    // time of flight over any distance an anechoic measurement uses.
    static constexpr double delayMarginSeconds = 0.02;

    // Largest tap magnitude: above any unit a set is stored in (pressure ratios, fractions of
    // full scale, 16- or 20-bit counts), and far enough below the float range that every sum
    // of squares libmysofa and the renderer form stays finite.
    static constexpr float maximumMagnitude = 1.0e6f;
    // An ear whose largest tap magnitude is below this (-200 dB) holds no sound.
    static constexpr float silentPeak = 1.0e-10f;
    // Distance of a measured position from the listener (metres, or the set's own unit).
    static constexpr double minimumDistance = 1.0e-3;
    static constexpr double maximumDistance = 1.0e6;

    // Empty for a set that can be rendered at renderingRate (Hz); otherwise why it is refused,
    // in one line for the user.
    static juce::String problemWith (const void* data, std::size_t sizeInBytes, double renderingRate);

    // The longest stored delay (samples) a set whose responses are responseLength taps at
    // sampleRate may hold.
    static double longestStoredDelay (double responseLength, double sampleRate) noexcept
    {
        return responseLength + delayMarginSeconds * sampleRate;
    }

    // Taps per ear of responseLength taps at setRate once resampled to renderingRate (one more
    // than libmysofa's float arithmetic can give); 0 for rates that are not positive and finite.
    static std::uint64_t renderedLength (std::uint64_t responseLength, double setRate, double renderingRate) noexcept;
};
