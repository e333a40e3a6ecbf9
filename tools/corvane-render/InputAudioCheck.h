#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// What corvane-render checks about an input file before it allocates or renders anything
// from the sizes the file declares. The framework's readers trust their headers: a WAV
// claiming 65,535 channels, an AIFF with a negative channel count or a chunk claiming 4 GB
// makes them (or the renderer after them) allocate without bound, and a data size beyond
// the file's end renders hours of silence.
class InputAudioCheck
{
public:
    static constexpr int maxChannels = 256;
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 768000.0;

    // Walks the chunks of a RIFF/RF64 (WAV) or FORM (AIFF) file, before a reader is made:
    // every chunk, the audio data included, must end within the file. Returns why not, or
    // an empty string (also for other formats, which the readers refuse themselves). Leaves
    // the stream at its start.
    static juce::String checkChunks (juce::InputStream& file);

    // After a reader is made: channel count, sample rate and sample size in range, and the
    // declared audio no larger than the file. Returns why not, or an empty string.
    static juce::String checkReader (const juce::AudioFormatReader& reader, juce::int64 fileSize);
};
