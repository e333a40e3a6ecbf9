/*
 * Parses command-line arguments into RenderOptions in one pass. Each option takes the following
 * argument as its value when it needs one. Every malformed value throws UsageError with a message,
 * and positional arguments are collected on the side. After the pass, the function decides whether
 * the request is a standalone action or needs exactly an INPUT and OUTPUT file. renderUsage holds
 * the help text, whose quoted ranges the static_assert ties to the table sizes.
 */
#include "RenderOptions.h"

#include "spatial/BinauralProfiles.h"
#include "spatial/OutputFormat.h"

namespace
{
double parseNumber (const juce::String& option, const juce::String& text)
{
    const auto trimmed = text.trim();
    // The character filter rejects words such as "abc" before conversion, and the finiteness check
    // below rejects values like 1e999.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        throw UsageError { option + ": not a number: '" + text + "'" };
    const double value = trimmed.getDoubleValue();
    if (! std::isfinite (value))
        throw UsageError { option + ": not a finite number: '" + text + "'" };
    return value;
}

int parseInteger (const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-"))
        throw UsageError { option + ": not a whole number: '" + text + "'" };
    // Parsed as a 64-bit value so the range check runs before narrowing to int: --block-size 70000
    // is rejected against 65536.
    const auto value = trimmed.getLargeIntValue();
    if (value < minimum || value > maximum)
        throw UsageError { option + ": " + text + " is outside " + juce::String (minimum) + ".." +
                           juce::String (maximum) };
    return (int) value;
}

int parseOutputFormat (const juce::String& text)
{
    // A display name or short name matches regardless of case; any other text must be an index
    // from 0 to numOutputFormats - 1.
    for (const auto& info : outputFormatRegistry)
        if (text.equalsIgnoreCase (info.displayName) || text.equalsIgnoreCase (info.shortName))
            return info.id;
    return parseInteger ("--output-format", text, 0, numOutputFormats - 1);
}
} // namespace

// The help text spells out the ranges of the tables it names.
static_assert (numOutputFormats == 23 && RenderAlgorithm::numStoredIndices == 12 && numBinauralProfiles == 5);

juce::String renderUsage()
{
    return "Usage: corvane-render [options] INPUT OUTPUT\n"
           "  or:  corvane-render --make-demo-input FILE\n"
           "  or:  corvane-render --list-parameters | --list-presets | --save-preset NAME\n"
           "  or:  corvane-render --version | --help\n"
           "Renders INPUT (WAV or AIFF) through the Corvane processor into OUTPUT (32-bit float WAV).\n"
           "\n"
           "Options:\n"
           "  --state FILE            restore a saved plug-in state first (--set and the\n"
           "                          configuration options below override it)\n"
           "  --save-state FILE       write the plug-in state after rendering\n"
           "  --preset NAME           load a factory or user preset (after --state, before --set)\n"
           "  --save-preset NAME      save the resulting settings as a user preset\n"
           "  --list-presets          list the presets by category\n"
           "  --set ID=VALUE          set a parameter in real units (repeatable)\n"
           "  --block-size N          samples per block (default 512)\n"
           "  --tail SECONDS          silence appended to the input (default 0)\n"
           "  --bpm TEMPO             host tempo reported by the play head\n"
           "  --output-format ID|NAME\n"
           "                          output format (0..22 or its name)\n"
           "  --channels N            host output bus width\n"
           "  --algorithm N           spatialisation algorithm (0..11)\n"
           "  --hrtf-profile N        HRTF profile (0..5)\n"
           "  --hrtf-file FILE        HRTF set from a SOFA file (SimpleFreeFieldHRIR); selects it\n"
           "  --input-format mono|stereo\n"
           "                          mono sums a stereo input; stereo keeps left and right\n"
           "  --list-parameters       list the parameters (ID, name, range, default, value)\n"
           "  --make-demo-input FILE  write the 6-second stereo demo input\n"
           "  --version               print the version\n"
           "  --help                  print this help\n";
}

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions o;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next argument and moves i past it, so a value is never reread as an option; it
        // throws when the option comes last.
        const auto value = [&]() -> juce::String {
            if (i + 1 >= args.size())
                throw UsageError { arg + " needs a value" };
            return args[++i];
        };
        // An empty file name would otherwise switch the option off without a word.
        const auto fileValue = [&]() -> juce::String {
            const auto path = value();
            if (path.isEmpty())
                throw UsageError { arg + " needs a file name" };
            return path;
        };

        if (arg == "--set")
        {
            // Split at the first '=' with the ID trimmed: "gain=3.5" gives ID "gain" and 3.5,
            // while "a=b=c" leaves "b=c", which parseNumber rejects.
            const auto s = value();
            if (! s.containsChar ('='))
                throw UsageError { "--set expects ID=VALUE, got '" + s + "'" };
            o.settings.push_back ({ s.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    (float) parseNumber ("--set " + s, s.fromFirstOccurrenceOf ("=", false, false)) });
        }
        else if (arg == "--block-size")
            o.blockSize = parseInteger (arg, value(), 1, 65536);
        else if (arg == "--tail")
        {
            o.tailSeconds = parseNumber (arg, value());
            if (o.tailSeconds < 0.0 || o.tailSeconds > 3600.0)
                throw UsageError { "--tail must be between 0 and 3600 seconds" };
        }
        else if (arg == "--bpm")
        {
            o.bpm = parseNumber (arg, value());
            if (*o.bpm <= 0.0 || *o.bpm > 999.0)
                throw UsageError { "--bpm must be above 0 and at most 999" };
        }
        else if (arg == "--output-format")
            o.outputFormat = parseOutputFormat (value());
        else if (arg == "--channels")
            o.channels = parseInteger (arg, value(), 1, 64);
        else if (arg == "--algorithm")
            o.algorithm = RenderAlgorithm::fromStoredIndex (
                parseInteger (arg, value(), 0, RenderAlgorithm::numStoredIndices - 1));
        else if (arg == "--hrtf-profile")
            o.hrtfProfile = parseInteger (arg, value(), 0, numBinauralProfiles);
        else if (arg == "--hrtf-file")
            o.hrtfFilePath = fileValue();
        else if (arg == "--input-format")
        {
            const auto v = value();
            // Only the exact lowercase words are accepted.
            if (v == "mono")
                o.inputFormat = 0;
            else if (v == "stereo")
                o.inputFormat = 1;
            else
                throw UsageError { "--input-format must be mono or stereo, got '" + v + "'" };
        }
        else if (arg == "--state")
            o.statePath = fileValue();
        else if (arg == "--save-state")
            o.saveStatePath = fileValue();
        else if (arg == "--list-parameters")
            o.listParameters = true;
        else if (arg == "--list-presets")
            o.listPresets = true;
        else if (arg == "--preset")
            o.presetName = value();
        else if (arg == "--save-preset")
        {
            // The name is trimmed first, so a name of only spaces counts as empty.
            o.savePresetName = value().trim();
            if (o.savePresetName.isEmpty())
                throw UsageError { "--save-preset needs a name" };
        }
        else if (arg == "--make-demo-input")
            o.demoInputPath = fileValue();
        else if (arg == "--help" || arg == "-h")
            throw UsageError { {} };
        else if (arg == "--version")
            o.printVersion = true;
        else if (arg.startsWith ("-") && arg.length() > 1)
            throw UsageError { "unknown option '" + arg + "'" };
        else
            positional.add (arg);
    }

    // --version returns before any file checks, so nothing else is required with it.
    if (o.printVersion)
        return o;

    // A standalone action may run without files only when no positional arguments and no
    // --save-state were given; once files are given, there must be exactly two.
    const bool standalone =
        o.listParameters || o.listPresets || o.savePresetName.isNotEmpty() || o.demoInputPath.isNotEmpty();
    // A saved state describes a render, so --save-state needs INPUT and OUTPUT.
    if (standalone && positional.isEmpty() && o.saveStatePath.isEmpty())
        return o;
    if (positional.size() != 2)
        throw UsageError { "expected INPUT and OUTPUT files" };

    o.inputPath = positional[0];
    o.outputPath = positional[1];
    // Empty strings given as positional arguments are rejected.
    if (o.inputPath.isEmpty() || o.outputPath.isEmpty())
        throw UsageError { "INPUT and OUTPUT must be file names, not empty" };
    return o;
}
