/*
 * Hosts the processor offline, and acts as its own play head. It reports the current sample
 * position, whether playing, and the tempo if one was given. restoreState, loadPreset, configure
 * and setBuses set the processor up from the options, which are held by reference. render then
 * prepares the processor, and for each block reads input, runs the processor's timer, processes
 * the block, tracks per-channel peaks and writes the output. Finally it releases the processor and
 * detaches the play head.
 */
#include "OfflineHost.h"

#include "spatial/OutputFormat.h"

namespace
{
// The channel type of an Ambisonic channel number; JUCE 7 names ACN 0..35 (orders up to 5),
// higher numbers become untyped channels.
juce::AudioChannelSet::ChannelType ambisonicChannelType (int acn)
{
    using Set = juce::AudioChannelSet;
    // The ranges are offset from separate enumerators, so nothing assumes the channel types run on
    // from ACN3 to ACN4.
    if (acn < 4)
        return (Set::ChannelType) (Set::ambisonicACN0 + acn);
    if (acn < 36)
        return (Set::ChannelType) (Set::ambisonicACN4 + acn - 4);
    // Beyond ACN 35 the number becomes a discrete channel: ACN 36 maps to discreteChannel0 + 36.
    return (Set::ChannelType) (Set::discreteChannel0 + acn);
}

// A bus of the given width whose channels a host names, in the order the processor writes its
// formats (the files' documented channel order): stereo's left and right, otherwise Ambisonic
// channel numbers, which no loudspeaker format's channel takes for its own.
juce::AudioChannelSet channelSetFor (int channels)
{
    // Only width 2 is stereo; width 1 gives a single ACN 0 channel, not mono.
    if (channels == 2)
        return juce::AudioChannelSet::stereo();
    juce::Array<juce::AudioChannelSet::ChannelType> types;
    for (int ch = 0; ch < channels; ++ch)
        types.add (ambisonicChannelType (ch));
    return juce::AudioChannelSet::channelSetWithChannels (types);
}
} // namespace

OfflineHost::OfflineHost (const RenderOptions& o) : options (o) {}

int OfflineHost::outputChannels() const
{
    // An explicit channel count wins; otherwise it comes from the chosen output format, or from
    // the session's current format when none was chosen.
    if (options.channels)
        return *options.channels;
    return outputFormatInfo (options.outputFormat.value_or (processor.getSession().getSettings().outputFormat))
        .numChannels;
}

void OfflineHost::restoreState (const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

void OfflineHost::loadPreset (const juce::String& name)
{
    const int index = processor.getSessionController().getPresetLibrary().indexOf (name);
    // A negative index from the library means no preset has that name.
    if (index < 0)
        throw UsageError { "--preset: no preset named '" + name + "'" };
    processor.getSessionController().loadPreset (index);
}

void OfflineHost::configure()
{
    auto& session = processor.getSession();
    // Only the options actually given are applied; everything else keeps the value from the
    // restored state or the preset.
    if (options.outputFormat)
        session.setOutputFormat (*options.outputFormat);
    if (options.algorithm)
        session.setAlgorithm (*options.algorithm);
    if (options.hrtfProfile)
        session.setHrtfProfile (*options.hrtfProfile);
    if (options.inputFormat)
        session.setInputFormat (*options.inputFormat);

    auto& tree = processor.getParameterTree();
    for (const auto& s : options.settings)
    {
        auto* p = tree.getParameter (s.id);
        if (p == nullptr)
            throw UsageError { "--set: unknown parameter ID '" + s.id + "'" };
        const auto range = p->getNormalisableRange();
        // The value is checked in the parameter's real units, then converted to the normalised
        // 0..1 value that setValueNotifyingHost takes. With a linear range of 0..100, for example,
        // 25 becomes 0.25.
        if (s.value < range.start || s.value > range.end)
            throw UsageError { "--set " + s.id + ": " + juce::String (s.value) + " is outside " +
                               juce::String (range.start) + ".." + juce::String (range.end) };
        p->setValueNotifyingHost (p->convertTo0to1 (s.value));
    }
}

bool OfflineHost::setBuses (int inputChannels, int outputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    // One input channel gives a mono bus; any other count gives stereo.
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (channelSetFor (outputChannels));
    return processor.setBusesLayout (layout);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflineHost::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (position);
    if (options.bpm)
        info.setBpm (*options.bpm);
    return info;
}

OfflineHost::Result OfflineHost::render (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                                         const std::function<void (double)>& progress)
{
    const double sampleRate = reader.sampleRate;
    const int blockSize = options.blockSize;
    // At most two input channels are used.
    const int inChannels = (int) std::min (reader.numChannels, 2u);
    const int outChannels = processor.getTotalNumOutputChannels();
    const juce::int64 inputFrames = reader.lengthInSamples;
    // The tail is rounded to whole frames: 2 s at 48 kHz adds 96000.
    const juce::int64 totalFrames = inputFrames + (juce::int64) std::llround (options.tailSeconds * sampleRate);

    // The play head is attached and the rate set before prepareToPlay, so the processor sees both
    // when it prepares.
    processor.setPlayHead (this);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    // No message loop runs here: the rules the processor's timer applies run once, now that
    // every setting is made and the bus is known.
    processor.applySessionRules();

    // Wide enough for both input and output, since processBlock works on this buffer in place.
    juce::AudioBuffer<float> buffer (std::max (inChannels, outChannels), blockSize);
    // Only the channels the processor takes are read; further ones are ignored.
    juce::AudioBuffer<float> readBuffer (inChannels, blockSize);
    juce::MidiBuffer midi;
    Result result;
    result.channels = outChannels;
    result.peaks.assign ((size_t) outChannels, 0.0f);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    playing = true;
    position = 0;

    while (position < totalFrames)
    {
        // The last block may be shorter: 1000 frames in blocks of 512 gives 512 and then 488.
        const int n = (int) std::min<juce::int64> (blockSize, totalFrames - position);
        // The channel count stays the same and only the length changes, without reallocating.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        // Cleared each time, so tail blocks and channels with no input are silent.
        buffer.clear();

        // Zero once the position is past the input, so tail blocks read nothing.
        const auto toRead = std::min<juce::int64> (n, std::max<juce::int64> (0, inputFrames - position));
        if (toRead > 0)
        {
            readBuffer.setSize (readBuffer.getNumChannels(), (int) toRead, false, false, true);
            reader.read (&readBuffer, 0, (int) toRead, position, true, true);
            for (int ch = 0; ch < inChannels; ++ch)
                buffer.copyFrom (ch, 0, readBuffer, ch, 0, (int) toRead);
        }

        // The processor's timer runs on the message thread in a host; here it runs between blocks.
        processor.timerCallback();
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < outChannels; ++ch)
            result.peaks[(size_t) ch] = std::max (result.peaks[(size_t) ch], buffer.getMagnitude (ch, 0, n));
        position += n;
        if (! writer.writeFromAudioSampleBuffer (buffer, 0, n))
        {
            result.written = false;
            break;
        }

        if (progress)
            progress ((double) position / (double) std::max<juce::int64> (1, totalFrames));
    }

    processor.releaseResources();
    // Detached, so the processor keeps no pointer to this host after render.
    processor.setPlayHead (nullptr);
    result.frames = position;
    // Wall-clock time the render took.
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    return result;
}
