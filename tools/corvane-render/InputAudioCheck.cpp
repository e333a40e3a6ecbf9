/*
 * Checks an audio file's declared sizes against what the stream actually holds, then checks the
 * format a reader reports. walkContainer recognises RIFF, RF64 or FORM from the first 12 bytes and
 * passes the container's end and byte order to walkChunks. walkChunks steps from chunk to chunk
 * and stops at the first size that runs past the file. checkChunks rewinds the stream after the
 * walk, and checkReader works only from the reader's fields and the file size.
 */
#include "InputAudioCheck.h"

#include <cstring>

namespace
{
constexpr juce::uint32 unknownChunkSize = 0xffffffffu; // RF64: the size is in the ds64 chunk

// The four id bytes as text for error messages, with each unprintable byte shown as '?'.
juce::String chunkName (const char* id)
{
    juce::String name;
    for (int i = 0; i < 4; ++i)
        name += juce::CharacterFunctions::isPrintable ((juce::juce_wchar) (unsigned char) id[i])
            ? juce::String::charToString ((juce::juce_wchar) (unsigned char) id[i])
            : juce::String ("?");
    return name;
}

// Chunks after a 12-byte container header, up to the container's end as the readers walk
// them; sizes in the container's byte order, each chunk padded to an even length.
juce::String walkChunks (juce::InputStream& file, juce::int64 containerEnd, bool littleEndian, bool rf64)
{
    const auto fileSize = file.getTotalLength();
    // A container claiming more bytes than the file has is walked only up to the file's end.
    const auto end = std::min (containerEnd, fileSize);
    juce::int64 offset = 12, rf64DataSize = -1;

    // A trailing piece shorter than a chunk header is ignored.
    while (offset + 8 <= end)
    {
        char header[8];
        if (! file.setPosition (offset) || file.read (header, 8) != 8)
            return "cannot read the chunk at byte " + juce::String (offset);

        const auto stored =
            littleEndian ? juce::ByteOrder::littleEndianInt (header + 4) : juce::ByteOrder::bigEndianInt (header + 4);
        juce::int64 size = stored;

        // After its header the ds64 chunk's 16 bytes are read from the current position; the
        // 64-bit value at offset 8 is kept as the data size.
        if (rf64 && std::memcmp (header, "ds64", 4) == 0 && size >= 16)
        {
            char sizes[16];
            if (file.read (sizes, 16) != 16)
                return "cannot read the ds64 chunk";
            rf64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        // In RF64 a data chunk whose size field is 0xffffffff takes the ds64 size; if no ds64 came
        // first, the size stays -1 and is rejected just below.
        if (rf64 && std::memcmp (header, "data", 4) == 0 && stored == unknownChunkSize)
            size = rf64DataSize;

        // Written as a subtraction so a huge size cannot overflow. In a 1000-byte file, a chunk at
        // offset 12 may declare at most 980 bytes.
        if (size < 0 || size > fileSize - offset - 8)
            return "its " + chunkName (header) + " chunk declares more bytes than the file holds";

        // An odd size adds one pad byte: a 5-byte chunk moves the offset by 14.
        offset += 8 + size + (size & 1);
    }

    return {};
}
juce::String walkContainer (juce::InputStream& file)
{
    char header[12] = {};
    // A stream shorter than 12 bytes is not walked and gives no complaint.
    if (! file.setPosition (0) || file.read (header, 12) != 12)
        return {};

    const auto is = [&header] (const char* id, int at) { return std::memcmp (header + at, id, 4) == 0; };
    const auto fileSize = file.getTotalLength();

    if (is ("RIFF", 0) && is ("WAVE", 8))
        return walkChunks (file, 8 + (juce::int64) juce::ByteOrder::littleEndianInt (header + 4), true, false);
    if (is ("RF64", 0) && is ("WAVE", 8))
        return walkChunks (file, fileSize, true, true);
    if (is ("FORM", 0) && (is ("AIFF", 8) || is ("AIFC", 8)))
        return walkChunks (file, 8 + (juce::int64) juce::ByteOrder::bigEndianInt (header + 4), false, false);
    return {};
}
} // namespace

juce::String InputAudioCheck::checkChunks (juce::InputStream& file)
{
    const auto problem = walkContainer (file);
    // Rewound whatever the result, so the reader made next starts at byte 0.
    file.setPosition (0);
    return problem;
}

juce::String InputAudioCheck::checkReader (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    // numChannels is unsigned: a negative count in the file arrives as a huge one.
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) maxChannels)
        return "its channel count is not 1 to " + juce::String (maxChannels);

    // Written as a negated range so that a NaN rate also fails.
    if (! (reader.sampleRate >= minSampleRate && reader.sampleRate <= maxSampleRate))
        return "its sample rate of " + juce::String (reader.sampleRate) + " Hz is outside " +
            juce::String ((int) minSampleRate) + " to " + juce::String ((int) maxSampleRate) + " Hz";

    if (reader.bitsPerSample < 8 || reader.bitsPerSample > 64 || reader.bitsPerSample % 8 != 0)
        return "it declares " + juce::String (reader.bitsPerSample) + "-bit samples";

    // The earlier checks make this at least 1 byte. Dividing the file size instead of multiplying
    // the length avoids overflow: 2 channels of 24 bits take 6 bytes, so a 600-byte file allows at
    // most 100 frames.
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    if (reader.lengthInSamples < 0 || reader.lengthInSamples > fileSize / bytesPerFrame)
        return "it declares " + juce::String (reader.lengthInSamples) + " frames, more than its " +
            juce::String (fileSize) + " bytes hold";

    return {};
}
