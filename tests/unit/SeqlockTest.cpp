#include "engine/Seqlock.h"
#include "engine/TrajectoryPublisher.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
// Every field carries the same count, so a value mixed from two publications shows.
struct Stamped
{
    std::array<std::uint32_t, 37> fields {};
};
} // namespace

TEST (Seqlock, ReadersNeverSeeAMixOfTwoPublications)
{
    Seqlock<Stamped> published;
    std::atomic<bool> done { false };
    constexpr std::uint32_t publications = 200000;

    std::thread writer ([&] {
        Stamped value;
        for (std::uint32_t n = 1; n <= publications; ++n)
        {
            value.fields.fill (n);
            published.publish (value);
        }
        done = true;
    });

    std::uint32_t reads = 0, last = 0;
    while (! done || reads == 0)
    {
        Stamped value;
        if (! published.tryRead (value))
            continue;
        for (const auto field : value.fields)
            ASSERT_EQ (field, value.fields[0]);
        ASSERT_GE (value.fields[0], last); // never back in time
        last = value.fields[0];
        ++reads;
    }
    writer.join();
    EXPECT_EQ (published.read().fields[36], publications);
    EXPECT_GT (reads, 0u);
}

// The published trajectories are copies: what the audio thread does to its own state after a
// publication is not seen until the next one.
TEST (TrajectoryPublisher, ReadersSeeThePublishedCopyOnly)
{
    TrajectoryPublisher publisher;
    TrajectoryPublisher::Trajectories working;
    EXPECT_FALSE (publisher.read (3).isActive());

    juce::Random random (3);
    ObjectTrajectory::Input orbit;
    orbit.shape = TrajectoryShapes::orbit;
    orbit.azimuth = 40.0f;
    working[3].update (orbit, 0.01, random);
    EXPECT_FALSE (publisher.read (3).isActive());

    publisher.publish (working);
    working[3].update (orbit, 0.01, random);
    const auto seen = publisher.read (3);
    EXPECT_TRUE (seen.isActive());
    EXPECT_FLOAT_EQ (seen.getPhase(), 0.01f);
    EXPECT_FLOAT_EQ (publisher.readAll()[3].getCentre().azimuth, 40.0f);
    EXPECT_FLOAT_EQ (working[3].getPhase(), 0.02f);
}
