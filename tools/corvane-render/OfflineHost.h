#pragma once

#include "RenderOptions.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Drives CorvaneProcessor the way a host does: bus layout, play head, prepareToPlay,
// processBlock in blocks, the processor's timer between blocks, releaseResources.
class OfflineHost : private juce::AudioPlayHead
{
public:
    explicit OfflineHost (const RenderOptions& options);

    CorvaneProcessor& getProcessor() noexcept { return processor; }

    // Restores a plug-in state block as a host does on session load; call before configure().
    void restoreState (const juce::MemoryBlock& state);

    // Applies configuration options and parameter settings. Throws UsageError on unknown
    // IDs or out-of-range values.
    void configure();

    // Loads the preset with this name (factory or user). Throws UsageError for an unknown name.
    void loadPreset (const juce::String& name);

    // Sets up the buses for the given input width and output width; false when the
    // processor refuses the layout.
    bool setBuses (int inputChannels, int outputChannels);

    // Output bus width for the options (the format's channel count unless --channels).
    int outputChannels() const;

    struct Result
    {
        juce::int64 frames = 0;
        int channels = 0;
        std::vector<float> peaks;
        double seconds = 0.0;
        bool written = true; // false when a write failed; rendering stopped there
    };

    // Renders the whole input (plus the tail) into the writer, stopping at the first write
    // that fails. The progress callback receives the fraction done.
    Result render (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                   const std::function<void (double)>& progress);

private:
    juce::Optional<PositionInfo> getPosition() const override;

    const RenderOptions& options;
    CorvaneProcessor processor;
    juce::int64 position = 0;
    bool playing = false;
};
