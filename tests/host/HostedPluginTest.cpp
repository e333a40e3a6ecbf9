// Loads the built VST3 and LV2 binaries through JUCE's own plug-in hosting classes, as a
// host would, and checks what a user's host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../unit/ComponentTestUtils.h"

namespace
{
enum class Format { vst3, lv2 };

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;

    if (format == Format::vst3)
    {
        juce::VST3PluginFormat vst3;
        vst3.findAllTypesForFile (types, CORVANE_VST3_PATH);
        if (types.isEmpty())
            return (error = "no VST3 plug-in in " CORVANE_VST3_PATH), nullptr;
        return vst3.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    }

    juce::LV2PluginFormat lv2;
    const auto bundleParent = juce::File (CORVANE_LV2_DIR).getParentDirectory();
    const auto ids = lv2.searchPathsForPlugins (juce::FileSearchPath (bundleParent.getFullPathName()), true, false);
    if (! ids.contains (CORVANE_LV2_URI))
        return (error = "LV2 URI not found among: " + ids.joinIntoString (", ")), nullptr;
    lv2.findAllTypesForFile (types, CORVANE_LV2_URI);
    if (types.isEmpty())
        return (error = "no LV2 description for " CORVANE_LV2_URI), nullptr;
    return lv2.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = loadPlugin (GetParam(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}
} // namespace

TEST_P (HostedPlugin, DescribesItselfAsCorvane)
{
    EXPECT_EQ (plugin->getName(), "Corvane");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Corvane");
    EXPECT_FALSE (plugin->acceptsMidi());
    // LV2 has no notion of a tail.
    if (GetParam() == Format::vst3)
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 24.0);
}

TEST_P (HostedPlugin, ExposesAllParametersWithTheirNames)
{
    const auto& params = plugin->getParameters();
    // A host may add a bypass parameter of its own.
    EXPECT_TRUE (params.size() == 143 || params.size() == 144) << params.size();
    for (const auto* name : { "Delay Time", "Delay Sync", "Feedback", "Dry/Wet", "Global Tap Speed", "Tap 01 On",
                              "Tap 01 Azimuth", "Tap 09 Pitch Shift", "Tap 12 Input Channel" })
        EXPECT_NE (findParameter (*plugin, name), nullptr) << name;
    // VST3 keeps the plug-in's parameter order; the LV2 host lists ports its own way.
    if (GetParam() == Format::vst3)
        EXPECT_EQ (params[0]->getName (100), "Delay Time");
}

namespace
{
// Hosts exchange parameter values, latency and state with LV2 plug-ins while processing.
void runBlocks (juce::AudioPluginInstance& plugin, int count)
{
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}
} // namespace

TEST_P (HostedPlugin, ReportsLatencyAfterPrepare)
{
    plugin->prepareToPlay (48000.0, 512);
    runBlocks (*plugin, 1);
    EXPECT_EQ (plugin->getLatencySamples(), 2048);
}

TEST_P (HostedPlugin, NegotiatesBusLayouts)
{
    // The plug-in's own default output bus (50 channels outside Ableton Live) loads in every format.
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 50);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (plugin->getBusesLayout()));

    // VST3 hosts negotiate: the plug-in accepts whatever its wrapper is offered. LV2 ports are
    // fixed by the plug-in's description, so an LV2 host can only use the declared layout.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->checkBusesLayoutSupported (stereo), GetParam() == Format::vst3);

    if (GetParam() == Format::vst3)
    {
        juce::AudioProcessor::BusesLayout surround;
        surround.inputBuses.add (juce::AudioChannelSet::stereo());
        surround.outputBuses.add (juce::AudioChannelSet::create7point1point4());
        ASSERT_TRUE (plugin->setBusesLayout (surround));
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 12);
    }
}

TEST_P (HostedPlugin, PassesAudioWithTheDryPathDelayedByTheLatency)
{
    auto* dryWet = findParameter (*plugin, "Dry/Wet");
    ASSERT_NE (dryWet, nullptr);
    dryWet->setValueNotifyingHost (0.0f);
    for (int i = 1; i <= 12; ++i)
        if (auto* on = findParameter (*plugin, juce::String::formatted ("Tap %02d On", i)))
            on->setValueNotifyingHost (0.0f);

    plugin->prepareToPlay (48000.0, 512);
    const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    std::vector<float> left;

    for (int block = 0; block < 6; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 10, 0.5f);
        plugin->processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    EXPECT_NEAR (left[10 + 2048], 0.5f, 1e-4f);
    EXPECT_NEAR (std::abs (left[100]), 0.0f, 1e-6f);
}

TEST_P (HostedPlugin, StateSurvivesASaveAndRestore)
{
    auto* feedback = findParameter (*plugin, "Feedback");
    auto* azimuth = findParameter (*plugin, "Tap 07 Azimuth");
    ASSERT_NE (feedback, nullptr);
    ASSERT_NE (azimuth, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    feedback->setValueNotifyingHost (0.75f);
    azimuth->setValueNotifyingHost (0.25f);
    runBlocks (*plugin, 2);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    feedback->setValueNotifyingHost (0.1f);
    azimuth->setValueNotifyingHost (0.9f);
    runBlocks (*plugin, 2);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    runBlocks (*plugin, 2);

    EXPECT_NEAR (feedback->getValue(), 0.75f, 1e-3f);
    EXPECT_NEAR (azimuth->getValue(), 0.25f, 1e-3f);
}

TEST_P (HostedPlugin, OpensItsEditorAt820By580)
{
    // The LV2 wrapper puts its window on the desktop.
    ComponentTestUtils::ignoreXProtocolErrors();

    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 580);

    editor.reset();
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
