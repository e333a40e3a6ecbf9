#include "ProcessorTestUtils.h"
#include "SignalTestUtils.h"
#include "TestFolder.h"
#include "TestSofaSets.h"

#include "spatial/BinauralProfiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace signaltest;

namespace
{
// One wet-only object at the given azimuth on the binaural output, with a folder for sets.
struct CustomHrtfRig : ProcessorRig
{
    juce::File dir = makeTestFolder ("custom-hrtf-processor");

    explicit CustomHrtfRig (float azimuth)
    {
        wetOnlyObject (azimuth);
        prepare();
    }

    ~CustomHrtfRig() { dir.deleteRecursively(); }

    // Enough blocks for the timer to load a set and the crossfade to end.
    void settle() { ProcessorRig::settle (12); }

    juce::File writeSet (const char* name, const testsofa::Shape& shape)
    {
        const auto file = dir.getChildFile (name);
        testsofa::write (file, testsofa::makeSet (shape));
        return file;
    }

    const BinauralRenderer& active() { return processor.getBinauralRenderers().getActiveRenderer(); }
};
} // namespace

TEST (ProcessorCustomHrtf, AUsersSetIsSelectedAndPlacesTheObject)
{
    for (const auto& shape :
         { testsofa::Shape { 44100.0, 128, 15, { 0 } }, testsofa::Shape { 48000.0, 256, 30, { -20, 0, 20 } } })
    {
        SCOPED_TRACE (shape.sampleRate);
        CustomHrtfRig rig (90.0f);
        const auto file = rig.writeSet ("mine.sofa", shape);
        EXPECT_EQ (rig.processor.loadCustomHrtf (file), "");
        rig.settle();
        EXPECT_EQ (rig.processor.getSession().getSettings().hrtfProfile, customHrtfProfile);
        EXPECT_EQ (rig.active().getLoadedProfile(), customHrtfProfile);
        EXPECT_EQ (rig.processor.getSession().getHrtfNotice(), "");

        // The set's left ear hears a source on the left earlier and louder.
        const auto [left, right] = rig.run (ProcessorRig::impulse (20 * ProcessorRig::blockSize));
        EXPECT_GT (10.0 * std::log10 (energy (left) / energy (right)), 3.0);
        EXPECT_GT (onset (right) - onset (left), (int) (0.0003 * ProcessorRig::sampleRate));
    }
}

TEST (ProcessorCustomHrtf, ARefusedFileKeepsThePreviousProfileAndSaysWhy)
{
    CustomHrtfRig rig (90.0f);
    rig.processor.getSession().setHrtfProfile (3);
    rig.settle();
    ASSERT_EQ (rig.active().getLoadedProfile(), 3);

    const auto whole = rig.writeSet ("whole.sofa", {});
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto cut = rig.dir.getChildFile ("cut.sofa");
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    const auto problem = rig.processor.loadCustomHrtf (cut);
    EXPECT_TRUE (problem.contains ("not a whole SOFA file")) << problem;
    EXPECT_EQ (rig.processor.getSession().getHrtfNotice(), problem);
    rig.settle();
    EXPECT_EQ (rig.processor.getSession().getSettings().hrtfProfile, 3);
    EXPECT_EQ (rig.active().getLoadedProfile(), 3);

    // A good file afterwards clears the notice.
    EXPECT_EQ (rig.processor.loadCustomHrtf (whole), "");
    EXPECT_EQ (rig.processor.getSession().getHrtfNotice(), "");
}

TEST (ProcessorCustomHrtf, TheCustomProfileWithoutItsSetFallsBackToTheFirst)
{
    // As a preset, OSC or a stored session may name it.
    CustomHrtfRig rig (90.0f);
    rig.processor.getSession().setHrtfProfile (customHrtfProfile);
    rig.settle();
    EXPECT_EQ (rig.processor.getSession().getSettings().hrtfProfile, 1);
    EXPECT_EQ (rig.active().getLoadedProfile(), 1);
    EXPECT_TRUE (rig.processor.getSession().getHrtfNotice().contains ("profile 1"))
        << rig.processor.getSession().getHrtfNotice();
}

TEST (ProcessorCustomHrtf, ASessionKeepsItsFileAndNeverLoadsAnotherByTheSameName)
{
    CustomHrtfRig rig (90.0f);
    const auto file = rig.writeSet ("mine.sofa", { 44100.0, 128, 15, { 0 } });
    ASSERT_EQ (rig.processor.loadCustomHrtf (file), "");
    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);

    const auto restoreInto = [&state] (CustomHrtfRig& other) {
        other.processor.setStateInformation (state.getData(), (int) state.getSize());
        other.settle();
        return other.processor.getSession().getSettings().hrtfProfile;
    };

    {
        SCOPED_TRACE ("the same file");
        CustomHrtfRig other (90.0f);
        EXPECT_EQ (restoreInto (other), customHrtfProfile);
        EXPECT_EQ (other.active().getLoadedProfile(), customHrtfProfile);
        EXPECT_EQ (other.processor.getSession().getCustomHrtfPath(), file.getFullPathName());
        EXPECT_EQ (other.processor.getSession().getHrtfNotice(), "");
    }
    {
        SCOPED_TRACE ("another file by the same name");
        testsofa::write (file, testsofa::makeSet ({ 48000.0, 64, 30, { 0 } }));
        CustomHrtfRig other (90.0f);
        EXPECT_EQ (restoreInto (other), 1);
        EXPECT_EQ (other.active().getLoadedProfile(), 1);
        EXPECT_TRUE (other.processor.getSession().getHrtfNotice().contains ("holds another file"))
            << other.processor.getSession().getHrtfNotice();
        EXPECT_EQ (other.processor.getSession().getCustomHrtfPath(), "");
    }
    {
        SCOPED_TRACE ("the file gone");
        ASSERT_TRUE (file.deleteFile());
        CustomHrtfRig other (90.0f);
        EXPECT_EQ (restoreInto (other), 1);
        EXPECT_EQ (other.active().getLoadedProfile(), 1);
        const auto notice = other.processor.getSession().getHrtfNotice();
        EXPECT_TRUE (notice.contains ("No such file") && notice.contains ("using profile 1")) << notice;
    }
}

namespace
{
// Enough measurements at another rate that reading, checking and loading take a while (one
// chunk of responses, which libmysofa reads up to 8 MiB).
const testsofa::Shape largeShape { 44100.0, 200, 2, { -80, -60, -40, -30, -20, -10, 0, 10, 20, 30, 40, 60, 80 } };
} // namespace

TEST (ProcessorCustomHrtf, ARestoredSessionsFileIsComparedInTheBackgroundBeforeItIsParsed)
{
    CustomHrtfRig rig (90.0f);
    const auto file = rig.writeSet ("mine.sofa", {});
    ASSERT_EQ (rig.processor.loadCustomHrtf (file), "");
    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);

    // The file now holds bytes the set checks would refuse for themselves.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    CustomHrtfRig other (90.0f);
    other.processor.setStateInformation (state.getData(), (int) state.getSize());
    // The restore hands the file to the reader: until the message thread takes the outcome,
    // the session keeps its reference and has nothing to say.
    auto& session = other.processor.getSession();
    EXPECT_EQ (session.getCustomHrtfPath(), file.getFullPathName());
    EXPECT_EQ (session.getHrtfNotice(), "");
    EXPECT_EQ (session.getSettings().hrtfProfile, customHrtfProfile);

    other.processor.waitForHrtfLoads();
    EXPECT_TRUE (session.getHrtfNotice().contains ("holds another file")) << session.getHrtfNotice();
    EXPECT_TRUE (session.getHrtfNotice().contains ("using profile 1")) << session.getHrtfNotice();
    EXPECT_FALSE (session.getHrtfNotice().contains ("not a whole SOFA file")) << session.getHrtfNotice();
    EXPECT_EQ (session.getSettings().hrtfProfile, 1);
    EXPECT_EQ (session.getCustomHrtfPath(), "");
    other.settle();
    EXPECT_EQ (other.active().getLoadedProfile(), 1);
}

// As in a host: the window asks for the set, the timer runs every few milliseconds without
// waiting, and the audio thread renders a block between ticks throughout.
TEST (ProcessorCustomHrtf, TheTimerLoadsALargeSetWhileTheProcessorRenders)
{
    CustomHrtfRig rig (90.0f);
    rig.processor.getSession().setHrtfProfile (2);
    rig.settle();
    const auto file = rig.writeSet ("large.sofa", largeShape);

    rig.processor.startLoadingCustomHrtf (file);
    auto& session = rig.processor.getSession();
    EXPECT_EQ (session.getHrtfLoadingPath(), file.getFullPathName());

    int blocksWhileLoading = 0;
    float peak = 0.0f;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    while (rig.active().getLoadedProfile() != customHrtfProfile && session.getHrtfNotice().isEmpty() &&
           juce::Time::getMillisecondCounter() < deadline)
    {
        rig.processor.timerCallback();
        const bool loading = session.getHrtfLoadingPath().isNotEmpty();
        const auto [left, right] = rig.run (ProcessorRig::impulse (ProcessorRig::blockSize));
        for (const auto* channel : { &left, &right })
            for (const float x : *channel)
            {
                ASSERT_TRUE (std::isfinite (x));
                peak = std::max (peak, std::abs (x));
            }
        if (loading)
        {
            ++blocksWhileLoading;
            EXPECT_EQ (rig.active().getLoadedProfile(), 2);
        }
        juce::Thread::sleep (2);
    }

    EXPECT_EQ (rig.active().getLoadedProfile(), customHrtfProfile);
    EXPECT_EQ (session.getSettings().hrtfProfile, customHrtfProfile);
    EXPECT_EQ (session.getHrtfNotice(), "");
    EXPECT_GT (blocksWhileLoading, 0);
    EXPECT_GT (peak, 0.0f);
    rig.processor.timerCallback();
    EXPECT_EQ (session.getHrtfLoadingPath(), "");
    std::cout << "[ background load ] " << blocksWhileLoading << " blocks rendered while the set loaded" << std::endl;
}

TEST (ProcessorCustomHrtf, DestroyingTheProcessorWhileASetLoadsIsSafe)
{
    const auto dir = makeTestFolder ("custom-hrtf-destroy");
    const auto file = dir.getChildFile ("large.sofa");
    testsofa::write (file, testsofa::makeSet (largeShape));

    {
        SCOPED_TRACE ("while the file is read and checked");
        CustomHrtfRig rig (90.0f);
        rig.processor.startLoadingCustomHrtf (file);
    }
    {
        SCOPED_TRACE ("while the renderer loads the set");
        CustomHrtfRig rig (90.0f);
        ASSERT_EQ (rig.processor.loadCustomHrtf (file), "");
        rig.run (ProcessorRig::impulse (ProcessorRig::blockSize));
        rig.processor.timerCallback();
        EXPECT_EQ (rig.processor.getBinauralRenderers().getLoadingProfile(), customHrtfProfile);
    }
    dir.deleteRecursively();
}
