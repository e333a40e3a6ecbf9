// corvane-render: renders an audio file through the Corvane processor, offline.
#include "DemoSignal.h"
#include "OfflineHost.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
constexpr int exitUsage = 2;
constexpr int exitIo = 1;

struct IoError
{
    juce::String message;
};

// Writes through a temporary file beside the target, renamed into place only on success,
// so that a failed run never leaves a partial output file behind.
class SafeOutputFile
{
public:
    explicit SafeOutputFile (const juce::File& target) :
        target (target),
        temp (target.getSiblingFile ("." + target.getFileName() + ".part-" +
                                     juce::String::toHexString (juce::Random::getSystemRandom().nextInt())))
    {
    }

    ~SafeOutputFile()
    {
        if (! committed)
            temp.deleteFile();
    }

    std::unique_ptr<juce::AudioFormatWriter> createWavWriter (double sampleRate, int channels)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp);
        if (! stream->openedOk())
            throw IoError { "cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage() };
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
        if (writer == nullptr)
            throw IoError { "cannot create a 32-bit float WAV writer for " + juce::String (channels) + " channels" };
        stream.release();
        return writer;
    }

    void writeBytes (const juce::MemoryBlock& data)
    {
        juce::FileOutputStream stream (temp);
        bool written = stream.openedOk() && stream.write (data.getData(), data.getSize());
        if (written)
        {
            stream.flush();
            written = stream.getStatus().wasOk();
        }
        if (! written)
            throw IoError { "cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage() };
    }

    void commit()
    {
        if (! temp.moveFileTo (target))
            throw IoError { "cannot move the output into place at " + target.getFullPathName() };
        committed = true;
    }

private:
    juce::File target, temp;
    bool committed = false;
};

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

void writeDemoInput (const juce::String& path)
{
    constexpr double sampleRate = 48000.0;
    const auto signal = makeDemoSignal (sampleRate, 6.0);
    SafeOutputFile out (resolve (path));
    {
        auto writer = out.createWavWriter (sampleRate, signal.getNumChannels());
        if (! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
            throw IoError { "cannot write " + path };
    }
    out.commit();
    std::cout << "wrote demo input " << resolve (path).getFullPathName() << " (6.0 s, 48000 Hz, stereo)" << std::endl;
}

juce::MemoryBlock readStateFile (const juce::String& path)
{
    const auto file = resolve (path);
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        throw IoError { "cannot read state " + file.getFullPathName() };
    return data;
}

void saveStateFile (CorvaneProcessor& processor, const juce::String& path)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    SafeOutputFile out (resolve (path));
    out.writeBytes (state);
    out.commit();
}

void listParameters (CorvaneProcessor& processor)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto range = ranged->getNormalisableRange();
            std::cout << ranged->getParameterID() << '\t' << ranged->getName (256) << '\t' << range.start << '\t'
                      << range.end << '\t' << range.convertFrom0to1 (ranged->getDefaultValue()) << '\t'
                      << ranged->getCurrentValueAsText() << '\n';
        }
}

void listPresets (const CorvaneProcessor& processor)
{
    for (const auto& entry : processor.getCategorizedPresets())
        std::cout << entry.category << '\t' << entry.name << '\t' << (entry.isFactory ? "factory" : "user") << '\n';
}

void savePreset (CorvaneProcessor& processor, const juce::String& name)
{
    processor.saveUserPreset (name, "User");
    // A successful save makes the new user preset the current one.
    const auto* saved = processor.getPresetLibrary().getPreset (processor.currentPresetIndex);
    if (saved == nullptr || saved->factory || saved->name != name)
        throw IoError { "cannot save the preset '" + name + "' in " +
                        processor.getPresetDirectory().getFullPathName() };
    std::cout << "saved preset '" << name << "' in "
              << processor.getPresetDirectory().getChildFile ("User").getFullPathName() << std::endl;
}

juce::String decibels (float peak)
{
    return peak > 0.0f ? juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 1) : juce::String ("-inf");
}

class ProgressBar
{
public:
    ProgressBar() : enabled (isatty (STDERR_FILENO) != 0), start (juce::Time::getMillisecondCounterHiRes()) {}

    void update (double fraction)
    {
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (! enabled || elapsed < 1000.0)
            return;
        const int width = 40;
        const int filled = (int) (fraction * width);
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << (int) (fraction * 100.0) << "%" << std::flush;
        shown = true;
    }

    ~ProgressBar()
    {
        if (shown)
            std::cerr << "\r" << std::string (50, ' ') << "\r" << std::flush;
    }

private:
    bool enabled, shown = false;
    double start;
};

int run (const juce::StringArray& args)
{
    const auto options = parseRenderOptions (args);
    if (options.printVersion)
    {
        std::cout << "corvane-render " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    if (options.demoInputPath.isNotEmpty())
        writeDemoInput (options.demoInputPath);

    OfflineHost host (options);
    if (options.statePath.isNotEmpty())
        host.restoreState (readStateFile (options.statePath));
    if (options.presetName.isNotEmpty())
        host.loadPreset (options.presetName);
    host.configure();

    if (options.listParameters)
        listParameters (host.getProcessor());
    if (options.listPresets)
        listPresets (host.getProcessor());
    if (options.savePresetName.isNotEmpty())
        savePreset (host.getProcessor(), options.savePresetName);

    if (options.inputPath.isEmpty())
        return 0;

    const auto inputFile = resolve (options.inputPath);
    if (! inputFile.existsAsFile())
        throw IoError { "cannot read " + inputFile.getFullPathName() + ": no such file" };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0)
        throw IoError { "cannot read " + inputFile.getFullPathName() + ": not a WAV or AIFF file" };

    const int outChannels = host.outputChannels();
    if (! host.setBuses (reader->numChannels == 1 ? 1 : 2, outChannels))
        throw UsageError { "the processor refuses a host bus of " + juce::String (outChannels) + " output channels" };

    SafeOutputFile output (resolve (options.outputPath));
    OfflineHost::Result result;
    {
        auto writer = output.createWavWriter (reader->sampleRate, host.getProcessor().getTotalNumOutputChannels());
        ProgressBar bar;
        result = host.render (*reader, *writer, [&bar] (double f) { bar.update (f); });
        if (! writer->flush())
            throw IoError { "cannot write " + options.outputPath };
    }
    output.commit();

    if (options.saveStatePath.isNotEmpty())
        saveStateFile (host.getProcessor(), options.saveStatePath);

    const double audioSeconds = (double) result.frames / reader->sampleRate;
    std::cout << "rendered " << result.frames << " frames, " << result.channels << " channels, peaks dBFS [";
    for (size_t ch = 0; ch < result.peaks.size(); ++ch)
        std::cout << (ch > 0 ? " " : "") << decibels (result.peaks[ch]);
    std::cout << "], " << juce::String (audioSeconds / std::max (result.seconds, 1e-9), 1) << "x real time -> "
              << resolve (options.outputPath).getFullPathName() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const UsageError& e)
    {
        if (e.message.isEmpty())
        {
            std::cout << renderUsage();
            return 0;
        }
        std::cerr << "corvane-render: " << e.message << " (see --help)" << std::endl;
        return exitUsage;
    }
    catch (const IoError& e)
    {
        std::cerr << "corvane-render: " << e.message << std::endl;
        return exitIo;
    }
}
