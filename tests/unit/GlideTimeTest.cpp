#include "engine/DelayEngine.h"
#include "engine/FilterBank.h"
#include "engine/SmoothedValues.h"
#include "spatial/AmbisonicEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// The per-block glides last a time, not a number of blocks: the same glide run in blocks of
// 32, 64, 512 and 4096 samples covers the same part of its way at the same moment, and at the
// reference block (512 samples at 48 kHz) each block's step is the one it was tuned with.
namespace
{
constexpr double rate = 48000.0;

TEST (GlideTime, TheReferenceBlockKeepsTheTunedSteps)
{
    // Steps exactly as the glides were first tuned, to the last bit of a float, so renders in
    // blocks of 512 at 48 kHz stay as they were; other blocks and rates scale them by time.
    const double steps[] = { 0.3, 0.2, 0.35, 0.15 };
    for (const double step : steps)
    {
        SCOPED_TRACE (step);
        const double tau = SmoothedValues::timeConstantMs (step);
        EXPECT_EQ ((float) SmoothedValues::glideStep (tau, 512.0 / rate), (float) step);
        EXPECT_EQ ((float) SmoothedValues::glideRetained (tau, 512.0 / rate), (float) (1.0 - step));
        // tau = -B / (fs ln (1 - step)), in ms.
        EXPECT_NEAR (tau, -1000.0 * 512.0 / (rate * std::log (1.0 - step)), 1.0e-9);
        // At 96 kHz the same block is half as long: half the exponent.
        EXPECT_NEAR (SmoothedValues::glideRetained (tau, 512.0 / 96000.0), std::sqrt (1.0 - step), 1.0e-12);
    }
    EXPECT_NEAR (FilterBank::designGlideMs, 29.906, 1.0e-3);
    EXPECT_NEAR (FilterBank::airGlideMs, 47.802, 1.0e-3);
    EXPECT_NEAR (DelayEngine::velocityGlideMs, 24.761, 1.0e-3);
    EXPECT_NEAR (DelayEngine::semitoneGlideMs, 65.633, 1.0e-3);
    EXPECT_NEAR (AmbisonicEncoder::distanceGlideMs, 65.633, 1.0e-3);
}

// One glide family: runs `samples` samples in blocks of blockSize from a settled start and
// returns the part of its way still to go (1 at the start, 0 at the target).
struct Family
{
    const char* name;
    double timeConstantMs; // one-pole glides; 0 for the two-stage Doppler glide
    std::function<double (int blockSize, int samples)> remaining;
};

double toneFilterRemaining (int blockSize, int samples)
{
    FilterBank bank;
    bank.prepare ({ rate, (juce::uint32) blockSize, 2 });
    const FilterBank::Settings target { 1000.0f, 20.0f, 0.707f, 0.707f };
    for (int done = 0; done < samples; done += blockSize)
        bank.updateDesign (target, true, blockSize);
    return (bank.getSmoothedSettings().lowPassHz - 1000.0) / (20000.0 - 1000.0);
}

double airRemaining (int blockSize, int samples)
{
    FilterBank bank;
    bank.prepare ({ rate, (juce::uint32) blockSize, 2 });
    bank.setAirEnabled (true);
    const double target = FilterBank::airTargetHz (1.0f);
    for (int done = 0; done < samples; done += blockSize)
        bank.stepAirTowards (0, 1.0f, blockSize);
    return (bank.getAirCutoff (0) - target) / (20000.0 - target);
}

double nearFieldRemaining (int blockSize, int samples)
{
    AmbisonicEncoder encoder;
    encoder.prepare ({ rate, (juce::uint32) blockSize, 16 });
    std::array<SourcePosition, AmbisonicEncoder::numObjects> positions {};
    bool active[AmbisonicEncoder::numObjects] { true };
    // From the distance the filters start at (0 m) to 10 m.
    positions[0] = { 0.0f, 0.0f, 1.0f };
    for (int done = 0; done < samples; done += blockSize)
        encoder.update (3, positions.data(), active, blockSize);
    return (10.0 - encoder.getFilterDistance (0)) / 10.0;
}

double dopplerRemaining (int blockSize, int samples)
{
    // Receding at 10 m/s, straight away from the listening point (azimuth 90 degrees, where
    // the range grows with the distance one for one): a steady transposition to glide to.
    auto engine = std::make_unique<DelayEngine>();
    engine->prepare ({ rate, (juce::uint32) blockSize, 2 });
    const float azimuth = juce::MathConstants<float>::halfPi;
    engine->tap (0).prevAzimuth = azimuth;
    engine->tap (0).prevDistance = 0.3f;
    const double seconds = blockSize / rate;
    for (int done = 0; done < samples; done += blockSize)
    {
        const auto distance = (float) (0.3 + (double) (done + blockSize) / rate);
        engine->updateDoppler (0, azimuth, 0.0f, distance, 1.0f, seconds);
    }
    const double target = DelayEngine::dopplerSemitonesFor (10.0f, 1.0f);
    return (target - engine->tap (0).dopplerSemitones) / target;
}

const Family families[] = {
    { "tone filter design", FilterBank::designGlideMs, toneFilterRemaining },
    { "air absorption cutoff", FilterBank::airGlideMs, airRemaining },
    { "near-field distance", AmbisonicEncoder::distanceGlideMs, nearFieldRemaining },
    { "Doppler transposition", 0.0, dopplerRemaining },
};

TEST (GlideTime, EveryFamilyGlidesForTheSameTimeAtAnyBlockSize)
{
    const int blockSizes[] = { 32, 64, 512, 4096 };
    for (const auto& family : families)
    {
        SCOPED_TRACE (family.name);
        // At each moment all block sizes share (every 4096 samples), a one-pole glide has
        // covered exactly its continuous share, exp (-t / tau) to go, at any block size.
        if (family.timeConstantMs > 0.0)
            for (const int blockSize : blockSizes)
                for (const int samples : { 4096, 8192 })
                    EXPECT_NEAR (family.remaining (blockSize, samples),
                                 std::exp (-1000.0 * samples / (rate * family.timeConstantMs)), 1.0e-4)
                        << "blocks of " << blockSize << ", " << samples << " samples";

        // Half a second on, every block size has arrived where the reference block is, to a
        // hundredth of the way.
        const int halfSecond = 6 * 4096;
        const double reference = family.remaining (512, halfSecond);
        for (const int blockSize : blockSizes)
        {
            const double remaining = family.remaining (blockSize, halfSecond);
            EXPECT_NEAR (remaining, reference, 0.01) << "blocks of " << blockSize;
        }
        // Moving halfway takes between 10 ms and 200 ms.
        EXPECT_LT (family.remaining (512, 9600), 0.5);
        EXPECT_GT (family.remaining (512, 480), 0.5);
    }
}
} // namespace
