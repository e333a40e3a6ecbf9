/*
 * Drives the command-line renderer as a child process and checks its state files and output
 * layouts from the outside. Each test gets a fresh folder holding a demo input made by the
 * renderer itself. It runs one or more renders into that folder, then reads the written WAV files
 * through the fixture's small readers, or loads a saved state into a CorvaneProcessor the way a
 * host would. A saved state must reproduce a render byte for byte, and options given next to it
 * must override it. A missing state file must fail with exit code 1 and write no output.
 */
#include "TestFolder.h"
#include "plugin/PluginProcessor.h"
#include "spatial/BinauralRenderer.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
// Runs the built corvane-render in a temporary folder.
class RenderState : public ::testing::Test
{
protected:
    // Every test needs in.wav, so a failed folder or demo render stops the test before its body
    // runs.
    void SetUp() override
    {
        dir = makeTestFolder ("render-state-");
        ASSERT_TRUE (dir.isDirectory());
        ASSERT_EQ (render ({ "--make-demo-input", path ("in.wav") }), 0);
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    // Prepends the renderer's path to the arguments and returns its exit code. It returns -1 when
    // the renderer cannot be started and -2 when it runs past 120000 ms, so these two failures
    // show up as distinct values in the failed assertion.
    int render (juce::StringArray args) const
    {
        args.insert (0, CORVANE_RENDER_PATH);
        juce::ChildProcess process;
        if (! process.start (args))
            return -1;
        // Reads the child's output until it ends, before waiting on the child.
        process.readAllProcessOutput();
        if (! process.waitForProcessToFinish (120000))
            return -2;
        return (int) process.getExitCode();
    }

    int channelsOf (const char* name) const
    {
        juce::WavAudioFormat wav;
        // The stream is handed to the reader. A file that is missing or is not a WAV gives a null
        // reader and so 0 channels, which fails the channel assertions instead of crashing.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (dir.getChildFile (name).createInputStream().release(), true));
        return reader != nullptr ? (int) reader->numChannels : 0;
    }

    // Peak level of every channel of a rendered file.
    std::vector<float> peaksOf (const char* name) const
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (dir.getChildFile (name).createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        // readMaxLevels fills one min/max range per channel over the whole file. The peak is the
        // larger magnitude of the two ends, so a range of -0.4 to 0.3 gives 0.4. An unreadable
        // file gives an empty vector, which fails the size assertions.
        std::vector<juce::Range<float>> ranges (reader->numChannels);
        reader->readMaxLevels (0, reader->lengthInSamples, ranges.data(), (int) reader->numChannels);
        std::vector<float> peaks;
        for (const auto& r : ranges)
            peaks.push_back (std::max (std::abs (r.getStart()), std::abs (r.getEnd())));
        return peaks;
    }

    // Reads the whole file into one buffer sized to its channel count and length. An unreadable
    // file gives an empty buffer, whose zero channels fail the channel check.
    juce::AudioBuffer<float> samplesOf (const char* name) const
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (dir.getChildFile (name).createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        return samples;
    }

    // Created fresh for each test by makeTestFolder and removed with its contents in TearDown.
    juce::File dir;
};

TEST_F (RenderState, SavedStateRendersIdenticalOutput)
{
    ASSERT_EQ (render ({ "--output-format", "Quad", "--set", "dryWet=0.7", "--set", "outputGain=-3", path ("in.wav"),
                         path ("first.wav"), "--save-state", path ("session.state") }),
               0);
    // The second run gets only the state file, so everything that made first.wav differ from the
    // defaults has to come from that file.
    ASSERT_EQ (render ({ "--state", path ("session.state"), path ("in.wav"), path ("second.wav") }), 0);

    EXPECT_EQ (channelsOf ("second.wav"), 4);
    // Compares the two files byte by byte, so the restored settings must reproduce the render
    // exactly.
    EXPECT_TRUE (dir.getChildFile ("first.wav").hasIdenticalContentTo (dir.getChildFile ("second.wav")));

    // The saved file is the block a host stores.
    juce::MemoryBlock block;
    ASSERT_TRUE (dir.getChildFile ("session.state").loadFileAsData (block));
    CorvaneProcessor p;
    // dryWet is compared as the raw value 0.7 given with --set, and the Quad layout restores as
    // output format 2.
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 2);
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("dryWet")->load(), 0.7f);
}

TEST_F (RenderState, OptionsOverrideTheRestoredState)
{
    ASSERT_EQ (render ({ "--output-format", "Quad", "--set", "dryWet=0.7", path ("in.wav"), path ("first.wav"),
                         "--save-state", path ("a.state") }),
               0);
    // Options given after --state are applied on top of it, so the 5.1 layout and dryWet 0.2 win
    // over the Quad layout and 0.7 stored in a.state.
    ASSERT_EQ (render ({ "--state", path ("a.state"), "--output-format", "5.1", "--set", "dryWet=0.2", path ("in.wav"),
                         path ("second.wav"), "--save-state", path ("b.state") }),
               0);

    // Six channels for 5.1. b.state must then record the overriding values, not the ones it was
    // restored from.
    EXPECT_EQ (channelsOf ("second.wav"), 6);
    juce::MemoryBlock block;
    ASSERT_TRUE (dir.getChildFile ("b.state").loadFileAsData (block));
    CorvaneProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 4);
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("dryWet")->load(), 0.2f);
}

TEST_F (RenderState, OutputFormatAndChannelsChooseTheRenderedLayout)
{
    // The default objects sit at -45, 45, -135 and 135 degrees: the rear speakers (channels 6
    // and 7 of both 7.1.4 and 7.1) and the LFE (channel 3) carry them.
    ASSERT_EQ (render ({ "--output-format", "7.1.4 Atmos", path ("in.wav"), path ("atmos.wav") }), 0);
    const auto atmos = peaksOf ("atmos.wav");
    ASSERT_EQ (atmos.size(), 12u);
    // 1.0e-3 is -60 dBFS, so each listed channel must carry clearly more than silence. The channel
    // index goes into the failure message.
    for (size_t ch : { 3u, 6u, 7u })
        EXPECT_GT (atmos[ch], 1.0e-3f) << ch;

    // Eight channels cannot carry 7.1.4; 7.1 is rendered instead.
    ASSERT_EQ (render ({ "--output-format", "7.1.4 Atmos", "--channels", "8", path ("in.wav"), path ("narrow.wav") }),
               0);
    const auto narrow = peaksOf ("narrow.wav");
    ASSERT_EQ (narrow.size(), 8u);
    for (size_t ch : { 3u, 6u, 7u })
        EXPECT_GT (narrow[ch], 1.0e-3f) << ch;
}

TEST_F (RenderState, UnreadableStateFileIsAnIoError)
{
    // An exit code of 1 and no out.wav mean an unreadable state stops the run before any output is
    // written.
    EXPECT_EQ (render ({ "--state", path ("missing.state"), path ("in.wav"), path ("out.wav") }), 1);
    EXPECT_FALSE (dir.getChildFile ("out.wav").exists());
}
} // namespace

TEST_F (RenderState, AnHrtfFileRendersAsTheSameSetBuiltIn)
{
    // Profile 3's embedded set, as a user's file: the custom profile takes the same path.
    int size = 0;
    // profileData fills size with the byte count of the built-in set and returns null when there
    // is none, which the next line checks.
    const char* data = BinauralRenderer::profileData (3, size);
    ASSERT_NE (data, nullptr);
    ASSERT_TRUE (dir.getChildFile ("precise.sofa").replaceWithData (data, (size_t) size));

    // Both runs use the same input and output format, so the only difference between them is where
    // the HRTF set comes from.
    ASSERT_EQ (render ({ "--output-format", "0", "--hrtf-profile", "3", path ("in.wav"), path ("builtin.wav") }), 0);
    ASSERT_EQ (render ({ "--output-format", "0", "--hrtf-file", path ("precise.sofa"), path ("in.wav"),
                         path ("custom.wav"), "--save-state", path ("custom.state") }),
               0);

    const auto builtin = samplesOf ("builtin.wav"), custom = samplesOf ("custom.wav");
    ASSERT_EQ (builtin.getNumChannels(), 2);
    ASSERT_EQ (custom.getNumSamples(), builtin.getNumSamples());
    // largest is the biggest sample-by-sample difference between the two renders across both
    // channels; loudest is the peak of the built-in render.
    float largest = 0.0f, loudest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < builtin.getNumSamples(); ++n)
        {
            largest = std::max (largest, std::abs (custom.getSample (ch, n) - builtin.getSample (ch, n)));
            loudest = std::max (loudest, std::abs (builtin.getSample (ch, n)));
        }
    EXPECT_LT (largest, 1.0e-5f);
    // Rules out two silent renders agreeing trivially: the built-in render must peak above 0.01.
    EXPECT_GT (loudest, 0.01f);
    std::cout << "[ custom vs built-in ] largest difference " << largest << std::endl;
}
