// Drives the built VST3 through the call sequences real hosts make, with a minimal host written
// on the VST3 SDK interfaces that ship inside JUCE's modules: no JUCE hosting layer in between.
// Each test runs in a process of its own (ctest), so a crash fails only its own case.
#include <gtest/gtest.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

// COM objects the host owns for its whole life: reference counts are not tracked.
#define TEST_HOST_STATIC_REFCOUNT                                                                                      \
    uint32 PLUGIN_API addRef() override                                                                                \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override                                                                               \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

std::u16string toU16 (const char* text)
{
    std::u16string out;
    for (; *text != 0; ++text)
        out.push_back ((char16_t) *text);
    return out;
}

std::u16string fromString128 (const Vst::String128 text)
{
    std::u16string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back ((char16_t) text[i]);
    return out;
}

std::string narrow (const std::u16string& text)
{
    return std::string (text.begin(), text.end());
}

struct HostApplication : Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const auto host = toU16 ("Corvane test host");
        for (size_t i = 0; i <= host.size(); ++i)
            name[i] = i < host.size() ? (Vst::TChar) host[i] : 0;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IHostApplication::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    TEST_HOST_STATIC_REFCOUNT
};

// Records the values the plug-in reports, as a host's automation would.
struct ComponentHandler : Vst::IComponentHandler
{
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        edits[id] = value;
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IComponentHandler::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    TEST_HOST_STATIC_REFCOUNT

    bool lastEdit (Vst::ParamID id, Vst::ParamValue& value)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = edits.find (id);
        if (found == edits.end())
            return false;
        value = found->second;
        return true;
    }

private:
    std::mutex lock; // edits arrive on the plug-in's message thread
    std::map<Vst::ParamID, Vst::ParamValue> edits;
};

// One parameter change at the start of a block, as a host's automation delivers it.
struct ParameterChange : Vst::IParamValueQueue, Vst::IParameterChanges
{
    Vst::ParamID id = 0;
    Vst::ParamValue value = 0;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        offset = 0;
        v = value;
        return kResultOk;
    }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

    TEST_HOST_STATIC_REFCOUNT
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int latency = 2048;

// Speaker bits 0..n-1: what a host that knows only a channel count (Ardour) proposes.
Vst::SpeakerArrangement firstSpeakers (int n)
{
    return n >= 64 ? ~Vst::SpeakerArrangement (0) : (Vst::SpeakerArrangement (1) << n) - 1;
}

// The built plug-in, loaded and initialised, with its edit controller connected directly.
class Plugin
{
public:
    Plugin()
    {
        const char* path = std::getenv ("CORVANE_VST3_PATH");
        const std::string bundle = path != nullptr ? path : CORVANE_VST3_PATH;
        library = dlopen ((bundle + "/Contents/x86_64-linux/Corvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = dlerror();
            return;
        }

        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        auto entry = (Entry) dlsym (library, "ModuleEntry");
        auto getFactory = (GetFactory) dlsym (library, "GetPluginFactory");
        if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
        {
            error = "no VST3 module entry";
            return;
        }

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }
        if (component == nullptr || component->initialize (&host) != kResultOk)
        {
            error = "no audio effect class";
            return;
        }
        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

        TUID controllerId;
        if (component->getControllerClassId (controllerId) != kResultOk ||
            factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk ||
            controller->initialize (&host) != kResultOk)
        {
            error = "no edit controller";
            return;
        }
        controller->setComponentHandler (&handler);

        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        connection = { componentPoint, controllerPoint };
    }

    ~Plugin()
    {
        if (active)
            deactivate();
        if (connection.first != nullptr && connection.second != nullptr)
        {
            connection.first->disconnect (connection.second);
            connection.second->disconnect (connection.first);
            connection.first->release();
            connection.second->release();
        }
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (processor != nullptr)
            processor->release();
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (library != nullptr)
        {
            if (auto exit = (bool (*)()) dlsym (library, "ModuleExit"))
                exit();
            dlclose (library);
        }
    }

    bool isLoaded() const { return processor != nullptr && controller != nullptr; }
    const std::string& getError() const { return error; }

    int busChannels (Vst::BusDirection direction)
    {
        Vst::BusInfo info {};
        return component->getBusInfo (Vst::kAudio, direction, 0, info) == kResultOk ? info.channelCount : -1;
    }

    Vst::SpeakerArrangement busArrangement (Vst::BusDirection direction)
    {
        Vst::SpeakerArrangement arrangement = 0;
        processor->getBusArrangement (direction, 0, arrangement);
        return arrangement;
    }

    tresult setArrangements (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
    {
        return processor->setBusArrangements (&input, 1, &output, 1);
    }

    void activate()
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
        active = true;
    }

    void deactivate()
    {
        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }

    // Processes blocks of a 440 Hz sine on every input channel with the given bus widths and
    // returns every output channel; a change, when given, arrives at the start of the first block.
    std::vector<std::vector<float>> process (int inputs, int outputs, int blocks, ParameterChange* change = nullptr)
    {
        std::vector<std::vector<float>> in ((size_t) inputs, std::vector<float> (blockSize));
        std::vector<std::vector<float>> out ((size_t) outputs, std::vector<float> (blockSize));
        std::vector<float*> inPointers, outPointers;
        for (auto& channel : in)
            inPointers.push_back (channel.data());
        for (auto& channel : out)
            outPointers.push_back (channel.data());

        std::vector<std::vector<float>> result ((size_t) outputs);
        for (int block = 0; block < blocks; ++block)
        {
            for (int n = 0; n < blockSize; ++n)
                for (auto& channel : in)
                    channel[(size_t) n] =
                        0.25f * (float) std::sin (2.0 * M_PI * 440.0 * (double) (position + n) / sampleRate);
            position += blockSize;

            Vst::AudioBusBuffers inBus {}, outBus {};
            inBus.numChannels = inputs;
            inBus.channelBuffers32 = inPointers.data();
            outBus.numChannels = outputs;
            outBus.channelBuffers32 = outPointers.data();

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            data.inputParameterChanges = block == 0 ? change : nullptr;
            processor->process (data);

            for (size_t ch = 0; ch < out.size(); ++ch)
                result[ch].insert (result[ch].end(), out[ch].begin(), out[ch].end());
        }
        return result;
    }

    Vst::IEditController& getController() { return *controller; }

    Vst::IUnitInfo* getUnitInfo()
    {
        Vst::IUnitInfo* info = nullptr;
        controller->queryInterface (Vst::IUnitInfo::iid, (void**) &info);
        return info;
    }

    // The controller's parameter with this title whose flags include `flags`, or kNoParamId.
    Vst::ParamID findParameter (const char* title, int32 flags = 0)
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && fromString128 (info.title) == toU16 (title) &&
                (info.flags & flags) == flags)
                return info.id;
        }
        return Vst::kNoParamId;
    }

    std::u16string parameterText (Vst::ParamID id, Vst::ParamValue value)
    {
        Vst::String128 text {};
        controller->getParamStringByValue (id, value, text);
        return fromString128 (text);
    }

    ComponentHandler handler;

private:
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    std::pair<Vst::IConnectionPoint*, Vst::IConnectionPoint*> connection {};
    HostApplication host;
    std::string error;
    long long position = 0;
    bool active = false;
};

float rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return x.size() > from ? (float) std::sqrt (sum / (double) (x.size() - from)) : 0.0f;
}

bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        for (const float v : channel)
            if (! std::isfinite (v))
                return false;
    return true;
}

// The dry sine (delayed by the latency) and the echoes reach both front channels.
void expectAudio (const std::vector<std::vector<float>>& out)
{
    ASSERT_GE (out.size(), 2u);
    EXPECT_TRUE (allFinite (out));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT (rms (out[(size_t) ch], latency + blockSize), 0.05f) << "channel " << ch << " is silent";
}

constexpr int blocks = 24;

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (plugin.isLoaded()) << plugin.getError(); }
    Plugin plugin;
};
} // namespace

TEST_F (Vst3Host, StartsWithAStereoBusItsOwnArrangementDescribes)
{
    EXPECT_EQ (plugin.busChannels (Vst::kInput), 2);
    EXPECT_EQ (plugin.busChannels (Vst::kOutput), 2);
    EXPECT_EQ (plugin.busArrangement (Vst::kOutput), Vst::SpeakerArr::kStereo);
    EXPECT_EQ (Vst::SpeakerArr::getChannelCount (plugin.busArrangement (Vst::kInput)), 2);
}

TEST_F (Vst3Host, AHostThatNeverNegotiatesProcessesTheBusItWasShown)
{
    const int inputs = plugin.busChannels (Vst::kInput);
    const int outputs = plugin.busChannels (Vst::kOutput);
    ASSERT_EQ (Vst::SpeakerArr::getChannelCount (plugin.busArrangement (Vst::kOutput)), outputs);
    plugin.activate();
    expectAudio (plugin.process (inputs, outputs, blocks));
}

TEST_F (Vst3Host, ArdoursSequenceOnAStereoTrackWithStrictIo)
{
    // Ardour fixes the channel counts from getBusInfo, proposes that many speakers, then the
    // stereo track's own width, and processes with the counts it fixed first.
    const int inputs = plugin.busChannels (Vst::kInput);
    const int outputs = plugin.busChannels (Vst::kOutput);
    plugin.setArrangements (firstSpeakers (inputs), firstSpeakers (outputs));
    plugin.setArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
    EXPECT_EQ (Vst::SpeakerArr::getChannelCount (plugin.busArrangement (Vst::kOutput)), outputs);
    plugin.activate();
    expectAudio (plugin.process (inputs, outputs, blocks));
}

TEST_F (Vst3Host, AStereoHostGetsStereo)
{
    ASSERT_EQ (plugin.setArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    EXPECT_EQ (plugin.busArrangement (Vst::kOutput), Vst::SpeakerArr::kStereo);
    plugin.activate();
    expectAudio (plugin.process (2, 2, blocks));
}

TEST_F (Vst3Host, WideArrangementsAreProcessedAsAccepted)
{
    struct Case
    {
        const char* name;
        Vst::SpeakerArrangement output;
    };
    const Case cases[] = {
        { "5.1", Vst::SpeakerArr::k51 },
        { "7.1.4", Vst::SpeakerArr::k71_4 },
        { "third-order Ambisonics", Vst::SpeakerArr::kAmbi3rdOrderACN },
        { "50 speakers", firstSpeakers (50) },
    };
    for (const auto& c : cases)
    {
        Plugin wide;
        ASSERT_TRUE (wide.isLoaded()) << wide.getError();
        EXPECT_EQ (wide.setArrangements (Vst::SpeakerArr::kStereo, c.output), kResultTrue) << c.name;
        const int outputs = Vst::SpeakerArr::getChannelCount (c.output);
        EXPECT_EQ (wide.busArrangement (Vst::kOutput), c.output) << c.name;
        EXPECT_EQ (wide.busChannels (Vst::kOutput), outputs) << c.name;
        wide.activate();
        const auto out = wide.process (2, outputs, blocks);
        SCOPED_TRACE (c.name);
        expectAudio (out);
    }
}

TEST_F (Vst3Host, ARefusedArrangementLeavesTheBusItReports)
{
    // A mono output is no layout the plug-in renders: the host is told so and keeps stereo.
    EXPECT_EQ (plugin.setArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono), kResultFalse);
    EXPECT_EQ (Vst::SpeakerArr::getChannelCount (plugin.busArrangement (Vst::kOutput)),
               plugin.busChannels (Vst::kOutput));
    plugin.activate();
    expectAudio (plugin.process (2, plugin.busChannels (Vst::kOutput), blocks));
}

TEST_F (Vst3Host, ListsTheFactoryPresetsAsPrograms)
{
    auto* units = plugin.getUnitInfo();
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 70);

    std::vector<std::string> names;
    for (int32 i = 0; i < list.programCount; ++i)
    {
        Vst::String128 name {};
        EXPECT_EQ (units->getProgramName (list.id, i, name), kResultOk);
        names.push_back (narrow (fromString128 (name)));
    }
    EXPECT_EQ (names.front().rfind ("Classic Delays / ", 0), 0u) << names.front();
    EXPECT_NE (std::find (names.begin(), names.end(), "Classic Delays / Quad Ping-Pong"), names.end());
    for (const auto& name : names)
        EXPECT_NE (name.find (" / "), std::string::npos) << name;
    units->release();
}

TEST_F (Vst3Host, AProgramChangeFromTheHostLoadsThePresetOnTheMessageThread)
{
    auto* units = plugin.getUnitInfo();
    ASSERT_NE (units, nullptr);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    int program = -1;
    for (int32 i = 0; i < list.programCount; ++i)
    {
        Vst::String128 name {};
        units->getProgramName (list.id, i, name);
        const std::string suffix = "/ Spiral Descent";
        const auto text = narrow (fromString128 (name));
        if (text.size() > suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0)
            program = i;
    }
    units->release();
    ASSERT_GE (program, 0);

    const auto programId = plugin.findParameter ("Program", Vst::ParameterInfo::kIsProgramChange);
    const auto delayId = plugin.findParameter ("Delay Time");
    ASSERT_NE (programId, Vst::kNoParamId);
    ASSERT_NE (delayId, Vst::kNoParamId);

    // As Ardour does: the change goes to the processor with the next block and to the edit
    // controller from the host's own thread, which is not the plug-in's message thread.
    plugin.activate();
    ParameterChange change;
    change.id = programId;
    change.value = (double) program / (double) (list.programCount - 1);
    plugin.getController().setParamNormalized (programId, change.value);
    plugin.process (2, 2, 1, &change);

    Vst::ParamValue delay = -1.0;
    for (int tries = 0; tries < 200 && ! plugin.handler.lastEdit (delayId, delay); ++tries)
    {
        plugin.process (2, 2, 1);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ASSERT_GE (delay, 0.0) << "the preset never loaded";
    EXPECT_EQ (narrow (plugin.parameterText (delayId, delay)), "250 ms");
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
