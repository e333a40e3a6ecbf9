#include "BenchUtils.h"

#include "spatial/BinauralRenderer.h"
#include "vocabulary/ParameterIds.h"

#include <benchmark/benchmark.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

// How long the message thread is held while a user's large SOFA set is read, checked and
// loaded: the longest single message-thread call (the request, then each timer tick) until the
// processor renders the set, and the time until then. The set has the most measurements a user's
// set may hold, on distinct directions, of 64 taps recorded at 44.1 kHz so that it is resampled.
namespace
{
constexpr int setMeasurements = 100000;
constexpr int setTaps = 64;

// Written once per run in a folder of its own below the system's temporary folder, which goes
// when the run ends. The responses are stored uncompressed and contiguous, as many measuring
// tools write them, and which libmysofa reads at this size (the hrtf-generator's writer
// deflates them in one chunk, which it reads only below 8 MiB).
struct LargeSet
{
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("corvane-sofa-bench-" + juce::String::toHexString (juce::Random().nextInt64()));
    juce::File file;

    LargeSet()
    {
        if (folder.createDirectory() && write (folder.getChildFile ("large.sofa")))
            file = folder.getChildFile ("large.sofa");
    }

    ~LargeSet() { folder.deleteRecursively(); }

    static bool write (const juce::File& target)
    {
        int id = -1;
        if (nc_create (target.getFullPathName().toRawUTF8(), NC_NETCDF4 | NC_CLOBBER, &id) != NC_NOERR)
            return false;
        int status = NC_NOERR;
        const auto ok = [&status] (int result) {
            if (status == NC_NOERR)
                status = result;
        };
        const auto text = [&] (int variable, const char* name, const char* value) {
            ok (nc_put_att_text (id, variable, name, std::strlen (value), value));
        };
        for (const auto& [name, value] : { std::pair { "Conventions", "SOFA" },
                                           { "Version", "1.0" },
                                           { "SOFAConventions", "SimpleFreeFieldHRIR" },
                                           { "SOFAConventionsVersion", "1.0" },
                                           { "APIName", "Corvane bench" },
                                           { "APIVersion", "1.0" },
                                           { "AuthorContact", "" },
                                           { "Organization", "" },
                                           { "License", "MIT" },
                                           { "DataType", "FIR" },
                                           { "RoomType", "free field" },
                                           { "Title", "Corvane bench set" },
                                           { "DateCreated", "2026-12-14" },
                                           { "DateModified", "2026-12-14" } })
            text (NC_GLOBAL, name, value);

        int dimI, dimC, dimR, dimE, dimN, dimM;
        ok (nc_def_dim (id, "I", 1, &dimI));
        ok (nc_def_dim (id, "C", 3, &dimC));
        ok (nc_def_dim (id, "R", 2, &dimR));
        ok (nc_def_dim (id, "E", 1, &dimE));
        ok (nc_def_dim (id, "N", setTaps, &dimN));
        ok (nc_def_dim (id, "M", setMeasurements, &dimM));
        const auto variable = [&] (const char* name, std::vector<int> dims, const char* type, const char* units) {
            int v = -1;
            ok (nc_def_var (id, name, NC_DOUBLE, (int) dims.size(), dims.data(), &v));
            if (type != nullptr)
                text (v, "Type", type);
            if (units != nullptr)
                text (v, "Units", units);
            return v;
        };
        const int listenerPosition = variable ("ListenerPosition", { dimI, dimC }, "cartesian", "metre");
        const int listenerUp = variable ("ListenerUp", { dimI, dimC }, nullptr, nullptr);
        const int listenerView = variable ("ListenerView", { dimI, dimC }, "cartesian", "metre");
        const int receiverPosition = variable ("ReceiverPosition", { dimR, dimC, dimI }, "cartesian", "metre");
        const int sourcePosition = variable ("SourcePosition", { dimM, dimC }, "spherical", "degree, degree, metre");
        const int emitterPosition = variable ("EmitterPosition", { dimE, dimC, dimI }, "cartesian", "metre");
        const int dataIR = variable ("Data.IR", { dimM, dimR, dimN }, nullptr, nullptr);
        const int dataSamplingRate = variable ("Data.SamplingRate", { dimI }, nullptr, "hertz");
        const int dataDelay = variable ("Data.Delay", { dimI, dimR }, nullptr, nullptr);
        ok (nc_def_var_chunking (id, dataIR, NC_CONTIGUOUS, nullptr));
        ok (nc_enddef (id));

        // Directions on a Fibonacci sphere; each ear hears a decaying pulse, earlier and louder
        // on the source's side.
        std::vector<double> sources, responses;
        const double pi = juce::MathConstants<double>::pi;
        const double goldenAngle = pi * (3.0 - std::sqrt (5.0));
        for (int i = 0; i < setMeasurements; ++i)
        {
            const double z = 1.0 - 2.0 * (i + 0.5) / setMeasurements;
            const double azimuth = std::fmod (goldenAngle * i, 2.0 * pi);
            sources.insert (sources.end(), { azimuth * 180.0 / pi, std::asin (z) * 180.0 / pi, 1.5 });
            const double toLeft = std::sin (azimuth) * std::sqrt (1.0 - z * z);
            for (const double side : { toLeft, -toLeft })
                for (int k = 0; k < setTaps; ++k)
                    responses.push_back (k < 4 + (int) std::lround (8.0 * (1.0 - side))
                                             ? 0.0
                                             : (0.6 + 0.4 * side) * std::exp (-0.3 * k) * (k % 2 == 0 ? 1.0 : -0.5));
        }
        const double origin[] = { 0.0, 0.0, 0.0 }, up[] = { 0.0, 0.0, 1.0 }, view[] = { 1.0, 0.0, 0.0 };
        const double ears[] = { 0.0, 0.0875, 0.0, 0.0, -0.0875, 0.0 }, rate = 44100.0, delays[] = { 0.0, 0.0 };
        ok (nc_put_var_double (id, listenerPosition, origin));
        ok (nc_put_var_double (id, listenerUp, up));
        ok (nc_put_var_double (id, listenerView, view));
        ok (nc_put_var_double (id, receiverPosition, ears));
        ok (nc_put_var_double (id, sourcePosition, sources.data()));
        ok (nc_put_var_double (id, emitterPosition, origin));
        ok (nc_put_var_double (id, dataIR, responses.data()));
        ok (nc_put_var_double (id, dataSamplingRate, &rate));
        ok (nc_put_var_double (id, dataDelay, delays));
        const int closed = nc_close (id);
        return status == NC_NOERR && closed == NC_NOERR;
    }
};

const juce::File& largeSet()
{
    static const LargeSet set;
    return set.file;
}

struct Stopwatch
{
    double longestMs = 0.0;

    template <typename Task>
    void time (Task&& task)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        task();
        longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
    }
};

// range(0): 1 = the request and each timer tick wait for the work (the message thread does
// it all, as an offline host does), 0 = they hand it to the loader threads (as in a host).
void BM_LargeUserSetMessageThreadStall (benchmark::State& state)
{
    const bool waiting = state.range (0) != 0;
    if (largeSet() == juce::File())
    {
        state.SkipWithError ("cannot write the set");
        return;
    }

    for (auto _ : state)
    {
        CorvaneProcessor processor;
        benchutils::prepare (processor, juce::AudioChannelSet::stereo());
        processor.getSession().setOutputFormat (0);
        juce::AudioBuffer<float> buffer (2, benchutils::blockSize);
        juce::MidiBuffer midi;
        const auto runBlock = [&] {
            buffer.clear();
            processor.processBlock (buffer, midi);
        };
        runBlock();

        Stopwatch messageThread;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        juce::String problem;
        messageThread.time ([&] {
            if (waiting)
                problem = processor.loadCustomHrtf (largeSet());
            else
                processor.startLoadingCustomHrtf (largeSet());
        });

        auto& pair = processor.getBinauralRenderers();
        while (problem.isEmpty() && pair.getActiveRenderer().getLoadedProfile() != BinauralRenderer::customProfile &&
               processor.getSession().getHrtfNotice().isEmpty())
        {
            messageThread.time ([&] {
                processor.timerCallback();
                if (waiting)
                    processor.waitForHrtfLoads();
            });
            runBlock();
            if (! waiting)
                std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }
        if (problem.isEmpty())
            problem = processor.getSession().getHrtfNotice();
        if (problem.isNotEmpty())
        {
            state.SkipWithError (problem.toRawUTF8());
            return;
        }

        state.counters["longest_task_ms"] = messageThread.longestMs;
        state.counters["until_heard_ms"] = juce::Time::getMillisecondCounterHiRes() - started;
    }
}
BENCHMARK (BM_LargeUserSetMessageThreadStall)
    ->Arg (1)
    ->Arg (0)
    ->ArgName ("waiting")
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
