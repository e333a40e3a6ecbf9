#include "core/TransportTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr int beatSamples = 24000; // one beat at 120 bpm, 48 kHz

// A playing host transport that reports its position (samples, beats, tempo) only in the blocks
// its schedule picks, as Ardour does for LV2 at small buffers.
struct HostTransport
{
    int blockSize = 64;
    juce::int64 time = 0;
    double beats = 0.0;
    double tempo = bpm;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position() const
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (time);
        info.setPpqPosition (beats);
        info.setBpm (tempo);
        return info;
    }

    void advance()
    {
        time += blockSize;
        beats += blockSize * tempo / (60.0 * rate);
    }
};

using Schedule = std::function<bool (int block, const HostTransport&)>;
using Event = std::function<void (int block, HostTransport&)>;

// Runs `blocks` blocks and returns the blocks in which the tracker reported a start or jump.
std::vector<int> movesSeen (int blockSize, int blocks, const Schedule& reports, const Event& event = {})
{
    HostTransport host;
    host.blockSize = blockSize;
    TransportTracker tracker;
    tracker.reset (rate);
    std::vector<int> moves;
    for (int b = 0; b < blocks; ++b)
    {
        if (event)
            event (b, host);
        const auto position = reports (b, host) ? host.position() : juce::nullopt;
        if (tracker.update (position, blockSize))
            moves.push_back (b);
        host.advance();
    }
    return moves;
}

bool everyBlock (int, const HostTransport&)
{
    return true;
}
bool onceAtTheStart (int block, const HostTransport&)
{
    return block == 0;
}
// The first block of every beat, as Ardour's LV2 host sends it.
bool oncePerBeat (int, const HostTransport& host)
{
    return host.time % beatSamples < host.blockSize;
}
} // namespace

TEST (TransportTracker, ContinuousPlaybackStartsOnceHoweverSparseThePositions)
{
    struct Case
    {
        const char* name;
        int blockSize;
        Schedule reports;
    };
    const Case cases[] = {
        { "every block, 32", 32, everyBlock },
        { "every block, 1024", 1024, everyBlock },
        { "once per beat, 32", 32, oncePerBeat },
        { "once per beat, 64", 64, oncePerBeat },
        { "once per beat, 100", 100, oncePerBeat },
        { "only at the start, 64", 64, onceAtTheStart },
        { "every third block, 256", 256, [] (int b, const HostTransport&) { return b % 3 == 0; } },
    };
    for (const auto& c : cases)
    {
        const int blocks = 4 * beatSamples / c.blockSize;
        EXPECT_EQ (movesSeen (c.blockSize, blocks, c.reports), std::vector<int> { 0 }) << c.name;
    }
}

TEST (TransportTracker, AHostThatNeverReportsAPositionNeverMoves)
{
    EXPECT_TRUE (movesSeen (64, 2000, [] (int, const HostTransport&) { return false; }).empty());
}

TEST (TransportTracker, LocatesLoopsAndGridMovesAreJumps)
{
    struct Case
    {
        const char* name;
        Schedule reports;
        Event event;
        std::vector<int> expected;
    };
    const auto locate = [] (int b, HostTransport& h) {
        if (b == 500)
        {
            h.time += 96000;
            h.beats += 4.0;
        }
    };
    // Loops back to the start every 600 blocks; the host reports a position after each wrap.
    const auto loop = [] (int b, HostTransport& h) {
        if (b > 0 && b % 600 == 0)
        {
            h.time = 0;
            h.beats = 0.0;
        }
    };
    const auto loopReports = [] (int b, const HostTransport& h) { return b % 600 == 0 || oncePerBeat (b, h); };
    // A tempo edit that keeps the sample clock but puts the play position one beat later.
    const auto gridMove = [] (int b, HostTransport& h) {
        if (b == 700)
        {
            h.beats += 1.0;
            h.tempo = 90.0;
        }
    };
    // A tempo change at the play position: the beats go on from where they were.
    const auto tempoChange = [] (int b, HostTransport& h) {
        if (b == 700)
            h.tempo = 90.0;
    };
    const auto reportAt700 = [] (int b, const HostTransport& h) { return b == 700 || oncePerBeat (b, h); };

    const Case cases[] = {
        { "locate, every block", everyBlock, locate, { 0, 500 } },
        { "locate, once per beat", oncePerBeat, locate, { 0, 750 } },
        { "loop, every block", everyBlock, loop, { 0, 600, 1200 } },
        { "loop, sparse", loopReports, loop, { 0, 600, 1200 } },
        { "grid move", reportAt700, gridMove, { 0, 700 } },
        { "tempo change", reportAt700, tempoChange, { 0 } },
        { "tempo change, every block", everyBlock, tempoChange, { 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (movesSeen (64, 1500, c.reports, c.event), c.expected) << c.name;
}

namespace
{
struct Step
{
    bool reported, playing;
    juce::int64 time;
};

// Blocks of 64 samples: `count` positions from `time` on, advancing by 64 each block when
// `advance` is set, else held.
std::vector<Step> steps (int count, bool playing, juce::int64 time, bool advance, bool reported = true)
{
    std::vector<Step> out;
    for (int i = 0; i < count; ++i)
        out.push_back ({ reported, playing, time + (advance ? 64 * i : 0) });
    return out;
}

std::vector<Step> operator+ (std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> movesSeen (const std::vector<Step>& sequence)
{
    TransportTracker tracker;
    tracker.reset (rate);
    std::vector<int> moves;
    for (size_t b = 0; b < sequence.size(); ++b)
    {
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        if (sequence[b].reported)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (sequence[b].playing);
            info.setTimeInSamples (sequence[b].time);
            position = info;
        }
        if (tracker.update (position, 64))
            moves.push_back ((int) b);
    }
    return moves;
}
} // namespace

TEST (TransportTracker, HowHostsStartAndStop)
{
    struct Case
    {
        const char* name;
        std::vector<Step> sequence;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Ardour pre-rolls an LV2 plug-in by its latency (2048 samples) with a stopped transport
        // whose position already advances with the audio: the locate that begins it is the event.
        { "Ardour LV2 pre-roll",
          steps (10, false, 0, false) + steps (32, false, -2048, true) + steps (20, true, 0, true),
          { 10 } },
        // Ardour's VST3 context holds the start position through the pre-roll while playing.
        { "Ardour VST3 start",
          steps (10, false, 0, false) + steps (3, true, 0, false) + steps (20, true, 64, true),
          { 10 } },
        { "start after a sparse stop",
          steps (1, false, 5000, false) + steps (20, false, 0, false, false) + steps (20, true, 5000, true),
          { 21 } },
        { "locate while stopped", steps (10, false, 0, false) + steps (10, false, 48000, false), { 10 } },
        { "stop, returning to the start",
          steps (10, true, 0, true) + steps (10, false, 0, false) + steps (10, true, 0, true),
          { 0, 20 } },
        { "stopped, never moving", steps (50, false, 7, false), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (movesSeen (c.sequence), c.expected) << c.name;
}

TEST (TransportTracker, KeepsTheLastTempoBetweenPositionsAndFlagsAStart)
{
    TransportTracker tracker;
    tracker.reset (rate);
    EXPECT_FALSE (tracker.getBpm().has_value());

    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setIsPlaying (false);
    stopped.setTimeInSamples (1000);
    stopped.setBpm (96.0);
    EXPECT_FALSE (tracker.update (stopped, 64));
    EXPECT_FALSE (tracker.update (juce::nullopt, 64));
    EXPECT_EQ (tracker.getBpm(), 96.0);

    auto playing = stopped;
    playing.setIsPlaying (true);
    EXPECT_TRUE (tracker.update (playing, 64));

    tracker.reset (rate);
    EXPECT_FALSE (tracker.getBpm().has_value());
}
