// Loads the built VST3 and LV2 binaries through JUCE's own plug-in hosting classes, as a
// host would, and checks what a user's host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../editor/ComponentTestUtils.h"
#include "BypassChecks.h"

#include <csignal>
#include <functional>

namespace
{
enum class Format
{
    vst3,
    lv2
};

// The bundle under test: the built one, unless CORVANE_VST3_PATH or CORVANE_LV2_DIR in the
// environment names another (the package test points them at the system folders).
juce::File bundleUnderTest (Format format)
{
    return format == Format::vst3 ? juce::SystemStats::getEnvironmentVariable ("CORVANE_VST3_PATH", CORVANE_VST3_PATH)
                                  : juce::SystemStats::getEnvironmentVariable ("CORVANE_LV2_DIR", CORVANE_LV2_DIR);
}

// Bundles declaring the plug-in's URI in the folders JUCE's LV2 host searches, other than the one
// under test.
juce::StringArray installedCopies()
{
    juce::StringArray found;
    const auto underTest = bundleUnderTest (Format::lv2);
    const auto folders = juce::LV2PluginFormat().getDefaultLocationsToSearch();
    for (int i = 0; i < folders.getNumPaths(); ++i)
        for (const auto& entry :
             juce::RangedDirectoryIterator (folders[i], false, "*.lv2", juce::File::findDirectories))
        {
            const auto manifest = entry.getFile().getChildFile ("manifest.ttl");
            if (entry.getFile() != underTest && manifest.loadFileAsString().contains (CORVANE_LV2_URI))
                found.add (entry.getFile().getFullPathName());
        }
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    const auto bundle = bundleUnderTest (format);

    if (format == Format::vst3)
    {
        juce::VST3PluginFormat vst3;
        vst3.findAllTypesForFile (types, bundle.getFullPathName());
        if (types.isEmpty())
            return (error = "no VST3 plug-in in " + bundle.getFullPathName()), nullptr;
        return vst3.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    }

    // JUCE's LV2 host also loads ~/.lv2 and the system folders; another copy of the bundle there
    // would shadow the build (ctest points HOME at an empty folder for this reason).
    for (const auto& other : installedCopies())
        return (error = "another Corvane.lv2 would shadow the build: " + other), nullptr;

    juce::LV2PluginFormat lv2;
    const auto bundleParent = bundle.getParentDirectory();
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
    // LV2 has no notion of a tail, and JUCE's LV2 host reads no version.
    if (GetParam() == Format::vst3)
    {
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 24.0);
        EXPECT_EQ (plugin->getPluginDescription().version, CORVANE_PROJECT_VERSION);
    }
}

TEST_P (HostedPlugin, RunsTheBinaryInsideTheBundleUnderTest)
{
    // An LV2 host finds plug-ins by URI in every folder it scans (JUCE's also scans ~/.lv2 and
    // /usr/lib/lv2), where an installed copy has the same URI; the process's mapped files tell
    // which binary runs.
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
    const auto bundle = bundleUnderTest (GetParam()).getFullPathName();
    EXPECT_TRUE (maps.contains (bundle + "/")) << bundle << " is not mapped";
}

TEST_P (HostedPlugin, ExposesAllParametersWithTheirNames)
{
    const auto& params = plugin->getParameters();
    // A host may add a bypass parameter of its own; JUCE's VST3 wrapper adds the program list's
    // "Program" parameter too.
    int own = 0;
    for (auto* param : params)
        if (param->getName (100) != "Program" && param->getName (100) != "Bypass")
            ++own;
    EXPECT_EQ (own, 146);
    EXPECT_LE (params.size(), 148);
    for (const auto* name :
         { "Delay Time", "Delay Sync", "Feedback", "Dry/Wet", "Global Tap Speed", "Tap 01 On", "Tap 01 Azimuth",
           "Tap 09 Pitch Shift", "Tap 12 Input Channel", "Listener Yaw", "Listener Pitch", "Listener Roll" })
        EXPECT_NE (findParameter (*plugin, name), nullptr) << name;
    // VST3 keeps the plug-in's parameter order, the listener's after every earlier one; the LV2
    // host lists ports its own way.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (params[0]->getName (100), "Delay Time");
        EXPECT_EQ (params[142]->getName (100), "Tap 12 Input Channel");
        EXPECT_EQ (params[143]->getName (100), "Listener Yaw");
        EXPECT_EQ (params[145]->getName (100), "Listener Roll");
    }
}

namespace
{
// Hosts exchange parameter values, latency and state with LV2 plug-ins while processing.
void runBlocks (juce::AudioPluginInstance& plugin, int count)
{
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                     512);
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
    // The plug-in's own default output bus loads as it is: stereo under VST3, whose wrapper cannot
    // carry 50 discrete channels, and the 50 ports of the LV2 description.
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), GetParam() == Format::vst3 ? 2 : 50);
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

TEST_P (HostedPlugin, BypassPlaysTheInputDelayedByTheLatencyAndSwitchesWithoutAClick)
{
    // The LV2's "enabled" port and the VST3 wrapper's bypass parameter both reach the plug-in's
    // processBlockBypassed; JUCE's hosts offer either as the instance's bypass parameter.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    for (auto* param : plugin->getParameters())
    {
        const auto name = param->getName (100);
        if (name == "Dry/Wet")
            param->setValueNotifyingHost (0.5f);
        else if (name == "Feedback")
            param->setValueNotifyingHost (0.6f);
        else if (name.startsWith ("Tap ") && name.endsWith (" On"))
            param->setValueNotifyingHost (name.substring (4, 6).getIntValue() <= 4 ? 1.0f : 0.0f);
    }

    constexpr int blockSize = 512;
    plugin->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                     blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out[2];
    long long position = 0;
    float others = 0.0f; // the loudest sample on a channel other than the first two while bypassed
    const auto run = [&] (int blocks, bool bypassed) {
        for (int b = 0; b < blocks; ++b, position += blockSize)
        {
            buffer.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample (ch, n, BypassChecks::input (position + n));
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
            for (int ch = 2; bypassed && ch < plugin->getTotalNumOutputChannels(); ++ch)
                others = std::max (others, buffer.getMagnitude (ch, 0, blockSize));
        }
    };
    // A measured binaural set the plug-in's message thread loads is in place before the switches.
    run (40, false);
    juce::Thread::sleep (300);
    run (16, false);
    const auto enter = (size_t) position;
    bypass->setValueNotifyingHost (1.0f);
    run (48, true);
    const auto leave = (size_t) position;
    bypass->setValueNotifyingHost (0.0f);
    run (48, false);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        BypassChecks::expectSwitch (out[ch], enter, leave);
    }
    EXPECT_EQ (others, 0.0f);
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

namespace
{
// A playing transport that reports its position only in the blocks a schedule picks, as Ardour
// does for LV2 at small buffers (about once per beat).
struct SparsePlayHead : juce::AudioPlayHead
{
    static constexpr double bpm = 480.0;
    static constexpr juce::int64 beatSamples = 6000; // at 48 kHz

    std::function<bool (int block)> reports;
    int block = 0;
    juce::int64 time = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reports (block))
            return {};
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (time);
        info.setPpqPosition ((double) time / (double) beatSamples);
        info.setBpm (bpm);
        return info;
    }
};

// Plays a steady input through the dry path only (every tap off) in 64-sample blocks and returns
// the lowest output level after the start fade: any transport fade shows as a dip below 0.5.
float lowestDryLevel (juce::AudioPluginInstance& plugin, SparsePlayHead& head, int locateAt = -1)
{
    for (auto* param : plugin.getParameters())
    {
        const auto name = param->getName (100);
        if (name == "Dry/Wet" || (name.startsWith ("Tap ") && name.endsWith (" On")))
            param->setValueNotifyingHost (0.0f);
    }

    constexpr int blockSize = 64;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                     blockSize);
    juce::MidiBuffer midi;
    float lowest = 1.0f;
    for (head.block = 0; head.block < 1200; ++head.block)
    {
        if (head.block == locateAt)
            head.time += 20 * SparsePlayHead::beatSamples;
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, blockSize);
        plugin.processBlock (buffer, midi);
        head.time += blockSize;
        // The dry path is 2048 samples late; the start fade ends 240 samples after that.
        if (head.block * blockSize >= 2048 + 256)
            lowest = std::min (lowest, buffer.findMinMax (0, 0, blockSize).getStart());
    }
    plugin.setPlayHead (nullptr);
    return lowest;
}
} // namespace

TEST_P (HostedPlugin, PlaysThroughBlocksWithoutATransportPosition)
{
    // A VST3 host hands over a process context every block (JUCE's host turns a missing position
    // into a stopped transport), so the sparse schedules are LV2's alone.
    struct Case
    {
        const char* name;
        std::function<bool (int)> reports;
        bool sparse;
    };
    const auto oncePerBeat = [] (int block) { return (block * 64) % SparsePlayHead::beatSamples < 64; };
    const Case cases[] = {
        { "every block", [] (int) { return true; }, false },
        { "once per beat", oncePerBeat, true },
        { "once at the start", [] (int block) { return block == 0; }, true },
        { "never", [] (int) { return false; }, false },
    };
    for (const auto& c : cases)
    {
        if (c.sparse && GetParam() == Format::vst3)
            continue;
        juce::String error;
        auto fresh = loadPlugin (GetParam(), error);
        ASSERT_NE (fresh, nullptr) << error;
        SparsePlayHead head;
        head.reports = c.reports;
        EXPECT_NEAR (lowestDryLevel (*fresh, head), 0.5f, 1e-6f) << c.name;
        fresh->releaseResources();
    }
}

TEST_P (HostedPlugin, ALocateStillFadesIn)
{
    SparsePlayHead head;
    if (GetParam() == Format::lv2)
        head.reports = [] (int block) { return block == 0 || block == 700 || (block * 64) % 6000 < 64; };
    else
        head.reports = [] (int) { return true; };
    EXPECT_LT (lowestDryLevel (*plugin, head, 700), 0.01f);
}

TEST_P (HostedPlugin, OffersTheFactoryPresetsAsPrograms)
{
    ASSERT_EQ (plugin->getNumPrograms(), 70);
    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    EXPECT_TRUE (names.contains ("Classic Delays / Quad Ping-Pong")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("Spatial Movement / Spiral Descent")) << names.joinIntoString (", ");
    for (const auto& name : names)
        EXPECT_TRUE (name.contains (" / ")) << name;
}

TEST_P (HostedPlugin, ChoosingAProgramLoadsThePreset)
{
    int program = -1;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        if (plugin->getProgramName (i).endsWith ("/ Spiral Descent"))
            program = i;
    ASSERT_GE (program, 0);
    auto* delay = findParameter (*plugin, "Delay Time");
    ASSERT_NE (delay, nullptr);

    plugin->prepareToPlay (48000.0, 512);
    plugin->setCurrentProgram (program);
    // The plug-in loads the preset on its own message thread.
    // The VST3 shows the plug-in's own text ("250 ms"), JUCE's LV2 host the plain value.
    const auto delayMs = [delay] { return delay->getText (delay->getValue(), 32).getFloatValue(); };
    for (int tries = 0; tries < 200 && delayMs() != 250.0f; ++tries)
    {
        runBlocks (*plugin, 1);
        juce::Thread::sleep (10);
    }
    EXPECT_EQ (delayMs(), 250.0f);
}

namespace
{
// A VST3 host stores the plug-in's component state inside its own XML; the plug-in's block
// ("VC2!", length, XML) opens that component state, followed by the wrapper's own data.
struct Vst3ComponentState
{
    std::unique_ptr<juce::XmlElement> hostXml;
    std::unique_ptr<juce::XmlElement> pluginXml;
    juce::MemoryBlock wrapperTail;

    explicit Vst3ComponentState (const juce::MemoryBlock& hostState)
    {
        hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (hostXml == nullptr)
            return;
        auto* component = hostXml->getChildByName ("IComponent");
        juce::MemoryBlock bytes;
        if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()) || bytes.getSize() < 8)
            return;
        const auto xmlLength = (size_t) bytes.getBitRange (32, 32);
        pluginXml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
        const size_t blockSize = 8 + xmlLength + 1;
        if (blockSize < bytes.getSize())
            wrapperTail.append (static_cast<const char*> (bytes.getData()) + blockSize, bytes.getSize() - blockSize);
    }

    juce::MemoryBlock withPluginXml (const juce::XmlElement& xml) const
    {
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (xml, component);
        component.append (wrapperTail.getData(), wrapperTail.getSize());
        juce::XmlElement host (*hostXml);
        host.getChildByName ("IComponent")->deleteAllTextElements();
        host.getChildByName ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (host, result);
        return result;
    }
};
} // namespace

// Configuration values live beside the parameters in the plug-in's own state block; a host
// round trip through another instance keeps them.
TEST (HostedPluginConfiguration, SurvivesAVst3SaveAndRestore)
{
    juce::String error;
    auto source = loadPlugin (Format::vst3, error);
    ASSERT_NE (source, nullptr) << error;
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    Vst3ComponentState state (saved);
    ASSERT_NE (state.pluginXml, nullptr);
    EXPECT_EQ (state.pluginXml->getIntAttribute ("pluginStateVersion"), 24);

    auto edited = *state.pluginXml;
    edited.setAttribute ("configAlgorithm", 4);
    edited.setAttribute ("configHrtfProfile", 5);
    edited.setAttribute ("configOutputFormat", 12);
    edited.setAttribute ("configInputFormat", 0);
    edited.setAttribute ("globalDrawerOpen", 1);
    edited.setAttribute ("currentPresetIndex", 14);

    auto target = loadPlugin (Format::vst3, error);
    ASSERT_NE (target, nullptr) << error;
    const auto block = state.withPluginXml (edited);
    target->setStateInformation (block.getData(), (int) block.getSize());

    juce::MemoryBlock again;
    target->getStateInformation (again);
    Vst3ComponentState restored (again);
    ASSERT_NE (restored.pluginXml, nullptr);
    for (const auto* key : { "configAlgorithm", "configHrtfProfile", "configOutputFormat", "configInputFormat",
                             "globalDrawerOpen", "currentPresetIndex" })
        EXPECT_EQ (restored.pluginXml->getIntAttribute (key), edited.getIntAttribute (key)) << key;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

int main (int argc, char** argv)
{
    // Like plug-in hosts, ignore SIGPIPE: a plug-in's own copy of JUCE may still write to a
    // message-queue socket it is closing while its module unloads.
    std::signal (SIGPIPE, SIG_IGN);
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
