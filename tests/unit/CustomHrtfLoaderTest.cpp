/*
 * Tests CustomHrtfLoader, which runs CustomHrtfFile reads on a background thread. load records the
 * pending file and makes the loader busy, waitForOutcome blocks until the read ends, and
 * takeOutcome hands the result over once, then clears the busy flag and the pending file. A newer
 * load replaces an older one, cancel drops the pending request, and a request whose expected hash
 * does not match is refused. Destroying the loader while it reads must neither crash nor hang.
 */
#include "TestFolder.h"
#include "TestSofaSets.h"

#include "state/ContentHash.h"
#include "state/CustomHrtfLoader.h"

#include <gtest/gtest.h>

namespace
{
constexpr double renderRate = 48000.0;

struct CustomHrtfLoaderTest : ::testing::Test
{
    juce::File dir = makeTestFolder ("custom-hrtf-loader");

    juce::File writeSet (const char* name, const testsofa::Shape& shape)
    {
        const auto file = dir.getChildFile (name);
        testsofa::write (file, testsofa::makeSet (shape));
        return file;
    }

    void TearDown() override { dir.deleteRecursively(); }
};
} // namespace

TEST_F (CustomHrtfLoaderTest, ReadsInTheBackgroundAndHandsTheOutcomeOverOnce)
{
    const auto file = writeSet ("mine.sofa", {});
    CustomHrtfLoader loader;
    EXPECT_FALSE (loader.isBusy());
    EXPECT_FALSE (loader.takeOutcome().has_value());

    // A request holds the file, the render rate and an optional expected hash, where nullopt skips
    // the hash check.
    loader.load ({ file, renderRate, std::nullopt });
    EXPECT_TRUE (loader.isBusy());
    EXPECT_EQ (loader.getPendingFile(), file);
    loader.waitForOutcome();
    EXPECT_TRUE (loader.isBusy()); // until the outcome is taken

    const auto outcome = loader.takeOutcome();
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->request.file, file);
    EXPECT_EQ (outcome->result.problem, "");
    ASSERT_NE (outcome->result.data, nullptr);
    EXPECT_EQ (outcome->result.hash,
               ContentHash::sha256 (outcome->result.data->getData(), outcome->result.data->getSize()));
    EXPECT_FALSE (loader.isBusy());
    EXPECT_EQ (loader.getPendingFile(), juce::File());
    // The outcome is handed over only once; a second take finds nothing.
    EXPECT_FALSE (loader.takeOutcome().has_value());
}

TEST_F (CustomHrtfLoaderTest, TheLatestRequestWinsAndCancellingDropsIt)
{
    const auto first = writeSet ("first.sofa", { 44100.0, 256, 5, { -40, -20, 0, 20, 40 } });
    const auto second = writeSet ("second.sofa", {});
    CustomHrtfLoader loader;

    // A session's reference that no longer matches is refused like any unusable file.
    loader.load ({ first, renderRate, std::nullopt });
    // This load comes before the first read is taken, so it replaces that request, and "0123"
    // cannot match the file's SHA-256, so the hash check refuses it.
    loader.load ({ second, renderRate, juce::String ("0123") });
    loader.waitForOutcome();
    auto outcome = loader.takeOutcome();
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->request.file, second);
    EXPECT_TRUE (outcome->result.problem.contains ("holds another file")) << outcome->result.problem;
    // The replaced first request leaves no outcome of its own.
    EXPECT_FALSE (loader.takeOutcome().has_value());

    loader.load ({ first, renderRate, std::nullopt });
    loader.cancel();
    EXPECT_FALSE (loader.isBusy());
    // After cancel, waitForOutcome returns with nothing to take rather than blocking.
    loader.waitForOutcome();
    EXPECT_FALSE (loader.takeOutcome().has_value());

    // The thread serves later requests as before.
    loader.load ({ second, renderRate, std::nullopt });
    loader.waitForOutcome();
    outcome = loader.takeOutcome();
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->result.problem, "");
}

TEST_F (CustomHrtfLoaderTest, DestroyingItWhileItReadsIsSafe)
{
    // 512 taps on a 3 degree grid over five rings makes 600 measurements, a read long enough for
    // destruction to land during it.
    const auto file = writeSet ("large.sofa", { 44100.0, 512, 3, { -60, -30, 0, 30, 60 } });
    for (int i = 0; i < 3; ++i)
    {
        CustomHrtfLoader loader;
        loader.load ({ file, renderRate, std::nullopt });
        // Iterations sleep 0, 5 and 10 ms, so the loader is destroyed at different points of the
        // read.
        if (i > 0)
            juce::Thread::sleep (5 * i);
    }
}
