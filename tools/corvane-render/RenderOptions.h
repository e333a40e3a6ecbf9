#pragma once

#include "vocabulary/RenderAlgorithm.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Command line of corvane-render.
struct RenderOptions
{
    struct ParameterSetting
    {
        juce::String id;
        float value = 0.0f;
    };

    juce::String inputPath, outputPath;
    std::vector<ParameterSetting> settings;
    int blockSize = 512;
    double tailSeconds = 0.0;
    std::optional<double> bpm;
    std::optional<int> outputFormat;
    std::optional<int> channels;
    std::optional<RenderAlgorithm> algorithm;
    std::optional<int> hrtfProfile;
    juce::String hrtfFilePath; // a SOFA file for the "Custom SOFA" profile
    std::optional<int> inputFormat;
    bool listParameters = false;
    juce::String demoInputPath;
    juce::String statePath, saveStatePath;
    juce::String presetName, savePresetName;
    bool listPresets = false;
    bool printVersion = false;
};

// Thrown on a bad command line; main turns it into one line on stderr and exit code 2.
struct UsageError
{
    juce::String message;
};

RenderOptions parseRenderOptions (const juce::StringArray& args);
juce::String renderUsage();
