#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Which bus layouts the plug-in starts with and which a host may negotiate, per plug-in format.
//
// JUCE 7.0.5's VST3 wrapper converts JUCE channel sets to VST3 speaker bits and back. Discrete
// channels 1 to 5 land on named VST3 speakers (a 50-channel discrete bus maps back to channel
// index -1 and the wrapper copies from a wild pointer), discrete channels 37 and up, wide left and
// right outside 9.0.6/9.1.6, and Ambisonic channels above ACN 15 shift a 64-bit word by 64 or more.
// Under VST3 the plug-in therefore starts stereo and takes only sets whose every channel has a
// VST3 speaker of its own. A VST3 host that never negotiates, or that fixes its channel count from
// the first bus it sees (Ardour), then processes the same stereo bus the plug-in does.
class BusLayoutRules
{
public:
    // The output bus a new instance starts with: stereo under VST3 and in Ableton Live, 50
    // discrete channels (room for sixth-order Ambisonics) in every other format, where sessions
    // store their connections to those ports.
    static juce::AudioChannelSet defaultOutput (juce::AudioProcessor::WrapperType wrapper, bool abletonLive);

    // Whether a host may set this layout: one main output of two or more channels, not all
    // discrete (every channel usable by VST3 under VST3), and a main input that is mono, stereo
    // or the same set as the output.
    static bool accepts (const juce::AudioProcessor::BusesLayout& layout, juce::AudioProcessor::WrapperType wrapper);

    // True when JUCE's VST3 wrapper converts every channel of the set to a speaker of its own
    // and back without undefined behaviour.
    static bool isVst3Safe (const juce::AudioChannelSet& set);
};
