// Computes the modelled HRTF data sets of the plug-in's profiles and writes each as a SOFA
// file, then reopens it with libmysofa. Usage: hrtf-generator <profile>=<file.sofa> ...
// A file that cannot be written or that libmysofa refuses is deleted and makes the program fail.

#include "HeadAndTorsoModel.h"
#include "HeadModelProfile.h"
#include "SofaFile.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numTaps = 256;
constexpr double azimuthStepDeg = 5.0;
constexpr double elevationStepDeg = 10.0;
constexpr double lowestElevationDeg = -40.0;

HrirSet computeSet (const HeadModelProfile& profile)
{
    const HeadAndTorsoModel model (profile, sampleRate, numTaps);
    HrirSet set;
    set.title = "Corvane modelled HRTF, " + profile.name;
    set.listenerName = profile.name;
    set.comment = "Rigid spherical head with set-back ears, spherical torso reflection and shadow, "
                  "structural pinna echoes; plane-wave responses, interaural delay in the responses";
    set.sampleRate = sampleRate;
    set.earDistance = profile.sphereRadius();
    set.numTaps = numTaps;

    for (double el = lowestElevationDeg; el < 90.0 - 0.5 * elevationStepDeg; el += elevationStepDeg)
        for (double az = 0.0; az < 360.0 - 0.5 * azimuthStepDeg; az += azimuthStepDeg)
        {
            set.azimuthsDeg.push_back (az);
            set.elevationsDeg.push_back (el);
        }
    set.azimuthsDeg.push_back (0.0);
    set.elevationsDeg.push_back (90.0);

    for (size_t i = 0; i < set.numMeasurements(); ++i)
    {
        const auto responses = model.impulseResponses (set.azimuthsDeg[i], set.elevationsDeg[i]);
        for (const auto& ear : responses)
            set.samples.insert (set.samples.end(), ear.begin(), ear.end());
    }
    return set;
}
} // namespace

int main (int argc, char** argv)
{
    const auto profiles = HeadModelProfile::all();
    struct Job
    {
        HeadModelProfile profile;
        std::string path;
        std::string error;
    };
    std::vector<Job> jobs;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto eq = arg.find ('=');
        bool known = false;
        for (const auto& p : profiles)
            if (eq != std::string::npos && arg.compare (0, eq, p.name) == 0 && eq == p.name.size())
            {
                jobs.push_back ({ p, arg.substr (eq + 1), {} });
                known = true;
            }
        if (! known)
        {
            std::cerr << "usage: hrtf-generator <profile>=<file.sofa> ... (profiles:";
            for (const auto& p : profiles)
                std::cerr << ' ' << p.name;
            std::cerr << ")\n";
            return 2;
        }
    }

    // Two workers compute the sets, which are independent, on the build machines' two cores. The
    // files are written and checked on this thread alone: netCDF and HDF5 are not thread-safe.
    std::vector<HrirSet> sets (jobs.size());
    const auto compute = [&jobs, &sets] (size_t first) {
        for (size_t j = first; j < jobs.size(); j += 2)
            sets[j] = computeSet (jobs[j].profile);
    };
    std::thread second (compute, 1);
    compute (0);
    second.join();

    for (size_t j = 0; j < jobs.size(); ++j)
    {
        jobs[j].error = SofaFile::write (jobs[j].path, sets[j]);
        if (jobs[j].error.empty())
            jobs[j].error = SofaFile::verify (jobs[j].path, sets[j]);
        // A refused file must not survive to look up to date to the next build.
        if (! jobs[j].error.empty())
            std::remove (jobs[j].path.c_str());
    }

    int failures = 0;
    for (const auto& job : jobs)
        if (! job.error.empty())
        {
            std::cerr << "hrtf-generator: " << job.profile.name << ": " << job.error << '\n';
            ++failures;
        }
    return failures == 0 ? 0 : 1;
}
