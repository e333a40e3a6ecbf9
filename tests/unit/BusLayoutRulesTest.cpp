/*
 * Tests BusLayoutRules, which picks each wrapper format's default output channel set and decides
 * which input and output bus layouts that format accepts. Under VST3 an output is accepted only
 * when every channel has a VST3 speaker, as isVst3Safe judges, while the other formats, checked
 * here through LV2, also take Ambisonic orders above 3 and wide channels. Discrete, mono, empty or
 * absent outputs, and empty or LCR inputs, are refused by both. Each stereo default is checked
 * against accepts, so a format never starts on a layout it would refuse.
 */
#include "core/BusLayoutRules.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;
using Wrapper = juce::AudioProcessor::WrapperType;

// Builds a layout with exactly one input bus and one output bus, the shape that every accepts case
// below uses.
juce::AudioProcessor::BusesLayout busesOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// The set JUCE's VST3 wrapper builds from the 50 lowest speaker bits, which a host that asks for
// 50 channels proposes: named speakers, Ambisonic channels and the mono speaker beside centre.
Set fiftyVst3Speakers()
{
    // Each loop walks the ChannelType enum in order, taking every type from its first end to its
    // last end inclusive.
    juce::Array<Set::ChannelType> types;
    for (int t = Set::left; t <= Set::LFE2; ++t)
        types.add ((Set::ChannelType) t);
    // This mono speaker is accepted here only because centre, which lies in the first range, is
    // also present, as Vst3SafetyFollowsEveryChannel shows.
    types.add (Set::discreteChannel0);
    for (int t = Set::ambisonicACN0; t <= Set::ambisonicACN15; ++t)
        types.add ((Set::ChannelType) t);
    types.addArray ({ Set::leftSurroundRear, Set::rightSurroundRear });
    for (int t = Set::bottomFrontLeft; t <= Set::bottomRearRight; ++t)
        types.add ((Set::ChannelType) t);
    return Set::channelSetWithChannels (types);
}
} // namespace

TEST (BusLayoutRules, StartsStereoUnderVst3AndInLiveElseFiftyDiscreteChannels)
{
    struct Case
    {
        Wrapper wrapper;
        bool live;
        Set expected;
    };
    // VST3 always starts in stereo, AudioUnit only in live, and LV2, Standalone and Undefined
    // always start on 50 discrete channels.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, false, Set::stereo() },
        { juce::AudioProcessor::wrapperType_VST3, true, Set::stereo() },
        { juce::AudioProcessor::wrapperType_AudioUnit, true, Set::stereo() },
        { juce::AudioProcessor::wrapperType_LV2, false, Set::discreteChannels (50) },
        { juce::AudioProcessor::wrapperType_Standalone, false, Set::discreteChannels (50) },
        { juce::AudioProcessor::wrapperType_AudioUnit, false, Set::discreteChannels (50) },
        { juce::AudioProcessor::wrapperType_Undefined, false, Set::discreteChannels (50) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BusLayoutRules::defaultOutput (c.wrapper, c.live), c.expected) << c.wrapper << " " << c.live;
}

TEST (BusLayoutRules, DefaultBusesAreAcceptedByTheirOwnFormat)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2,
                                juce::AudioProcessor::wrapperType_Standalone })
    {
        for (const bool live : { false, true })
        {
            // Discrete defaults are never negotiated: their formats take the declared ports.
            const auto output = BusLayoutRules::defaultOutput (wrapper, live);
            if (output.isDiscreteLayout())
                continue;
            // A stereo input is paired with the default output, the same input the accepts cases
            // below mostly use.
            EXPECT_TRUE (BusLayoutRules::accepts (busesOf (Set::stereo(), output), wrapper)) << wrapper;
        }
    }
}

TEST (BusLayoutRules, AcceptsWhatTheFormatCanCarry)
{
    struct Case
    {
        Set in, out;
        // vst3 is the expected verdict under VST3, and other is the verdict for the remaining
        // formats, checked here through LV2 alone.
        bool vst3, other;
    };
    // JUCE's octagonal set includes wideLeft and wideRight, which fall outside 9.x.6.
    auto octagonal = Set::octagonal();
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), true, true },
        { Set::mono(), Set::create5point1(), true, true },
        { Set::stereo(), Set::create7point1point4(), true, true },
        { Set::stereo(), Set::create9point1point6(), true, true },
        { Set::stereo(), Set::ambisonic (1), true, true },
        { Set::stereo(), Set::ambisonic (3), true, true },
        { Set::create5point1(), Set::create5point1(), true, true },
        { Set::stereo(), fiftyVst3Speakers(), true, true },
        // Ambisonic channels above ACN 15 and wide channels outside 9.x.6 have no VST3 speaker.
        { Set::stereo(), Set::ambisonic (4), false, true },
        { Set::stereo(), Set::ambisonic (6), false, true },
        { Set::stereo(), octagonal, false, true },
        // Discrete outputs, mono outputs, missing outputs and unusual inputs are refused everywhere.
        { Set::stereo(), Set::discreteChannels (50), false, false },
        { Set::stereo(), Set::discreteChannels (2), false, false },
        { Set::stereo(), Set::mono(), false, false },
        { Set::stereo(), Set(), false, false },
        { Set(), Set::stereo(), false, false },
        { Set::createLCR(), Set::stereo(), false, false },
    };

    // Every layout is judged under both formats, so each row pins two verdicts.
    for (const auto& c : cases)
    {
        const auto layout = busesOf (c.in, c.out);
        EXPECT_EQ (BusLayoutRules::accepts (layout, juce::AudioProcessor::wrapperType_VST3), c.vst3)
            << "VST3 " << c.in.getDescription() << " -> " << c.out.getDescription();
        EXPECT_EQ (BusLayoutRules::accepts (layout, juce::AudioProcessor::wrapperType_LV2), c.other)
            << "LV2 " << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // An input bus with no output bus at all, unlike the empty output set in the table, is also
    // refused.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::stereo());
    EXPECT_FALSE (BusLayoutRules::accepts (noOutput, juce::AudioProcessor::wrapperType_VST3));
}

TEST (BusLayoutRules, Vst3SafetyFollowsEveryChannel)
{
    // Mono and 7.1.6 are safe because each of their channels has a VST3 speaker.
    EXPECT_TRUE (BusLayoutRules::isVst3Safe (Set::mono()));
    EXPECT_TRUE (BusLayoutRules::isVst3Safe (Set::create7point1point6()));
    // The mono speaker maps back to discrete channel 0 only when a centre channel exists.
    EXPECT_FALSE (BusLayoutRules::isVst3Safe (Set::channelSetWithChannels ({ Set::left, Set::discreteChannel0 })));
    EXPECT_TRUE (
        BusLayoutRules::isVst3Safe (Set::channelSetWithChannels ({ Set::left, Set::centre, Set::discreteChannel0 })));
    // wideLeft has no VST3 speaker, so a single such channel makes the whole set unsafe.
    EXPECT_FALSE (BusLayoutRules::isVst3Safe (Set::channelSetWithChannels ({ Set::left, Set::wideLeft })));
    // Discrete channels have no speakers at all, whatever their count.
    EXPECT_FALSE (BusLayoutRules::isVst3Safe (Set::discreteChannels (37)));
}
