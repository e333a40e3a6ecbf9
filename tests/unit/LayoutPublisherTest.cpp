/*
 * Tests the two-slot LayoutPublisher. activate builds the requested format's slot in the inactive
 * slot and then publishes it, swapping activeIndex and writeIndex. A reader brackets its access
 * with beginRead and endRead. The tests check that the indices alternate, and that a reader thread
 * comparing whole slots against independently built ones never sees a partly rebuilt slot while
 * the writer keeps switching formats.
 */
#include "SpatialTestSupport.h"

#include "spatial/LayoutPublisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace spatialtest;

// The publisher starts on a binaural slot at index 0; each activate moves to the other slot, so
// the indices go to 1 and then back to 0.
TEST (LayoutPublisher, ActivateFillsTheOtherSlotAndPublishesIt)
{
    LayoutPublisher publisher;
    EXPECT_EQ (publisher.activeIndex(), 0);
    EXPECT_EQ (publisher.active().format, (int) OutputFormat::binaural);

    publisher.activate (OutputFormat::atmos714);
    EXPECT_EQ (publisher.activeIndex(), 1);
    EXPECT_EQ (publisher.writeIndex(), 0);
    EXPECT_EQ (publisher.active().format, (int) OutputFormat::atmos714);
    EXPECT_EQ (publisher.active().layout.numSpeakers, 11);

    publisher.activate (OutputFormat::surround50);
    EXPECT_EQ (publisher.activeIndex(), 0);
    EXPECT_EQ (publisher.writeIndex(), 1);
    EXPECT_EQ (publisher.active().layout.numSpeakers, 5);
}

TEST (LayoutPublisher, ReaderNeverSeesAHalfWrittenSlot)
{
    // Each format's slot content is known; the reader checks whole slots while the writer
    // keeps switching formats as fast as it can.
    const OutputFormat formats[] = { OutputFormat::atmos916, OutputFormat::quadraphonic, OutputFormat::hollowfield131,
                                     OutputFormat::ambisonic3, OutputFormat::atmos512 };
    // Reference slots are built outside the publisher, one per format.
    std::vector<LayoutSlot> expected;
    for (auto f : formats)
        expected.push_back (slotFor (f));

    LayoutPublisher publisher;
    publisher.activate (formats[0]);

    std::atomic<bool> stop { false };
    std::atomic<int> failures { 0 }, reads { 0 };
    std::thread reader ([&] {
        while (! stop.load())
        {
            // The slot is matched to a reference by its format; an unknown format counts as a
            // failure.
            const LayoutSlot& slot = publisher.beginRead();
            const LayoutSlot* reference = nullptr;
            for (const auto& e : expected)
                if (e.format == slot.format)
                    reference = &e;

            bool ok = reference != nullptr;
            // Dwell on the slot for a while, as a block would.
            for (int pass = 0; ok && pass < 3; ++pass)
            {
                // The whole content is compared three times while the read is held, so a writer
                // rebuilding this slot mid-read would show as a mismatch.
                ok = slot.layout.numSpeakers == reference->layout.numSpeakers &&
                    slot.layout.lfeChannel == reference->layout.lfeChannel &&
                    slot.shDecodeRows == reference->shDecodeRows && slot.shDecodeMatrix == reference->shDecodeMatrix &&
                    slot.triangles.size() == reference->triangles.size();
                for (size_t t = 0; ok && t < slot.triangles.size(); ++t)
                    ok = slot.triangles[t].speakers == reference->triangles[t].speakers &&
                        slot.triangles[t].inverse == reference->triangles[t].inverse;
            }
            // Releases the slot taken by beginRead.
            publisher.endRead();
            if (! ok)
                failures.fetch_add (1);
            reads.fetch_add (1);
        }
    });

    // The writer switches 400 times across the five formats without waiting for the reader.
    for (int i = 0; i < 400; ++i)
        publisher.activate (formats[(size_t) (i % 5)]);
    // Ensures at least 100 checked reads before stopping.
    while (reads.load() < 100)
        std::this_thread::yield();
    stop = true;
    reader.join();

    EXPECT_EQ (failures.load(), 0);
}
