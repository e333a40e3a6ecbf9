// corvane-lv2-metadata: corrects the Turtle files of a built Corvane.lv2 bundle in place, from the
// plug-in's own parameter table and program list (see Lv2Turtle). Run by the build after JUCE's
// helper has written them.
#include "Lv2Turtle.h"

#include "core/PluginProcessor.h"

#include <iostream>

namespace
{
using Rewrite = std::function<std::optional<juce::String> (const juce::String&, juce::String&)>;

// Rewrites every file first and replaces them only when all succeeded, each through a
// temporary file, so a failure never leaves a half-corrected bundle.
bool rewriteAll (const juce::File& bundle, const std::vector<std::pair<const char*, Rewrite>>& steps)
{
    std::vector<std::pair<juce::File, juce::String>> results;
    for (const auto& [name, rewrite] : steps)
    {
        const auto file = bundle.getChildFile (name);
        if (! file.existsAsFile())
        {
            std::cerr << "corvane-lv2-metadata: " << file.getFullPathName() << " is missing\n";
            return false;
        }
        juce::String error;
        const auto text = rewrite (file.loadFileAsString(), error);
        if (! text)
        {
            std::cerr << "corvane-lv2-metadata: " << error << "\n";
            return false;
        }
        results.emplace_back (file, *text);
    }

    for (const auto& [file, text] : results)
    {
        juce::TemporaryFile temp (file);
        if (! temp.getFile().replaceWithText (text, false, false, "\n") || ! temp.overwriteTargetFileWithTemporary())
        {
            std::cerr << "corvane-lv2-metadata: cannot write " << file.getFullPathName() << "\n";
            return false;
        }
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: corvane-lv2-metadata BUNDLE_DIRECTORY\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    const auto processor = std::make_unique<CorvaneProcessor>();
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    const std::vector<std::pair<const char*, Rewrite>> steps {
        { "dsp.ttl",
          [&] (const juce::String& text, juce::String& error) {
              return Lv2Turtle::rewriteDsp (text, processor->getParameters(), error);
          } },
        { "manifest.ttl",
          [&] (const juce::String& text, juce::String& error) {
              return Lv2Turtle::rewriteManifest (text, processor->getHostPrograms(), error);
          } },
        { "ui.ttl", Lv2Turtle::rewriteUi },
    };
    return rewriteAll (bundle, steps) ? 0 : 1;
}
