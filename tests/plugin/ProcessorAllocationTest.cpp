#include "AllocationCounter.h"
#include "ProcessorTestUtils.h"

#include "vocabulary/ParameterIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace testutils;

// The audio thread never touches the heap: not in the first block after preparation, not in
// any output family or algorithm, not while a profile, a layout or a preset changes or OSC
// arrives. The counter sees every malloc and free of the process (AllocationCounter.h), and
// counts only processBlock; everything a host's message thread does between blocks (the
// processor timer, preset loads, OSC, session changes) runs outside it.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 48;

// What the message thread does before a given block.
using Events = std::map<int, std::function<void (CorvaneProcessor&)>>;

struct Scene
{
    const char* name;
    OutputFormat format;
    int hrtfProfile;
    std::vector<int> algorithms; // stored indices, cycled one per block
    Events events;
};

void setFormat (CorvaneProcessor& p, OutputFormat format)
{
    p.getSession().setOutputFormat ((int) format);
}

void loadPreset (CorvaneProcessor& p, const char* name)
{
    p.getSessionController().loadPreset (p.getSessionController().getPresetLibrary().indexOf (name));
}

void sendOsc (CorvaneProcessor& p)
{
    juce::OSCMessage position ("/adm/obj/3/aed", 60.0f, 20.0f, 0.7f);
    juce::OSCMessage feedback ("/crv/global/feedback", 0.8f);
    juce::OSCMessage pitch ("/crv/obj/5/pitch", -5.0f);
    for (const auto* m : { &position, &feedback, &pitch })
        p.getOsc().oscMessageReceived (*m);
}

// Twelve objects on every kind of motion, with Doppler, pitch shift on some, air absorption,
// wobble and feedback: every per-object path of the engine runs.
void setBusyScene (CorvaneProcessor& p)
{
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        const auto object = [&p, i] (const char* name, float value) {
            setParameter (p, ParamIDs::objectParam (i, name), value);
        };
        object (ParamIDs::enabled, 1.0f);
        object (ParamIDs::trajectoryShape, (float) (1 + i % 13));
        object (ParamIDs::trajectorySpeed, 0.5f + 0.25f * (float) i);
        object (ParamIDs::dopplerAmount, 0.5f);
        object (ParamIDs::pitchShift, i % 3 == 0 ? (float) (i - 6) : 0.0f);
        object (ParamIDs::distance, 0.1f + 0.07f * (float) i);
    }
    setParameter (p, ParamIDs::feedback, 0.6f);
    setParameter (p, ParamIDs::delayTime, 30.0f);
    setParameter (p, ParamIDs::airAbsorption, 1.0f);
    setParameter (p, ParamIDs::wobbleEnabled, 1.0f);
    setParameter (p, ParamIDs::wobbleAmount, 40.0f);
}

// Runs the scene's blocks from the first one after preparation and returns the heap calls the
// blocks made.
size_t heapCallsOfBlocks (const Scene& scene, const Events& commonEvents)
{
    CorvaneProcessor p;
    p.getSession().setHrtfProfile (scene.hrtfProfile);
    setFormat (p, scene.format);
    setBusyScene (p);
    // Fifty discrete channels carry every format, so formats switch without a new bus.
    if (! configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::discreteChannels (50), sampleRate,
                     blockSize))
    {
        ADD_FAILURE() << "bus refused";
        return 0;
    }

    juce::AudioBuffer<float> buffer (50, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (11);
    size_t heapCalls = 0;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (const auto* events : { &commonEvents, &scene.events })
            if (const auto event = events->find (block); event != events->end())
                event->second (p);
        if (! scene.algorithms.empty())
            p.getSession().setAlgorithm (
                RenderAlgorithm::fromStoredIndex (scene.algorithms[(size_t) block % scene.algorithms.size()]));
        p.timerCallback();

        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample (ch, n, random.nextFloat() - 0.5f);

        AllocationCounter counter;
        p.processBlock (buffer, midi);
        heapCalls += counter.count();
    }
    return heapCalls;
}

const Events messageThreadEvents {
    { 6, sendOsc },
    { 14, [] (CorvaneProcessor& p) { loadPreset (p, "Doppler Storm"); } },
    { 30, [] (CorvaneProcessor& p) { loadPreset (p, "Shimmer"); } },
};
} // namespace

TEST (ProcessorAllocation, NoBlockTouchesTheHeapInAnyBranch)
{
    const Scene scenes[] = {
        { "parametric binaural, then measured profiles",
          OutputFormat::binaural,
          0,
          {},
          { { 10, [] (CorvaneProcessor& p) { p.getSession().setHrtfProfile (5); } },
            { 24, [] (CorvaneProcessor& p) { p.getSession().setHrtfProfile (1); } } } },
        { "a measured profile from the first block, then stereo and back",
          OutputFormat::binaural,
          2,
          {},
          { { 20, [] (CorvaneProcessor& p) { setFormat (p, OutputFormat::stereo); } },
            { 34, [] (CorvaneProcessor& p) { setFormat (p, OutputFormat::binaural); } } } },
        { "stereo, every encoding", OutputFormat::stereo, 0, { 7, 8, 9, 10, 11 }, {} },
        { "loudspeakers, every algorithm, then other layouts",
          OutputFormat::atmos714,
          0,
          { 0, 1, 2, 3, 4, 5, 6 },
          { { 20, [] (CorvaneProcessor& p) { setFormat (p, OutputFormat::surround51); } },
            { 34, [] (CorvaneProcessor& p) { setFormat (p, OutputFormat::hollowfield131); } } } },
        { "Ambisonics, first order, then third and sixth",
          OutputFormat::ambisonic1,
          0,
          {},
          { { 20, [] (CorvaneProcessor& p) { setFormat (p, OutputFormat::ambisonic3); } },
            { 34, [] (CorvaneProcessor& p) { setFormat (p, OutputFormat::ambisonic6); } } } },
    };

    for (const auto& scene : scenes)
        EXPECT_EQ (heapCallsOfBlocks (scene, messageThreadEvents), 0u) << scene.name;
}

// The tone filters glide towards every new setting, one redesign per block.
TEST (ProcessorAllocation, GlidingFiltersTouchNoHeap)
{
    Events glides;
    for (int block = 0; block < numBlocks; block += 6)
        glides[block] = [block] (CorvaneProcessor& p) {
            setParameter (p, ParamIDs::filterEnabled, 1.0f);
            setParameter (p, ParamIDs::filterLP, block % 12 == 0 ? 800.0f : 12000.0f);
            setParameter (p, ParamIDs::filterHP, block % 12 == 0 ? 400.0f : 30.0f);
            setParameter (p, ParamIDs::filterLPQ, block % 12 == 0 ? 4.0f : 0.7f);
        };
    const Scene scene { "gliding filters", OutputFormat::stereo, 0, {}, glides };
    EXPECT_EQ (heapCallsOfBlocks (scene, {}), 0u);
}
