// Drives the built VST3 through the call sequences real hosts make, with a minimal host written
// on the VST3 SDK interfaces that ship inside JUCE's modules: no JUCE hosting layer in between.
// Each test runs in a process of its own (ctest), so a crash fails only its own case.
#include <gtest/gtest.h>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include "BypassChecks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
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

// Widens byte by byte, one char16_t per char, which serves the ASCII titles and names these tests
// pass.
std::u16string toU16 (const char* text)
{
    std::u16string out;
    for (; *text != 0; ++text)
        out.push_back ((char16_t) *text);
    return out;
}

// Stops at the first zero or after 128 units, whichever comes first, so a buffer the plug-in
// filled without a terminator is not read past its end.
std::u16string fromString128 (const Vst::String128 text)
{
    std::u16string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back ((char16_t) text[i]);
    return out;
}

// Keeps the low byte of each unit; it is used on ASCII program names and parameter texts for
// comparison and messages.
std::string narrow (const std::u16string& text)
{
    return std::string (text.begin(), text.end());
}

// The host context passed to the component's and controller's initialize: it answers with its name
// and its own interfaces, and refuses createInstance, so the plug-in gets no host-made objects
// from it.
struct HostApplication : Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const auto host = toU16 ("Corvane test host");
        // Copies the terminating zero as well (i runs to size inclusive); the name is far shorter
        // than the 128 units a String128 holds.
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
        // Answers only FUnknown and IHostApplication; any other query is refused with a null
        // pointer.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IHostApplication::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // The object is a member of Plugin and outlives every interface that holds it, so the counts
    // stay fixed at 1.
    TEST_HOST_STATIC_REFCOUNT
};

// Records the values the plug-in reports, as a host's automation would.
struct ComponentHandler : Vst::IComponentHandler
{
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    // Keeps only the latest value per parameter: a later edit of the same ID overwrites the
    // earlier one, which is what the program-change test polls for.
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        // The lock is needed because the plug-in may call performEdit from its message thread
        // while the test thread reads through lastEdit.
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
        // Same lock as performEdit, so a value is never read while the map is being changed.
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = edits.find (id);
        if (found == edits.end())
            return false;
        value = found->second;
        return true;
    }

private:
    std::mutex lock; // edits arrive on the plug-in's message thread
    // Parameter ID to last value reported; empty until the plug-in performs an edit.
    std::map<Vst::ParamID, Vst::ParamValue> edits;
};

// One parameter change at the start of a block, as a host's automation delivers it.
struct ParameterChange : Vst::IParamValueQueue, Vst::IParameterChanges
{
    // The object is its own list and its own single queue: the list holds exactly one queue, and
    // that queue holds one point at sample offset 0.
    Vst::ParamID id = 0;
    Vst::ParamValue value = 0;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    // Always one point, so a plug-in reading the queue sees one value for the whole block.
    int32 PLUGIN_API getPointCount() override { return 1; }
    // Refuses new points: the plug-in cannot write output changes into this object.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
    // Only index 0 exists; the point sits at offset 0, the block's start, as the host delivers it.
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        offset = 0;
        v = value;
        return kResultOk;
    }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    // Returns itself as the queue for index 0 and null for any other index.
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
    // Adding a queue is refused with null, so the object stays a fixed single change.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    // Refuses every query, FUnknown included; the plug-in reaches the object only through the
    // pointer in ProcessData.
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

    // Owned by the test for the whole call, so the counts stay fixed.
    TEST_HOST_STATIC_REFCOUNT
};

// A host's memory stream, as hosts hand one to getState and setState.
struct MemoryStream : IBStream
{
    // The stream's content; getState appends to it, setState reads it from position 0.
    std::string bytes;
    int64 position = 0;

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads at most what lies between position and the end: with 10 bytes and position 8, a
        // request for 5 yields 2; at or past the end it yields 0.
        const auto n = (int32) std::max<int64> (0, std::min<int64> (numBytes, (int64) bytes.size() - position));
        std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // Reports kResultTrue even for a short or empty read, so a reader learns of the end from
        // numBytesRead.
        return kResultTrue;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Writing past the end grows the string to fit; writing inside it overwrites in place
        // without shrinking.
        bytes.resize (std::max (bytes.size(), (size_t) (position + numBytes)));
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultTrue;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Mode chooses the base: kIBSeekSet from 0, kIBSeekCur from the current position, anything
        // else from the end.
        const int64 base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (int64) bytes.size());
        // Clamped to 0..size, so seeking before the start or past the end stops at the boundary
        // instead of leaving a position read or write cannot use.
        position = std::clamp<int64> (base + pos, 0, (int64) bytes.size());
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        // Unlike seek, the caller must pass a non-null pointer here.
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    TEST_HOST_STATIC_REFCOUNT
};

// The plug-in's own block inside a component state: "VC2!", the XML's length, the XML, a zero
// byte; JUCE's wrapper appends its private data. Edited as text, as a host's preset would be.
struct ComponentState
{
    // The XML text between the header and the zero byte, and everything from that zero byte on,
    // kept verbatim so the wrapper's data survives an edit.
    std::string xml, tail;

    explicit ComponentState (const std::string& bytes)
    {
        // A block that is too short or lacks the magic leaves both strings empty; set then fails
        // its assertions instead of editing garbage.
        if (bytes.size() < 8 || bytes.compare (0, 4, "VC2!") != 0)
            return;
        uint32 length = 0;
        // The length is little-endian in bytes 4 to 7: bytes 0x10, 0x01, 0, 0 give 0x110, that is
        // 272.
        for (int i = 0; i < 4; ++i)
            length |= (uint32) (unsigned char) bytes[(size_t) (4 + i)] << (8 * i);
        // substr takes at most what exists, so a length larger than the block only shortens the
        // XML.
        xml = bytes.substr (8, length);
        // Starts right after the XML, so the zero byte that ends the plug-in's block stays at the
        // front of the tail and is written back unchanged by bytes.
        tail = bytes.substr (std::min (bytes.size(), (size_t) (8 + length)));
    }

    // Sets the value of an attribute, the first after `after` (the root's, when empty).
    void set (const std::string& after, const std::string& attribute, const std::string& value)
    {
        // With no anchor the search starts at 0, so the first match is on the root, whose
        // attributes come first in the text.
        const auto from = after.empty() ? 0 : xml.find (after);
        // The assertion returns from set only; the caller goes on, and the failure is recorded in
        // the test.
        ASSERT_NE (from, std::string::npos) << after;
        // The leading space keeps a name from matching the end of a longer one, such as value
        // inside a longer attribute name.
        const auto at = xml.find (" " + attribute + "=\"", from);
        ASSERT_NE (at, std::string::npos) << attribute;
        // Skips the space, the name, the equals sign and the opening quote: for value, start is at
        // plus 8.
        const auto start = at + attribute.size() + 3;
        // Replaces everything up to the closing quote, so a value of any length can take the place
        // of the old one.
        xml.replace (start, xml.find ('"', start) - start, value);
    }

    void setParameter (const std::string& id, double value)
    {
        // Finds the element by its id attribute and edits its value; std::to_string writes six
        // decimals, so 0.6 becomes 0.600000.
        set ("id=\"" + id + "\"", "value", std::to_string (value));
    }

    std::string bytes() const
    {
        // Writes the length of the edited XML, little-endian, so a value that grew or shrank keeps
        // the header consistent with the text.
        std::string out = "VC2!";
        for (int i = 0; i < 4; ++i)
            out.push_back ((char) ((xml.size() >> (8 * i)) & 0xff));
        return out + xml + tail;
    }
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The latency the plug-in is expected to report; output offsets in the checks below are counted
// from it.
constexpr int latency = 2048;

// Speaker bits 0..n-1: what a host that knows only a channel count (Ardour) proposes.
Vst::SpeakerArrangement firstSpeakers (int n)
{
    // Bits 0 to n-1 set: n = 2 gives 0b11, n = 50 the 50 lowest bits; from 64 on every bit is set,
    // because shifting a 64-bit one by 64 or more is undefined.
    return n >= 64 ? ~Vst::SpeakerArrangement (0) : (Vst::SpeakerArrangement (1) << n) - 1;
}

// The built plug-in, loaded and initialised, with its edit controller connected directly.
class Plugin
{
public:
    // Each stage that fails stores a message and returns, leaving the later pointers null;
    // isLoaded then reports false and the destructor releases only what was created.
    Plugin()
    {
        // The environment variable overrides the built bundle, so the same test can run against an
        // installed copy.
        const char* path = std::getenv ("CORVANE_VST3_PATH");
        const std::string bundle = path != nullptr ? path : CORVANE_VST3_PATH;
        // RTLD_NOW resolves every symbol at load time, so a binary with a missing symbol fails
        // here with dlerror's message rather than mid-test.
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
        // Short-circuit order matters: ModuleEntry must succeed before GetPluginFactory is called,
        // and the factory pointer is stored only then.
        if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
        {
            error = "no VST3 module entry";
            return;
        }

        // Takes the first class whose category is an audio effect; the loop ends as soon as a
        // component has been created.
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
        // Not checked here; a null processor makes isLoaded false, so SetUp stops the test.
        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

        TUID controllerId;
        // The edit controller is a separate object made from the class ID the component names,
        // initialised with the same host context.
        if (component->getControllerClassId (controllerId) != kResultOk ||
            factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk ||
            controller->initialize (&host) != kResultOk)
        {
            error = "no edit controller";
            return;
        }
        // Edits the controller reports reach the handler, which the program-change test reads.
        controller->setComponentHandler (&handler);

        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        // Connected in both directions only when both sides offer IConnectionPoint, so the
        // component and controller can message each other as in a real host.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        // Kept so the destructor can disconnect and release both ends.
        connection = { componentPoint, controllerPoint };
    }

    // Tears down in the reverse order of setup: processing off, connection undone, controller and
    // component terminated and released, then ModuleExit before the library is closed.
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
            // ModuleExit runs while the library is still mapped, since the function lives inside
            // it.
            if (auto exit = (bool (*)()) dlsym (library, "ModuleExit"))
                exit();
            dlclose (library);
        }
    }

    bool isLoaded() const { return processor != nullptr && controller != nullptr; }
    const std::string& getError() const { return error; }

    // Channel count of the first audio bus in that direction, or -1 when the component reports no
    // such bus.
    int busChannels (Vst::BusDirection direction)
    {
        Vst::BusInfo info {};
        return component->getBusInfo (Vst::kAudio, direction, 0, info) == kResultOk ? info.channelCount : -1;
    }

    // 0 when the call fails, since the variable starts at 0 and is only overwritten on success.
    Vst::SpeakerArrangement busArrangement (Vst::BusDirection direction)
    {
        Vst::SpeakerArrangement arrangement = 0;
        processor->getBusArrangement (direction, 0, arrangement);
        return arrangement;
    }

    // Proposes one input bus and one output bus; kResultTrue means accepted, kResultFalse refused.
    tresult setArrangements (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
    {
        return processor->setBusArrangements (&input, 1, &output, 1);
    }

    // The order hosts use: setup, activate the buses, activate the component, then start
    // processing; blocks passed to process must not exceed blockSize.
    void activate()
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
        // Lets the destructor deactivate an instance a test left running.
        active = true;
    }

    void deactivate()
    {
        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }

    // Amplitude 0.25 at 440 Hz, the same sine as the bypass checks but without their fade-in.
    static float sine (long long n) { return 0.25f * (float) std::sin (2.0 * M_PI * 440.0 * (double) n / sampleRate); }

    // Processes blocks of a signal (of the sample's position since activation; a 440 Hz sine
    // unless given) on every input channel with the given bus widths and returns every output
    // channel; a change, when given, arrives at the start of the first block.
    std::vector<std::vector<float>> process (int inputs, int outputs, int blocks, ParameterChange* change = nullptr,
                                             const std::function<float (long long)>& signal = sine)
    {
        // The buffers are allocated once and never resized, so the pointer arrays built from them
        // stay valid across blocks.
        std::vector<std::vector<float>> in ((size_t) inputs, std::vector<float> (blockSize));
        std::vector<std::vector<float>> out ((size_t) outputs, std::vector<float> (blockSize));
        std::vector<float*> inPointers, outPointers;
        for (auto& channel : in)
            inPointers.push_back (channel.data());
        for (auto& channel : out)
            outPointers.push_back (channel.data());

        // One growing vector per output channel; each block's output is appended to it.
        std::vector<std::vector<float>> result ((size_t) outputs);
        for (int block = 0; block < blocks; ++block)
        {
            // The signal is indexed by the instance's running position, so consecutive calls
            // continue one signal instead of restarting at 0.
            for (int n = 0; n < blockSize; ++n)
                for (auto& channel : in)
                    channel[(size_t) n] = signal (position + n);
            position += blockSize;

            Vst::AudioBusBuffers inBus {}, outBus {};
            inBus.numChannels = inputs;
            inBus.channelBuffers32 = inPointers.data();
            outBus.numChannels = outputs;
            outBus.channelBuffers32 = outPointers.data();

            // No process context, events or output parameter changes are passed: the plug-in sees
            // no transport at all.
            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            // The change reaches the plug-in with the first block only, at offset 0; later blocks
            // carry none.
            data.inputParameterChanges = block == 0 ? change : nullptr;
            processor->process (data);

            // The output buffers are reused and overwritten each block, so their content is copied
            // out before the next one.
            for (size_t ch = 0; ch < out.size(); ++ch)
                result[ch].insert (result[ch].end(), out[ch].begin(), out[ch].end());
        }
        return result;
    }

    Vst::IEditController& getController() { return *controller; }

    // The component's state, and a state given to it, as a host saves and restores a session.
    std::string getState()
    {
        // A fresh stream per call, so the returned bytes are exactly what this getState wrote.
        MemoryStream stream;
        component->getState (&stream);
        return stream.bytes;
    }

    tresult setState (const std::string& bytes)
    {
        // The stream's position starts at 0, so the plug-in reads the given bytes from their
        // start.
        MemoryStream stream;
        stream.bytes = bytes;
        return component->setState (&stream);
    }

    // The host stops and restarts processing (a transport stop, an offline bounce's end).
    void setProcessing (bool processing) { processor->setProcessing (processing); }

    // Samples processed since activation.
    long long getPosition() const { return position; }

    // Null when the controller offers no unit info; a non-null result carries a reference the
    // caller must release.
    Vst::IUnitInfo* getUnitInfo()
    {
        Vst::IUnitInfo* info = nullptr;
        controller->queryInterface (Vst::IUnitInfo::iid, (void**) &info);
        return info;
    }

    // The controller's parameter with this title whose flags include `flags`, or kNoParamId.
    Vst::ParamID findParameter (const char* title, int32 flags = 0)
    {
        // A parameter qualifies when all requested flag bits are set; with flags 0 any parameter
        // of that title matches, and the first match wins.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && fromString128 (info.title) == toU16 (title) &&
                (info.flags & flags) == flags)
                return info.id;
        }
        return Vst::kNoParamId;
    }

    // The controller's own text for a normalised value, such as the delay shown in milliseconds.
    std::u16string parameterText (Vst::ParamID id, Vst::ParamValue value)
    {
        Vst::String128 text {};
        controller->getParamStringByValue (id, value, text);
        return fromString128 (text);
    }

    // Public so tests can read the edits it records.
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
    // Advanced by blockSize per processed block and never reset; it drives the signal's sample
    // index.
    long long position = 0;
    // Set by activate and cleared by deactivate, so the destructor only deactivates a running
    // instance.
    bool active = false;
};

// RMS of the samples from `from` to the end; 0 when nothing lies there, which also avoids dividing
// by zero.
float rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return x.size() > from ? (float) std::sqrt (sum / (double) (x.size() - from)) : 0.0f;
}

// False on the first NaN or infinity in any channel.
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
    // The assertion returns from expectAudio only; the test itself carries on to its end.
    ASSERT_GE (out.size(), 2u);
    EXPECT_TRUE (allFinite (out));
    // Skips the latency and one more block of start-up; with 24 blocks, 12288 samples, the RMS
    // covers 9728 of them, and 0.05 is well below the 0.177 RMS of the 0.25 sine itself.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT (rms (out[(size_t) ch], latency + blockSize), 0.05f) << "channel " << ch << " is silent";
}

// 24 blocks of 512 samples: 12288 samples, 0.256 s at 48 kHz.
constexpr int blocks = 24;

class Vst3Host : public ::testing::Test
{
protected:
    // Plugin is built before SetUp runs, so a load failure stops the test here with the stored
    // message.
    void SetUp() override { ASSERT_TRUE (plugin.isLoaded()) << plugin.getError(); }
    Plugin plugin;
};
} // namespace

TEST_F (Vst3Host, StartsWithAStereoBusItsOwnArrangementDescribes)
{
    EXPECT_EQ (plugin.busChannels (Vst::kInput), 2);
    EXPECT_EQ (plugin.busChannels (Vst::kOutput), 2);
    EXPECT_EQ (plugin.busArrangement (Vst::kOutput), Vst::SpeakerArr::kStereo);
    // Only the input's channel count is checked; the output is checked against the exact stereo
    // arrangement.
    EXPECT_EQ (Vst::SpeakerArr::getChannelCount (plugin.busArrangement (Vst::kInput)), 2);
}

TEST_F (Vst3Host, AHostThatNeverNegotiatesProcessesTheBusItWasShown)
{
    const int inputs = plugin.busChannels (Vst::kInput);
    const int outputs = plugin.busChannels (Vst::kOutput);
    // Before any negotiation, the arrangement the processor reports must agree with the channel
    // count from getBusInfo.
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
    // The second proposal follows the first one with no activation in between; the output must
    // still match the counts fixed first.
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
        // A fresh instance per case, since each negotiates its arrangement before activation.
        Plugin wide;
        ASSERT_TRUE (wide.isLoaded()) << wide.getError();
        EXPECT_EQ (wide.setArrangements (Vst::SpeakerArr::kStereo, c.output), kResultTrue) << c.name;
        // The count follows from the arrangement: 6 for 5.1, 12 for 7.1.4, 16 for third-order
        // Ambisonics, 50 for the 50 low bits.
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
    // All programs live in a single list, whose ID the name lookups below use.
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
    // rfind from position 0 is a prefix test: it returns 0 only when the name starts with the
    // category.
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
        // A suffix test; the loop keeps the last program whose name ends this way.
        if (text.size() > suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0)
            program = i;
    }
    // Released before the assertion, so a missing program does not leave the reference held.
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
    // Program index to normalised value: with 70 programs, index 23 gives 23/69, about 0.333, and
    // index 69 gives 1.0.
    change.value = (double) program / (double) (list.programCount - 1);
    plugin.getController().setParamNormalized (programId, change.value);
    // The same value reaches the processor with the first block of this call.
    plugin.process (2, 2, 1, &change);

    Vst::ParamValue delay = -1.0;
    // Polls up to 200 times, processing one block and sleeping 10 ms each time, until the handler
    // has recorded a Delay Time edit.
    for (int tries = 0; tries < 200 && ! plugin.handler.lastEdit (delayId, delay); ++tries)
    {
        plugin.process (2, 2, 1);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // delay stays at -1 when no edit arrived, so this fails with a clear message.
    ASSERT_GE (delay, 0.0) << "the preset never loaded";
    EXPECT_EQ (narrow (plugin.parameterText (delayId, delay)), "250 ms");
}

namespace
{
constexpr float delayMs = 25.0f;
// 25 ms at 48 kHz: 1200 samples between one object's echo and the next.
constexpr int echoSpacing = (int) (delayMs * sampleRate / 1000.0);

// A tap on a direction (degrees), and the VST3 speaker (or, in an Ambisonic arrangement, the
// channel) it must come out loudest on.
struct Direction
{
    // Positive azimuth is to the left: 30 degrees maps to the left front speaker and 90 to the
    // left side below.
    float azimuth, elevation;
    // Unused in the Ambisonic test, which sets it to 0 and names channels instead.
    Vst::Speaker speaker;
};

// Loads a fresh instance on the output arrangement, renders the output format with VBAP and one
// tap (enabled, echoing once, wet only) per direction, object i echoing (i + 1) x the base delay
// after an impulse; returns the outputs.
std::vector<std::vector<float>> renderTaps (Vst::SpeakerArrangement arrangement, int format,
                                            const std::vector<Direction>& directions)
{
    Plugin plugin;
    // An empty result makes the caller's channel-count assertion fail.
    if (! plugin.isLoaded())
        return {};
    // The arrangement is set before the state is edited and before activation.
    EXPECT_EQ (plugin.setArrangements (Vst::SpeakerArr::kStereo, arrangement), kResultTrue);

    ComponentState state (plugin.getState());
    state.set ({}, "configOutputFormat", std::to_string (format));
    state.set ({}, "configAlgorithm", "5");
    state.setParameter ("delayTime", delayMs);
    state.setParameter ("feedback", 0.0);
    state.setParameter ("dryWet", 1.0);
    // Always all 12 objects: those beyond the given directions are switched off, so no leftover
    // tap adds energy.
    for (size_t i = 0; i < 12; ++i)
    {
        const auto object = "object" + std::to_string (i + 1) + "_";
        state.setParameter (object + "enabled", i < directions.size() ? 1.0 : 0.0);
        if (i < directions.size())
        {
            state.setParameter (object + "azimuth", directions[i].azimuth);
            state.setParameter (object + "elevation", directions[i].elevation);
            state.setParameter (object + "distance", 0.5);
        }
    }
    // setState receives the edited block with the length rewritten by bytes().
    EXPECT_EQ (plugin.setState (state.bytes()), kResultOk);

    plugin.activate();
    const int channels = Vst::SpeakerArr::getChannelCount (arrangement);
    // Enough for the last echo and more: with 4 directions, 2048 + 6 × 1200 = 9248 samples,
    // rendered as 9248 / 512 + 1 = 19 blocks.
    const int length = latency + (int) (directions.size() + 2) * echoSpacing;
    // The input is a single 0.5 impulse at sample 0, so each object shows up as one echo.
    return plugin.process (2, channels, length / blockSize + 1, nullptr,
                           [] (long long n) { return n == 0 ? 0.5f : 0.0f; });
}

// The channel with the most energy around object i's echo, leaving out `skip`.
int loudestAroundEcho (const std::vector<std::vector<float>>& out, size_t object, int first, int last, int skip = -1)
{
    // Object i's echo lands at latency + (i + 1) × 1200: 3248 for object 0, 4448 for object 1.
    const auto centre = (size_t) latency + (object + 1) * (size_t) echoSpacing;
    // -1 when every channel in range is silent around the echo.
    int loudest = -1;
    double most = 0.0;
    for (int ch = first; ch <= last; ++ch)
    {
        if (ch == skip)
            continue;
        double energy = 0.0;
        // A window of ±600 samples, half the spacing, so it never reaches a neighbouring echo; it
        // is also bounded by the channel's length.
        for (size_t n = centre - echoSpacing / 2; n < centre + echoSpacing / 2 && n < out[(size_t) ch].size(); ++n)
            energy += (double) out[(size_t) ch][n] * out[(size_t) ch][n];
        // Strictly greater, so on equal energy the lower channel wins.
        if (energy > most)
            most = energy, loudest = ch;
    }
    return loudest;
}
} // namespace

TEST (Vst3HostSpeakers, EveryLoudspeakerArrangementPlaysEachDirectionOnItsSpeaker)
{
    using namespace Vst;
    struct Case
    {
        const char* name;
        SpeakerArrangement arrangement;
        int format;
        std::vector<Direction> directions;
    };
    const std::vector<Direction> bed50 { { 30, 0, kSpeakerL },
                                         { -30, 0, kSpeakerR },
                                         { 0, 0, kSpeakerC },
                                         { 110, 0, kSpeakerLs },
                                         { -110, 0, kSpeakerRs } };
    // VST3's 7.1 surrounds (Ls, Rs) are the rear pair, its sides (Sl, Sr) at 90 degrees.
    const std::vector<Direction> bed70 { { 30, 0, kSpeakerL },   { -30, 0, kSpeakerR },  { 0, 0, kSpeakerC },
                                         { 90, 0, kSpeakerSl },  { -90, 0, kSpeakerSr }, { 135, 0, kSpeakerLs },
                                         { -135, 0, kSpeakerRs } };
    const std::vector<Direction> tops {
        { 45, 45, kSpeakerTfl }, { -45, 45, kSpeakerTfr }, { 135, 45, kSpeakerTrl }, { -135, 45, kSpeakerTrr }
    };
    const std::vector<Direction> topSides { { 90, 45, kSpeakerTsl }, { -90, 45, kSpeakerTsr } };
    // Takes the first list by value, so the shared beds are never changed.
    const auto join = [] (std::vector<Direction> a, const std::vector<Direction>& b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        { "Quad",
          SpeakerArr::k40Music,
          2,
          { { 45, 0, kSpeakerL }, { -45, 0, kSpeakerR }, { 135, 0, kSpeakerLs }, { -135, 0, kSpeakerRs } } },
        { "5.0", SpeakerArr::k50, 3, bed50 },
        { "5.1", SpeakerArr::k51, 4, bed50 },
        { "7.0", SpeakerArr::k70Music, 5, bed70 },
        { "7.1", SpeakerArr::k71Music, 6, bed70 },
        { "5.1.2", SpeakerArr::k71CineSideHigh, 9, join (bed50, topSides) },
        { "5.1.4", SpeakerArr::k51_4, 10, join (bed50, tops) },
        { "7.1.2", SpeakerArr::k71_2, 11, join (bed70, topSides) },
        { "7.1.4", SpeakerArr::k71_4, 12, join (bed70, tops) },
        { "7.1.6", SpeakerArr::k71_6, 13, join (join (bed70, tops), topSides) },
        // JUCE's VST3 wrapper gives its 9.1.6 wides the outer front pair (L, R) and the 30-degree
        // pair left and right of the centre (Lc, Rc).
        { "9.1.6", SpeakerArr::k91_6, 15,
          join (join ({ { 30, 0, kSpeakerLc },
                        { -30, 0, kSpeakerRc },
                        { 0, 0, kSpeakerC },
                        { 90, 0, kSpeakerSl },
                        { -90, 0, kSpeakerSr },
                        { 135, 0, kSpeakerLs },
                        { -135, 0, kSpeakerRs },
                        { 60, 0, kSpeakerL },
                        { -60, 0, kSpeakerR } },
                      tops),
                topSides) },
    };

    for (const auto& c : cases)
        // Twelve taps: wider layouts take several renders.
        for (size_t first = 0; first < c.directions.size(); first += 12)
        {
            // Groups of at most 12 directions: 9.1.6 has 15, rendered as 12 and then 3.
            const std::vector<Direction> group (c.directions.begin() + (long) first,
                                                c.directions.begin() +
                                                    (long) std::min (first + 12, c.directions.size()));
            const auto out = renderTaps (c.arrangement, c.format, group);
            // A failed load or a refused arrangement shows here as a wrong channel count.
            ASSERT_EQ (out.size(), (size_t) SpeakerArr::getChannelCount (c.arrangement)) << c.name;
            // -1 when the arrangement has no LFE, and then no channel is skipped.
            const int lfe = SpeakerArr::getSpeakerIndex (kSpeakerLfe, c.arrangement);
            for (size_t i = 0; i < group.size(); ++i)
                EXPECT_EQ (loudestAroundEcho (out, i, 0, (int) out.size() - 1, lfe),
                           SpeakerArr::getSpeakerIndex (group[i].speaker, c.arrangement))
                    << c.name << ": " << group[i].azimuth << " / " << group[i].elevation;
        }
}

TEST (Vst3HostSpeakers, AmbisonicArrangementsKeepTheChannelNumbers)
{
    // Within one order every channel shares the order's weight and near-field filter, so the
    // loudest of an order's channels is the harmonic largest in that direction (SN3D): ACN 3 (X)
    // ahead, 1 (Y) to the left, 2 (Z) above; of the second and third orders, 8 and 15 ahead,
    // 8 and 9 to the left, 6 and 12 above, 4 at 45 degrees.
    struct Case
    {
        float azimuth, elevation;
        // -1 marks an order whose loudest channel is not checked for that direction.
        int loudest[3]; // per order 1..3
    };
    const Case directions[] = {
        { 0, 0, { 3, 8, 15 } },
        { 90, 0, { 1, 8, 9 } },
        { 0, 90, { 2, 6, 12 } },
        { 45, 0, { -1, 4, -1 } }, // X and Y tie, as do 9 and 15
    };
    for (const int order : { 1, 3 })
    {
        std::vector<Direction> group;
        for (const auto& d : directions)
            group.push_back ({ d.azimuth, d.elevation, 0 });
        const auto arrangement = order == 1 ? Vst::SpeakerArr::kAmbi1stOrderACN : Vst::SpeakerArr::kAmbi3rdOrderACN;
        const auto out = renderTaps (arrangement, order == 1 ? 17 : 19, group);
        // An order-n set has (n + 1)² channels: 4 for first order, 16 for third.
        ASSERT_EQ (out.size(), (size_t) ((order + 1) * (order + 1)));
        for (size_t i = 0; i < group.size(); ++i)
            for (int n = 1; n <= order; ++n)
                if (directions[i].loudest[n - 1] >= 0)
                    EXPECT_EQ (loudestAroundEcho (out, i, n * n, (n + 1) * (n + 1) - 1), directions[i].loudest[n - 1])
                        << "order " << order << ", " << directions[i].azimuth << " / " << directions[i].elevation;
    }
}

namespace
{
// Four taps 50 ms apart with feedback, half wet, on a stereo bus in the Stereo format (no
// measured set to load mid-test): the output carries echoes and a long tail.
void configureEchoes (Plugin& plugin)
{
    // Fixes a stereo bus before the state is edited, so the stereo format matches the bus.
    ASSERT_EQ (plugin.setArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    ComponentState state (plugin.getState());
    state.set ({}, "configOutputFormat", "1");
    state.setParameter ("delayTime", 50.0);
    state.setParameter ("feedback", 0.6);
    state.setParameter ("dryWet", 0.5);
    // Taps 1 to 4 on, the other eight off.
    for (int i = 1; i <= 12; ++i)
        state.setParameter ("object" + std::to_string (i) + "_enabled", i <= 4 ? 1.0 : 0.0);
    ASSERT_EQ (plugin.setState (state.bytes()), kResultOk);
}

void append (std::vector<std::vector<float>>& to, const std::vector<std::vector<float>>& more)
{
    // Appends per channel of `to`; `more` must have at least as many channels.
    for (size_t ch = 0; ch < to.size(); ++ch)
        to[ch].insert (to[ch].end(), more[ch].begin(), more[ch].end());
}
} // namespace

TEST_F (Vst3Host, BypassPlaysTheInputDelayedByTheLatencyAndSwitchesWithoutAClick)
{
    // JUCE's wrapper offers the host a bypass parameter of its own and calls the plug-in's
    // processBlockBypassed while it is on.
    const auto bypassId = plugin.findParameter ("Bypass", Vst::ParameterInfo::kIsBypass);
    ASSERT_NE (bypassId, Vst::kNoParamId);
    configureEchoes (plugin);
    plugin.activate();

    ParameterChange on, off;
    // Both changes target the wrapper's bypass parameter; each is delivered at the start of its
    // phase's first block.
    on.id = off.id = bypassId;
    on.value = 1.0;
    off.value = 0.0;
    constexpr int phase = 48; // blocks, half a second
    auto out = plugin.process (2, 2, phase, nullptr, BypassChecks::input);
    // 48 blocks of 512: bypass starts at sample 24576 and ends at 49152.
    const size_t enter = out[0].size();
    append (out, plugin.process (2, 2, phase, &on, BypassChecks::input));
    const size_t leave = out[0].size();
    append (out, plugin.process (2, 2, phase, &off, BypassChecks::input));

    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        BypassChecks::expectSwitch (out[ch], enter, leave);
    }
}

TEST_F (Vst3Host, StoppingProcessingSilencesTheTails)
{
    // The same echoes in two instances; a host stops and restarts processing in one of them.
    Plugin running;
    ASSERT_TRUE (running.isLoaded()) << running.getError();
    // Both instances get the same echoes and 48 blocks of the sine, so their tails match up to the
    // stop.
    for (auto* p : { &plugin, &running })
    {
        configureEchoes (*p);
        p->activate();
        p->process (2, 2, 48);
    }
    // Only this instance is stopped and restarted; the other keeps its state as a comparison.
    plugin.setProcessing (false);
    plugin.setProcessing (true);

    const auto silence = [] (long long) { return 0.0f; };
    const auto stopped = plugin.process (2, 2, 48, nullptr, silence);
    const auto tail = running.process (2, 2, 48, nullptr, silence);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (rms (tail[ch], 0), 0.01f) << "the echoes would ring on";
        // With both the maximum and the minimum at exactly 0, every sample of the stopped instance
        // is 0.
        EXPECT_EQ (*std::max_element (stopped[ch].begin(), stopped[ch].end()), 0.0f) << "channel " << ch;
        EXPECT_EQ (*std::min_element (stopped[ch].begin(), stopped[ch].end()), 0.0f) << "channel " << ch;
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
