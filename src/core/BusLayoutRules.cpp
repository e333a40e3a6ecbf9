#include "core/BusLayoutRules.h"

namespace
{
using Set = juce::AudioChannelSet;

// The channel types JUCE's VST3 wrapper gives a speaker bit of its own. Discrete channel 0
// becomes the VST3 mono speaker, which maps back to it only beside a centre channel.
bool hasVst3Speaker (Set::ChannelType type, const Set& set)
{
    if (type == Set::discreteChannel0)
        return set.getChannelIndexForType (Set::centre) >= 0;
    return (type >= Set::left && type <= Set::rightSurroundRear) ||
        (type >= Set::ambisonicACN0 && type <= Set::ambisonicACN15) ||
        (type >= Set::bottomFrontLeft && type <= Set::bottomRearRight);
}

// The wrapper's own table translates these two layouts with their wide channels.
bool isVst3TableLayoutWithWideChannels (const Set& set)
{
    auto withoutLfe = Set::create9point1point6();
    withoutLfe.removeChannel (Set::LFE);
    return set == Set::create9point1point6() || set == withoutLfe;
}
} // namespace

juce::AudioChannelSet BusLayoutRules::defaultOutput (juce::AudioProcessor::WrapperType wrapper, bool abletonLive)
{
    if (abletonLive || wrapper == juce::AudioProcessor::wrapperType_VST3)
        return Set::stereo();
    return Set::discreteChannels (50);
}

bool BusLayoutRules::isVst3Safe (const juce::AudioChannelSet& set)
{
    if (isVst3TableLayoutWithWideChannels (set))
        return true;

    for (const auto type : set.getChannelTypes())
        if (! hasVst3Speaker (type, set))
            return false;
    return true;
}

bool BusLayoutRules::accepts (const juce::AudioProcessor::BusesLayout& layout,
                              juce::AudioProcessor::WrapperType wrapper)
{
    if (layout.outputBuses.isEmpty())
        return false;

    const auto output = layout.getMainOutputChannelSet();
    if (output.size() < 2 || output.isDiscreteLayout())
        return false;

    const auto input = layout.inputBuses.isEmpty() ? Set() : layout.getMainInputChannelSet();
    if (input != Set::mono() && input != Set::stereo() && input != output)
        return false;

    return wrapper != juce::AudioProcessor::wrapperType_VST3 || (isVst3Safe (output) && isVst3Safe (input));
}
