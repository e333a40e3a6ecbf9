/*
 * Stores a rendered buffer as a gzip file: a 16-byte header with the tag, channel count, frame
 * count and flags, then each channel's float samples in turn. write builds the whole image in
 * memory and compresses it into a temporary file, which replaces the target only if every step
 * succeeded. It then writes a text file of per-channel levels beside it. read rejects anything
 * whose tag or size doesn't match the header. compare reports, per channel, how many samples
 * exceed a tolerance, the first of them and the largest error.
 */
#include "GoldenRenderFile.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr char magic[4] = { 'C', 'R', 'V', 'G' };
// 4 tag bytes plus three 4-byte ints.
constexpr int headerBytes = 16;
constexpr int avxFlag = 1;
// 15 window bits plus 16, which makes zlib write a gzip wrapper instead of a zlib one.
constexpr int gzipWindowBits = 31; // zlib's deflate with a gzip header

// Each channel's peak and RMS in dBFS, one line per channel.
juce::String levelSummary (const juce::AudioBuffer<float>& audio)
{
    juce::String text;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        // Silence floors at -200 dB instead of minus infinity; levels show two decimals.
        const auto dB = [] (float gain) { return juce::String (juce::Decibels::gainToDecibels (gain, -200.0f), 2); };
        text << "channel " << ch << ": peak " << dB (audio.getMagnitude (ch, 0, audio.getNumSamples())) << " dBFS, rms "
             << dB (audio.getRMSLevel (ch, 0, audio.getNumSamples())) << " dBFS\n";
    }
    return text;
}
} // namespace

bool GoldenRenderFile::write (const juce::File& file, const Render& render)
{
    const auto& audio = render.audio;
    juce::MemoryOutputStream raw;
    raw.write (magic, sizeof (magic));
    raw.writeInt (audio.getNumChannels());
    raw.writeInt (audio.getNumSamples());
    raw.writeInt (render.withAvx ? avxFlag : 0);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            raw.writeFloat (audio.getSample (ch, n));

    // createDirectory also succeeds when the directory already exists.
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // On an early return, the TemporaryFile deletes itself, so the existing target stays as it
    // was.
    juce::TemporaryFile temp (file);
    {
        // The scope destroys gzip before out, which flushes the compressed tail and closes the
        // file before the rename below.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        juce::GZIPCompressorOutputStream gzip (out, 9, gzipWindowBits);
        if (! gzip.write (raw.getData(), raw.getDataSize()))
            return false;
    }
    // The level summary is written only after the rename succeeds. Two extensions are dropped:
    // "render.f32.gz" becomes "render.f32", then "render.txt".
    return temp.overwriteTargetFileWithTemporary() &&
        file.withFileExtension ("").withFileExtension ("txt").replaceWithText (levelSummary (audio));
}

std::optional<GoldenRenderFile::Render> GoldenRenderFile::read (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    // false keeps ownership of in with this function, so the stack stream isn't deleted.
    juce::GZIPDecompressorInputStream gzip (&in, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock data;
    gzip.readIntoMemoryBlock (data);
    // A truncated or unreadable stream decompresses to fewer bytes, and this check or the size
    // check below rejects it.
    if (data.getSize() < (size_t) headerBytes || std::memcmp (data.getData(), magic, sizeof (magic)) != 0)
        return std::nullopt;

    juce::MemoryInputStream stream (data, false);
    stream.skipNextBytes (sizeof (magic));
    const int channels = stream.readInt();
    const int frames = stream.readInt();
    const int flags = stream.readInt();
    // The body must be exactly channels × frames × 4 bytes. For example, 2 × 48000 frames needs
    // 384000 bytes after the 16-byte header. Extra trailing bytes are rejected as well.
    if (channels < 1 || frames < 1 || (size_t) channels * (size_t) frames * 4 != data.getSize() - headerBytes)
        return std::nullopt;

    // Only the AVX bit is read; any other flag bits are ignored.
    Render render { juce::AudioBuffer<float> (channels, frames), (flags & avxFlag) != 0 };
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < frames; ++n)
            render.audio.setSample (ch, n, stream.readFloat());
    return render;
}

std::vector<GoldenRenderFile::Mismatch> GoldenRenderFile::compare (const juce::AudioBuffer<float>& rendered,
                                                                   const juce::AudioBuffer<float>& stored,
                                                                   float tolerance)
{
    std::vector<Mismatch> mismatches;
    // Walks rendered's shape, so stored must have at least as many channels and samples.
    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
    {
        const float* a = rendered.getReadPointer (ch);
        const float* b = stored.getReadPointer (ch);
        Mismatch m;
        m.channel = ch;
        for (int n = 0; n < rendered.getNumSamples(); ++n)
        {
            const float error = std::abs (a[n] - b[n]);
            // Written so that a NaN on either side counts as over.
            if (error <= tolerance)
                continue;
            // The post-increment makes only the first over-tolerance sample record its position
            // and both values.
            if (m.samplesOver++ == 0)
            {
                m.firstSample = n;
                m.rendered = a[n];
                m.stored = b[n];
            }
            // The negated test lets a NaN error replace the maximum.
            if (! (error <= m.maxError))
            {
                m.maxError = error;
                m.maxErrorSample = n;
            }
        }
        // An empty result means every channel matched.
        if (m.samplesOver > 0)
            mismatches.push_back (m);
    }
    return mismatches;
}
