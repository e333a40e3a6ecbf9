#include "BenchUtils.h"

#include "engine/TrajectoryShapes.h"
#include "spatial/ListenerSmoother.h"

#include <array>

namespace
{
// Enables all twelve objects; with a shape, each moves along it at its own speed.
void enableTwelve (CorvaneProcessor& p, int shape)
{
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
        benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::trajectoryShape), (float) shape);
        benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::trajectorySpeed), 0.5f + 0.25f * (float) i);
    }
}

// 49 channels: the Ambisonic channel types JUCE names (up to ACN 35), then discrete ones.
juce::AudioChannelSet sixthOrderBus()
{
    juce::Array<juce::AudioChannelSet::ChannelType> types;
    for (int ch = 0; ch < 49; ++ch)
        types.add (ch < 36 ? (juce::AudioChannelSet::ChannelType) (juce::AudioChannelSet::ambisonicACN0 + ch)
                           : (juce::AudioChannelSet::ChannelType) (juce::AudioChannelSet::discreteChannel0 + ch));
    return juce::AudioChannelSet::channelSetWithChannels (types);
}

// range(0) is the block size.
void runFormat (benchmark::State& state, int format, RenderAlgorithm algorithm, const juce::AudioChannelSet& bus,
                int shape)
{
    const int samplesPerBlock = (int) state.range (0);
    CorvaneProcessor p;
    p.getSession().setOutputFormat (format);
    p.getSession().setAlgorithm (algorithm);
    enableTwelve (p, shape);
    benchutils::prepare (p, bus, samplesPerBlock);
    if (p.getSession().getActiveOutputFormat() != format)
    {
        state.SkipWithError ("the bus does not carry the format");
        return;
    }
    benchutils::runBlocks (state, p, samplesPerBlock);
}
} // namespace

// Twelve orbiting objects on 9.1.6 with VBAP (455 speaker triples to search per object).
static void BM_Render916VbapMoving (benchmark::State& state)
{
    runFormat (state, 15, Panner::vbap, juce::AudioChannelSet::create9point1point6(), TrajectoryShapes::orbit);
}
BENCHMARK (BM_Render916VbapMoving)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// Twelve spiralling objects at sixth order: 49 channels, near-field filters rebuilt as the
// distances change.
static void BM_RenderSixthOrderMoving (benchmark::State& state)
{
    runFormat (state, 22, Panner::vbap, sixthOrderBus(), TrajectoryShapes::spiral);
}
BENCHMARK (BM_RenderSixthOrderMoving)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// Twelve still objects at third order: 16 channels, the near-field filters settled.
static void BM_RenderThirdOrderTwelveObjects (benchmark::State& state)
{
    runFormat (state, 19, Panner::vbap, juce::AudioChannelSet::ambisonic (3), TrajectoryShapes::none);
}
BENCHMARK (BM_RenderThirdOrderTwelveObjects)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// Twelve orbiting objects on 7.1.4 with MDAP (nine VBAP evaluations per object and block).
static void BM_Render714MdapMoving (benchmark::State& state)
{
    runFormat (state, 12, Panner::mdap, juce::AudioChannelSet::create7point1point4(), TrajectoryShapes::orbit);
}
BENCHMARK (BM_Render714MdapMoving)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// Twelve objects transposed by +7 and -7 semitones in turn, Binaural output.
static void BM_ProcessBlockTwelvePitchShifted (benchmark::State& state)
{
    CorvaneProcessor p;
    enableTwelve (p, TrajectoryShapes::none);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::pitchShift), i % 2 == 0 ? 7.0f : -7.0f);
    benchutils::prepare (p, juce::AudioChannelSet::stereo());
    benchutils::runBlocks (state, p);
}
BENCHMARK (BM_ProcessBlockTwelvePitchShifted)->Unit (benchmark::kMicrosecond);

// The same twelve orbiting objects on 9.1.6 heard by a turned head: against
// BM_Render916VbapMoving, the whole cost of head tracking in a block.
static void BM_Render916VbapMovingTurnedHead (benchmark::State& state)
{
    CorvaneProcessor p;
    benchutils::setParameter (p, ParamIDs::listenerYaw, 30.0f);
    benchutils::setParameter (p, ParamIDs::listenerPitch, 10.0f);
    benchutils::setParameter (p, ParamIDs::listenerRoll, -5.0f);
    p.getSession().setOutputFormat (15);
    p.getSession().setAlgorithm (Panner::vbap);
    enableTwelve (p, TrajectoryShapes::orbit);
    benchutils::prepare (p, juce::AudioChannelSet::create9point1point6());
    benchutils::runBlocks (state, p);
}
BENCHMARK (BM_Render916VbapMovingTurnedHead)->Unit (benchmark::kMicrosecond);

// The head rotation alone for one block: the orientation's glide and twelve turned directions.
static void BM_ListenerRotationTwelveObjects (benchmark::State& state)
{
    ListenerSmoother smoother;
    smoother.prepare ({ benchutils::sampleRate, (juce::uint32) benchutils::blockSize, 2 }, {});
    std::array<SourcePosition, ParamIDs::numObjects> positions {};
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = { 0.5f * (float) i, 0.1f * (float) i - 0.5f, 0.5f };
    float yaw = 0.0f;
    for (auto _ : state)
    {
        yaw = yaw > 179.0f ? -180.0f : yaw + 1.92f; // 180 degrees per second
        smoother.setTarget ({ yaw, 10.0f, -5.0f });
        const auto rotation = smoother.advance (benchutils::blockSize);
        for (auto& p : positions)
            benchmark::DoNotOptimize (p = rotation.toHead (p));
    }
    benchutils::reportRealtime (state);
}
BENCHMARK (BM_ListenerRotationTwelveObjects);
