// corvane-render: renders an audio file through the Corvane processor, offline.
#include "DemoSignal.h"
#include "InputAudioCheck.h"
#include "OfflineHost.h"
#include "RenderOptions.h"
#include "SafeOutputFile.h"
#include "state/PresetLibrary.h"
#include "state/RegularFile.h"
#include "state/StateBlock.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr int exitUsage = 2;
constexpr int exitIo = 1;

using IoError = SafeOutputFile::WriteError;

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
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }
    // A failed write was recorded by the output file and throws here.
    out.commit();
    std::cout << "wrote demo input " << resolve (path).getFullPathName() << " (6.0 s, 48000 Hz, stereo)" << std::endl;
}

juce::MemoryBlock readStateFile (const juce::String& path)
{
    // A state is never larger than the largest block the processor accepts.
    const auto file = resolve (path);
    auto contents = RegularFile::read (file, StateBlock::headerSize + StateBlock::maxTextBytes + 1);
    if (contents.problem.isNotEmpty())
        throw IoError { "cannot read state " + file.getFullPathName() + ": " + contents.problem };
    return std::move (contents.data);
}

// The device and inode of an existing file, links followed.
std::optional<std::pair<dev_t, ino_t>> identityOf (const juce::File& file)
{
    struct stat info = {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return std::pair { info.st_dev, info.st_ino };
}

// Whether two paths name one existing file, through links and other spellings alike.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto first = identityOf (a);
    return first.has_value() && first == identityOf (b);
}

// Text for one line of a terminal: control characters and backslashes escaped, so a name or
// a path cannot move the cursor, change colours or start a line of its own.
juce::String escapedForTerminal (const juce::String& text)
{
    juce::String escaped;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\\')
            escaped << "\\\\";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            escaped << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            escaped += c;
    }
    return escaped;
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
    const auto& library = processor.getSessionController().getPresetLibrary();
    for (const auto& skipped : library.getSkippedFiles())
        std::cerr << "corvane-render: left out preset file " << escapedForTerminal (skipped.file.getFullPathName())
                  << ": " << escapedForTerminal (skipped.reason) << std::endl;

    for (const auto& entry : library.getCategorizedPresets())
        std::cout << escapedForTerminal (entry.category) << '\t' << escapedForTerminal (entry.name) << '\t'
                  << (entry.isFactory ? "factory" : "user") << '\n';
}

void savePreset (CorvaneProcessor& processor, const juce::String& name)
{
    auto& controller = processor.getSessionController();
    const auto& library = controller.getPresetLibrary();
    controller.saveUserPreset (name, "User");
    // A successful save makes the new user preset the current one.
    const auto* saved = library.getPreset (processor.getSession().getCurrentPresetIndex());
    if (saved == nullptr || saved->factory || saved->name != name)
        throw IoError { "cannot save the preset '" + name + "' in " + library.getPresetDirectory().getFullPathName() };
    std::cout << "saved preset '" << name << "' in " << library.getUserFolder().getFullPathName() << std::endl;
}

// Usage errors found from the paths alone, before anything is rendered: an output that is
// a folder, or that is the input file (also through a link or another spelling), and a
// saved state that would replace either.
void checkOutputPaths (const RenderOptions& options, const juce::File& input, const juce::File& output)
{
    if (output.isDirectory())
        throw UsageError { "OUTPUT " + output.getFullPathName() + " is a folder" };
    if (isSameFile (input, output))
        throw UsageError { "OUTPUT " + output.getFullPathName() + " is the INPUT file" };

    if (options.saveStatePath.isNotEmpty())
    {
        const auto state = resolve (options.saveStatePath);
        if (state == output || isSameFile (state, input) || isSameFile (state, output))
            throw UsageError { "--save-state " + state.getFullPathName() + " is the INPUT or OUTPUT file" };
    }
}

// Throws, in one line, when no file can be made at `file`.
void checkCanWrite (const juce::File& file)
{
    if (const auto problem = SafeOutputFile::checkCanCreate (file); problem.isNotEmpty())
        throw IoError { "cannot write " + file.getFullPathName() + ": " + problem };
}

// Every place the run writes to, checked before anything is restored, saved or rendered, so
// that a destination that cannot be written fails at once and leaves no file behind: the
// usage errors of the paths, then whether OUTPUT, the saved state and the user preset folder
// take a new file.
void checkDestinations (const RenderOptions& options, const CorvaneProcessor& processor)
{
    if (options.inputPath.isNotEmpty())
    {
        const auto output = resolve (options.outputPath);
        checkOutputPaths (options, resolve (options.inputPath), output);
        checkCanWrite (output);
        if (options.saveStatePath.isNotEmpty())
            checkCanWrite (resolve (options.saveStatePath));
    }

    if (options.savePresetName.isNotEmpty())
    {
        const auto& name = options.savePresetName;
        if (PresetLibrary::toSafeFileName (name).isEmpty())
            throw UsageError { "--save-preset '" + name + "' leaves no usable file name" };

        // Saving makes the folder and those above it that are missing: the nearest one that
        // exists must take new entries.
        const auto folder = processor.getSessionController().getPresetLibrary().getUserFolder();
        auto existing = folder;
        while (! existing.exists() && existing.getParentDirectory() != existing)
            existing = existing.getParentDirectory();
        if (const auto problem = SafeOutputFile::checkCanCreate (existing.getChildFile ("preset"));
            problem.isNotEmpty())
            throw IoError { "cannot save the preset '" + name + "' in " + folder.getFullPathName() + ": " + problem };
    }
}

// A reader for the input, made only after the file and its declared sizes are checked.
std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto cannotRead = [&file] (const juce::String& why) {
        return IoError { "cannot read " + file.getFullPathName() + ": " + why };
    };

    // Only a regular file: a FIFO would block and a device would never end.
    const auto status = RegularFile::status (file);
    if (status.problem.isNotEmpty())
        throw cannotRead (status.problem);
    if (status.size == 0)
        throw UsageError { "INPUT " + file.getFullPathName() + " is empty" };

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        throw cannotRead (stream->getStatus().getErrorMessage());
    if (const auto problem = InputAudioCheck::checkChunks (*stream); problem.isNotEmpty())
        throw cannotRead (problem);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        throw cannotRead ("not a WAV or AIFF file");
    if (const auto problem = InputAudioCheck::checkReader (*reader, status.size); problem.isNotEmpty())
        throw cannotRead (problem);
    if (reader->lengthInSamples == 0)
        throw UsageError { "INPUT " + file.getFullPathName() + " holds no audio" };
    return reader;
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
    checkDestinations (options, host.getProcessor());
    if (options.statePath.isNotEmpty())
        host.restoreState (readStateFile (options.statePath));
    if (options.presetName.isNotEmpty())
        host.loadPreset (options.presetName);
    host.configure();
    if (options.hrtfFilePath.isNotEmpty())
        if (const auto problem = host.getProcessor().loadCustomHrtf (resolve (options.hrtfFilePath));
            problem.isNotEmpty())
            throw IoError { problem };

    if (options.listParameters)
        listParameters (host.getProcessor());
    if (options.listPresets)
        listPresets (host.getProcessor());
    if (options.savePresetName.isNotEmpty())
        savePreset (host.getProcessor(), options.savePresetName);

    if (options.inputPath.isEmpty())
        return 0;

    const auto inputFile = resolve (options.inputPath);
    const auto outputFile = resolve (options.outputPath);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto reader = openInput (formats, inputFile);

    const int outChannels = host.outputChannels();
    if (! host.setBuses (reader->numChannels == 1 ? 1 : 2, outChannels))
        throw UsageError { "the processor refuses a host bus of " + juce::String (outChannels) + " output channels" };

    SafeOutputFile output (outputFile);
    OfflineHost::Result result;
    {
        auto writer = output.createWavWriter (reader->sampleRate, host.getProcessor().getTotalNumOutputChannels());
        ProgressBar bar;
        result = host.render (*reader, *writer, [&bar] (double f) { bar.update (f); });
    }
    // The writer has finished the header; a failed write, flush or close throws here.
    if (! result.written)
        throw IoError { "cannot write " + outputFile.getFullPathName() + ": " + output.getFailure() };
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

    SafeOutputFile::removeTemporaryFilesOnSignals();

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
        std::cerr << "corvane-render: " << escapedForTerminal (e.message) << " (see --help)" << std::endl;
        return exitUsage;
    }
    catch (const IoError& e)
    {
        std::cerr << "corvane-render: " << escapedForTerminal (e.message) << std::endl;
        return exitIo;
    }
    // Whatever else ends a run leaves no file either: the temporary files are gone once the
    // stack has unwound to here.
    catch (const std::bad_alloc&)
    {
        std::cerr << "corvane-render: out of memory" << std::endl;
        return exitIo;
    }
    catch (const std::exception& e)
    {
        std::cerr << "corvane-render: " << escapedForTerminal (e.what()) << std::endl;
        return exitIo;
    }
}
