#include "AllocationCounter.h"
#include "MessageQueue.h"
#include "ProcessorTestUtils.h"
#include "TestFolder.h"
#include "TestSofaSets.h"

#include "SignalTestUtils.h"
#include "spatial/BinauralProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>

using namespace signaltest;

namespace
{
// One wet-only object at the given azimuth, with the given profile loaded the way a host does
// it: a block records the request, the timer loads it.
struct BinauralRig : ProcessorRig
{
    BinauralRig (int profile, float azimuth)
    {
        processor.getSession().setHrtfProfile (profile);
        wetOnlyObject (azimuth);
        prepare();
        settle (3);
    }
};

// What a moving scene does to a tone: a 1 kHz tone of amplitude 0.1 through one wet-only
// object, with `move` called before each block (with the block's start in seconds) to set
// the object's or the listener's direction. The tone reaches the output 100 ms in; everything
// before `settled` seconds is left out.
struct ToneRender
{
    static constexpr double frequency = 1000.0;
    static constexpr double settled = 0.5; // seconds: the first echo, the object's fade-in
    std::vector<float> ears[2];

    ToneRender (ProcessorRig& rig, double seconds, const std::function<void (double)>& move)
    {
        constexpr int block = ProcessorRig::blockSize;
        const int blocks = (int) (seconds * ProcessorRig::sampleRate) / block;
        std::vector<float> tone ((size_t) block);
        for (int b = 0; b < blocks; ++b)
        {
            const double start = (double) (b * block) / ProcessorRig::sampleRate;
            move (start);
            for (int n = 0; n < block; ++n)
                tone[(size_t) n] = 0.1f *
                    (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (b * block + n) /
                                      ProcessorRig::sampleRate);
            rig.processor.timerCallback();
            const auto [left, right] = rig.run (tone);
            if (start >= settled)
            {
                ears[0].insert (ears[0].end(), left.begin(), left.end());
                ears[1].insert (ears[1].end(), right.begin(), right.end());
            }
        }
    }

    // The largest deviation (dB) of one ear's level in a block of 512 from its level over the
    // eleven blocks around it: what a swap or a switch adds to the level, apart from the slow
    // change of the direction itself.
    double flutterDb (int ear) const
    {
        constexpr size_t block = ProcessorRig::blockSize;
        const auto& x = ears[ear];
        std::vector<double> energies;
        for (size_t start = 0; start + block <= x.size(); start += block)
            energies.push_back (
                energy (std::vector<float> (x.begin() + (long) start, x.begin() + (long) (start + block))));

        double worst = 0.0;
        for (size_t b = 5; b + 5 < energies.size(); ++b)
        {
            double local = 0.0;
            for (size_t k = b - 5; k <= b + 5; ++k)
                local += energies[k];
            worst = std::max (worst, std::abs (10.0 * std::log10 (energies[b] * 11.0 / local)));
        }
        return worst;
    }

    // Energy above 4 kHz (four cascaded second-order high-passes, which take the tone down by
    // some 100 dB) in the worst 5 ms frame, relative to the tone's mean energy per frame (dB).
    double broadbandDb (int ear) const
    {
        const auto& x = ears[ear];
        auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (ProcessorRig::sampleRate, 4000.0);
        juce::dsp::IIR::Filter<float> stages[4];
        for (auto& stage : stages)
            stage.coefficients = coefficients;

        constexpr size_t frame = (size_t) (0.005 * ProcessorRig::sampleRate);
        double worst = 0.0, frameEnergy = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            float y = x[n];
            for (auto& stage : stages)
                y = stage.processSample (y);
            frameEnergy += (double) y * y;
            if ((n + 1) % frame == 0)
            {
                if (n > frame) // the filters' own start
                    worst = std::max (worst, frameEnergy);
                frameEnergy = 0.0;
            }
        }
        const double signalPerFrame = energy (x) * (double) frame / (double) x.size();
        return 10.0 * std::log10 (std::max (worst, 1.0e-30) / signalPerFrame);
    }
};

// A binaural rig on any profile, the custom one with a small set of its own: three rings of
// 15-degree steps, none below -30 degrees.
struct MotionRig : ProcessorRig
{
    juce::File dir;

    explicit MotionRig (int profile)
    {
        wetOnlyObject (30.0f);
        if (profile == customHrtfProfile)
        {
            dir = makeTestFolder ("binaural-motion");
            const auto file = dir.getChildFile ("rings.sofa");
            testsofa::write (file, testsofa::makeSet ({ sampleRate, 256, 15, { -30, 0, 30 } }));
            EXPECT_EQ (processor.loadCustomHrtf (file), "");
        }
        else
        {
            processor.getSession().setHrtfProfile (profile);
        }
        prepare();
        settle (4);
    }

    ~MotionRig()
    {
        if (dir.exists())
            dir.deleteRecursively();
    }

    MotionRig (const MotionRig&) = delete;
    MotionRig& operator= (const MotionRig&) = delete;

    static float wrap (double degrees) { return (float) std::remainder (degrees, 360.0); }
};
} // namespace

// A tone on an object orbiting at 18 degrees per second, or heard by a head turning at 90
// degrees per second, keeps its level from block to block on every measured set, a user's set
// and the parametric model: each response swap crossfades with gains that sum to 1. At 180
// degrees per second no swap adds broadband clicks.
TEST (ProcessorBinaural, MovingScenesKeepTheirLevelAndDoNotClick)
{
    struct Case
    {
        int profile;
        double orbit, turn; // degrees per second: the object's azimuth, the listener's yaw
        double seconds;
    };
    std::vector<Case> cases;
    for (int profile : { 1, 2, 3, 4, 5, customHrtfProfile, 0 })
        cases.push_back ({ profile, 18.0, 0.0, 3.0 });
    for (int profile : { 1, 5 })
        cases.push_back ({ profile, 0.0, 90.0, 2.0 });
    for (int profile : { 1, 2, 3, 4, 5, customHrtfProfile, 0 })
        cases.push_back ({ profile, 180.0, 0.0, 2.0 });
    cases.push_back ({ 5, 0.0, 180.0, 2.0 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.profile << ", orbit " << c.orbit << " deg/s, turn "
                                         << c.turn << " deg/s");
        MotionRig rig (c.profile);
        ASSERT_EQ (rig.processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(), c.profile);

        const ToneRender render (rig, c.seconds, [&] (double t) {
            rig.setObject (0, ParamIDs::azimuth, MotionRig::wrap (30.0 + c.orbit * t));
            rig.set (ParamIDs::listenerYaw, MotionRig::wrap (c.turn * t));
        });

        for (int ear = 0; ear < 2; ++ear)
        {
            ASSERT_GT (energy (render.ears[ear]) / (double) render.ears[ear].size(), 1.0e-6); // heard
            const bool fast = std::max (c.orbit, c.turn) > 90.0;
            const double measured = fast ? render.broadbandDb (ear) : render.flutterDb (ear);
            std::cout << "[ motion ] profile " << c.profile << " orbit " << c.orbit << " turn " << c.turn << " ear "
                      << ear << (fast ? ": above 4 kHz " : ": flutter ") << measured << " dB\n";
            if (fast)
                EXPECT_LT (measured, -70.0) << "ear " << ear;
            else
                EXPECT_LT (measured, 0.5) << "ear " << ear;
        }
    }
}

TEST (ProcessorBinaural, MeasuredProfilePlacesAnObjectAtItsDirection)
{
    struct Case
    {
        int profile;
        float azimuth;
    };

    for (const Case c : { Case { 5, 90.0f }, Case { 5, -90.0f }, Case { 2, 90.0f } })
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.profile << ", azimuth " << c.azimuth);
        BinauralRig rig (c.profile, c.azimuth);
        EXPECT_EQ (rig.processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(), c.profile);

        const auto [left, right] = rig.run (ProcessorRig::impulse (20 * ProcessorRig::blockSize));
        const double balanceDb = 10.0 * std::log10 (energy (left) / energy (right));
        const int leftLead = onset (right) - onset (left); // samples

        // The measured interaural delay at 90 degrees is well above 0.3 ms; the parametric
        // model has none.
        const int minimumLead = (int) (0.0003 * ProcessorRig::sampleRate);
        if (c.azimuth > 0.0f)
        {
            EXPECT_GT (balanceDb, 6.0);
            EXPECT_GT (leftLead, minimumLead);
        }
        else
        {
            EXPECT_LT (balanceDb, -6.0);
            EXPECT_LT (leftLead, -minimumLead);
        }
    }
}

TEST (ProcessorBinaural, SimpleProfileUsesTheParametricModel)
{
    BinauralRig rig (0, 90.0f);
    EXPECT_EQ (rig.processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(), 0);

    // Small enough to stay clear of the output stage's soft saturation.
    const auto [left, right] = rig.run (ProcessorRig::impulse (20 * ProcessorRig::blockSize, 0.01f));
    EXPECT_EQ (onset (left), onset (right));
    // Far ear at -8 dB x the "Simple" ILD scale of 1.3.
    EXPECT_NEAR (10.0 * std::log10 (energy (left) / energy (right)), 8.0 * 1.3, 0.1);
}

TEST (ProcessorBinaural, HrtfBlocksAllocateNothingOnceLoaded)
{
    BinauralRig rig (5, 45.0f);
    rig.enableOnly ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    // Objects fade in and get their responses; the filter settings glide to their targets
    // (their redesigns allocate) within about half a second.
    rig.run (std::vector<float> (60 * ProcessorRig::blockSize, 0.0f));

    juce::AudioBuffer<float> buffer (2, ProcessorRig::blockSize);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    for (int block = 0; block < 8; ++block)
    {
        rig.setObject (block % ParamIDs::numObjects, ParamIDs::azimuth, (float) (block * 20 - 80));
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        AllocationCounter counter;
        rig.processor.processBlock (buffer, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}

// Hosts call prepareToPlay and releaseResources on threads of their own, at any time, while
// the processor's timer loads HRTF sets on the message thread; a session restore changes the
// profile from yet another thread. After the last prepare the timer loads the last profile
// at the last sample rate.
TEST (ProcessorBinaural, HostThreadsPrepareWhileTheTimerLoads)
{
    ProcessorRig rig;
    rig.processor.getSession().setHrtfProfile (2);
    rig.enableOnly ({ 0, 1, 2 });
    std::atomic<bool> hostDone { false };

    auto runBlocks = [&rig] (int blocks, int blockSize) {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            rig.processor.processBlock (buffer, midi);
        }
    };

    std::thread host ([&] {
        for (int round = 0; round < 12; ++round)
        {
            const double rate = round % 2 == 0 ? 48000.0 : 44100.0;
            const int block = round % 3 == 0 ? 256 : 512;
            rig.processor.setRateAndBufferSizeDetails (rate, block);
            rig.processor.prepareToPlay (rate, block);
            runBlocks (8, block);
            rig.processor.releaseResources();
        }
        rig.processor.setRateAndBufferSizeDetails (48000.0, 512);
        rig.processor.prepareToPlay (48000.0, 512);
        hostDone = true;
    });

    std::thread session ([&] {
        for (int k = 0; k < 50 && ! hostDone; ++k)
        {
            rig.processor.getSession().setHrtfProfile (k % 2 == 0 ? 3 : 2);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        rig.processor.getSession().setHrtfProfile (3);
    });

    // The message thread's timer, far faster than its 16 ms, and its queue, which carries the
    // profile the session thread sets into the session.
    while (! hostDone)
    {
        rig.processor.timerCallback();
        juce::dispatchNextMessageOnSystemQueue (true);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    host.join();
    session.join();
    messagequeue::drain();
    EXPECT_EQ (rig.processor.getSession().getSettings().hrtfProfile, 3);

    for (int tick = 0; tick < 20; ++tick)
    {
        runBlocks (1, 512);
        rig.processor.timerCallback();
    }
    runBlocks (1, 512);
    const auto& renderer = rig.processor.getBinauralRenderers().getActiveRenderer();
    EXPECT_EQ (renderer.getLoadedProfile(), 3);
    EXPECT_EQ (renderer.getSampleRate(), 48000.0);
}

// While the renderers switch from one set to another, a still tone's level stays between its
// levels on the two sets: the gains of the switch sum to 1, so two renders in phase (the same
// set loaded again, or sets that agree at the tone's frequency) never swell. Sets whose
// outputs are out of phase at the tone (their latencies differ) partly cancel in mid-switch,
// whatever the gains; that is bounded from above only.
TEST (ProcessorBinaural, AProfileSwitchKeepsTheLevelBetweenTheTwoSets)
{
    struct Case
    {
        int from, to;
        float azimuth;
        bool inPhase;
    };
    for (const Case c : { Case { customHrtfProfile, customHrtfProfile, 30.0f, true }, Case { 1, 2, -60.0f, true },
                          Case { 3, 4, 0.0f, true }, Case { 2, 5, 120.0f, true }, Case { 5, 1, 30.0f, false } })
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.from << " to " << c.to << " at " << c.azimuth);
        MotionRig rig (c.from);
        rig.setObject (0, ParamIDs::azimuth, c.azimuth);
        constexpr double switchAt = 1.0; // seconds
        bool switched = false;
        const ToneRender render (rig, 2.5, [&] (double t) {
            if (t < switchAt || std::exchange (switched, true))
                return;
            if (c.to == c.from) // the same set again: the custom set reloaded
                EXPECT_EQ (rig.processor.loadCustomHrtf (rig.dir.getChildFile ("rings.sofa")), "");
            else
                rig.processor.getSession().setHrtfProfile (c.to);
        });
        EXPECT_EQ (rig.processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(), c.to);

        constexpr size_t block = ProcessorRig::blockSize;
        auto levelDb = [] (const std::vector<float>& x, size_t from, size_t to) {
            return 10.0 *
                std::log10 (energy (std::vector<float> (x.begin() + (long) from, x.begin() + (long) to)) /
                            (double) (to - from));
        };
        auto at = [] (double seconds) {
            return (size_t) ((seconds - ToneRender::settled) * ProcessorRig::sampleRate) / block * block;
        };
        for (int ear = 0; ear < 2; ++ear)
        {
            const auto& x = render.ears[ear];
            const double before = levelDb (x, at (0.6), at (switchAt));
            const double after = levelDb (x, at (2.0), x.size() / block * block);
            double low = 0.0, high = -200.0;
            for (size_t start = at (0.6); start + block <= x.size(); start += block)
            {
                const double level = levelDb (x, start, start + block);
                low = std::min (low, level - std::min (before, after));
                high = std::max (high, level - std::max (before, after));
            }
            std::cout << "[ switch ] " << c.from << " to " << c.to << " ear " << ear << ": levels " << before << ", "
                      << after << " dB; outside them by " << low << ", +" << high << " dB\n";
            if (c.inPhase)
                EXPECT_GT (low, -0.5) << "ear " << ear;
            EXPECT_LT (high, 0.5) << "ear " << ear;
        }
    }
}
