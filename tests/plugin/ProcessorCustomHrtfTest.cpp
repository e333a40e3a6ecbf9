/*
 * Tests how the processor takes a user's SOFA HRTF set. A good set becomes the custom profile, and
 * the renderer then places a source on the left louder and earlier in the left ear. A cut file is
 * refused with a notice, and the previous profile stays. Naming the custom profile with no set
 * behind it falls back to profile 1. A restored session reloads its file only while the file on
 * disk is still the one saved. Each test writes sets into a rig's folder, loads or restores, then
 * settles so the load and crossfade finish before checking.
 */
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
    // The rig's destructor deletes this folder with everything written into it.
    juce::File dir = makeTestFolder ("custom-hrtf-processor");

    explicit CustomHrtfRig (float azimuth)
    {
        wetOnlyObject (azimuth);
        prepare();
    }

    ~CustomHrtfRig() { dir.deleteRecursively(); }

    // Enough blocks for the timer to load a set and the crossfade to end.
    void settle() { ProcessorRig::settle (12); }

    // Builds a set of the given shape and writes it under name in the rig's folder; the returned
    // file is what loadCustomHrtf and the restore cases take.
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
        // The two shapes are told apart in failures by their sample rates, 44100 and 48000.
        SCOPED_TRACE (shape.sampleRate);
        CustomHrtfRig rig (90.0f);
        const auto file = rig.writeSet ("mine.sofa", shape);
        // An empty string means the set was accepted; otherwise it holds the reason, as the
        // refused-file test reads.
        EXPECT_EQ (rig.processor.loadCustomHrtf (file), "");
        rig.settle();
        EXPECT_EQ (rig.processor.getSession().getSettings().hrtfProfile, customHrtfProfile);
        EXPECT_EQ (rig.active().getLoadedProfile(), customHrtfProfile);
        EXPECT_EQ (rig.processor.getSession().getHrtfNotice(), "");

        // The set's left ear hears a source on the left earlier and louder.
        const auto [left, right] = rig.run (ProcessorRig::impulse (20 * ProcessorRig::blockSize));
        // 3 dB means the left ear holds about twice the right's energy; the onset gap must exceed
        // 0.0003 s, 14 samples at 48 kHz after the int cast.
        EXPECT_GT (10.0 * std::log10 (energy (left) / energy (right)), 3.0);
        EXPECT_GT (onset (right) - onset (left), (int) (0.0003 * ProcessorRig::sampleRate));
    }
}

TEST (ProcessorCustomHrtf, ARefusedFileKeepsThePreviousProfileAndSaysWhy)
{
    CustomHrtfRig rig (90.0f);
    // Profile 3 rather than 1, so keeping it is distinct from the fallback the other tests expect.
    rig.processor.getSession().setHrtfProfile (3);
    rig.settle();
    ASSERT_EQ (rig.active().getLoadedProfile(), 3);

    const auto whole = rig.writeSet ("whole.sofa", {});
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto cut = rig.dir.getChildFile ("cut.sofa");
    // Half the bytes of a valid set, so the refusal comes from the cut alone.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    const auto problem = rig.processor.loadCustomHrtf (cut);
    EXPECT_TRUE (problem.contains ("not a whole SOFA file")) << problem;
    EXPECT_EQ (rig.processor.getSession().getHrtfNotice(), problem);
    // Settling after the refusal shows that nothing loads later and replaces profile 3.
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
    // The custom profile is named with no set loaded, and after settling the session reports
    // profile 1.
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
    // The state is taken after a good load; each restore below is judged against whatever file
    // then sits at that path.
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
        // Same path, different content: the restore must not load it, and it clears the stored
        // path.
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
        // The notice gives both the reason and the profile it fell back to.
        EXPECT_TRUE (notice.contains ("No such file") && notice.contains ("using profile 1")) << notice;
    }
}
