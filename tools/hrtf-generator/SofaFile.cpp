/*
 * Writes an HrirSet as a netCDF-4 SOFA file and then reads it back through libmysofa. The
 * anonymous NetCdf helper carries the file id and the first error, so write can issue its whole
 * chain of define and put calls and look at the status once, just before closing. verify loads the
 * file into memory and compares the dimensions and every sample with what was written. It then
 * opens the same bytes as a renderer would, resampled to the expected rate, and checks the filter
 * length it reports.
 */
#include "SofaFile.h"

#include <mysofa.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// The status is sticky, so once a call fails, every later text, variable and put call does
// nothing.
struct NetCdf
{
    int id = -1;
    int status = NC_NOERR;

    // Records the first failure; later calls become no-ops so the caller checks once.
    bool ok (int result)
    {
        // Only the first failure is kept, so the message reported names the earliest failing call
        // rather than the errors that follow from it.
        if (status == NC_NOERR && result != NC_NOERR)
            status = result;
        return status == NC_NOERR;
    }

    void text (int varId, const char* name, const std::string& value)
    {
        if (status == NC_NOERR)
            ok (nc_put_att_text (id, varId, name, value.size(), value.c_str()));
    }

    // Returns -1 after an earlier failure; the sticky status keeps that id from reaching any later
    // netCDF call.
    int variable (const char* name, std::vector<int> dims)
    {
        int varId = -1;
        if (status == NC_NOERR)
            ok (nc_def_var (id, name, NC_DOUBLE, (int) dims.size(), dims.data(), &varId));
        return varId;
    }

    void put (int varId, const std::vector<double>& values)
    {
        if (status == NC_NOERR)
            ok (nc_put_var_double (id, varId, values.data()));
    }
};
} // namespace

std::string SofaFile::write (const std::string& path, const HrirSet& set)
{
    NetCdf nc;
    // If creation fails, nc.id stays -1 and no close is attempted.
    if (! nc.ok (nc_create (path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc.id)))
        return "cannot create " + path + ": " + nc_strerror (nc.status);

    const std::pair<const char*, std::string> globals[] = {
        { "Conventions", "SOFA" },
        { "Version", "1.0" },
        { "SOFAConventions", "SimpleFreeFieldHRIR" },
        { "SOFAConventionsVersion", "1.0" },
        { "APIName", "Corvane hrtf-generator" },
        { "APIVersion", CORVANE_VERSION },
        { "ApplicationName", "Corvane hrtf-generator" },
        { "ApplicationVersion", CORVANE_VERSION },
        { "AuthorContact", "" },
        { "Organization", "Corvane" },
        { "License", "MIT" },
        { "DataType", "FIR" },
        { "RoomType", "free field" },
        { "Title", set.title },
        { "DatabaseName", "Corvane modelled HRTF" },
        { "ListenerShortName", set.listenerName },
        { "Comment", set.comment },
        { "History", "Computed from a head-and-torso model" },
        { "References", "Duda and Martens 1998; Algazi, Duda et al. 2002; Brown and Duda 1998" },
        { "Origin", "Computed" },
        // Fixed dates keep the generated files, and so the plug-in binary, reproducible.
        { "DateCreated", "2026-12-13 00:00:00" },
        { "DateModified", "2026-12-13 00:00:00" },
    };
    for (const auto& [name, value] : globals)
        nc.text (NC_GLOBAL, name, value);

    const size_t m = set.numMeasurements();
    int dimI, dimC, dimR, dimE, dimN, dimM;
    nc.ok (nc_def_dim (nc.id, "I", 1, &dimI));
    nc.ok (nc_def_dim (nc.id, "C", 3, &dimC));
    nc.ok (nc_def_dim (nc.id, "R", 2, &dimR));
    nc.ok (nc_def_dim (nc.id, "E", 1, &dimE));
    nc.ok (nc_def_dim (nc.id, "N", (size_t) set.numTaps, &dimN));
    nc.ok (nc_def_dim (nc.id, "M", m, &dimM));

    const auto cartesian = [&nc] (int varId) {
        nc.text (varId, "Type", "cartesian");
        nc.text (varId, "Units", "metre");
    };

    const int listenerPosition = nc.variable ("ListenerPosition", { dimI, dimC });
    cartesian (listenerPosition);
    const int listenerUp = nc.variable ("ListenerUp", { dimI, dimC });
    cartesian (listenerUp);
    const int listenerView = nc.variable ("ListenerView", { dimI, dimC });
    cartesian (listenerView);
    const int receiverPosition = nc.variable ("ReceiverPosition", { dimR, dimC, dimI });
    cartesian (receiverPosition);
    const int sourcePosition = nc.variable ("SourcePosition", { dimM, dimC });
    nc.text (sourcePosition, "Type", "spherical");
    nc.text (sourcePosition, "Units", "degree, degree, metre");
    const int emitterPosition = nc.variable ("EmitterPosition", { dimE, dimC, dimI });
    cartesian (emitterPosition);
    // The M by R by N layout matches HrirSet's measurement-major, left/right, taps order, so the
    // flat samples vector is written without reordering.
    const int dataIR = nc.variable ("Data.IR", { dimM, dimR, dimN });
    const int dataSamplingRate = nc.variable ("Data.SamplingRate", { dimI });
    nc.text (dataSamplingRate, "Units", "hertz");
    const int dataDelay = nc.variable ("Data.Delay", { dimI, dimR });

    // The responses are stored at single precision (exact in double), which lets deflate
    // shrink the embedded data without changing what the plug-in reads. libmysofa reads
    // deflated data sets only when they are also byte-shuffled, as one chunk here.
    if (nc.status == NC_NOERR)
    {
        // One chunk spans the whole variable; for main's grid that is {937, 2, 256}. The arguments
        // to deflate switch on shuffle and deflate at level 6.
        const size_t chunks[] = { m, 2, (size_t) set.numTaps };
        nc.ok (nc_def_var_chunking (nc.id, dataIR, NC_CHUNKED, chunks));
        nc.ok (nc_def_var_deflate (nc.id, dataIR, 1, 1, 6));
    }
    // Leaves define mode; every put must come after this call.
    nc.ok (nc_enddef (nc.id));

    std::vector<double> sources;
    // One azimuth, elevation and distance triple per measurement, filling SourcePosition's M by C
    // shape.
    for (size_t i = 0; i < m; ++i)
        sources.insert (sources.end(), { set.azimuthsDeg[i], set.elevationsDeg[i], set.sourceDistance });

    std::vector<double> samples (set.samples.size());
    // verify compares the read-back values with the unrounded set.samples. Float rounding moves a
    // value by at most |x|·2^-24, which stays under its 1e-6 limit whenever |x| < 16.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (double) (float) set.samples[i];

    // Ears on the y axis, left positive; the check in libmysofa insists on this layout.
    const double earOffset = set.earDistance;
    nc.put (listenerPosition, { 0.0, 0.0, 0.0 });
    nc.put (listenerUp, { 0.0, 0.0, 1.0 });
    nc.put (listenerView, { 1.0, 0.0, 0.0 });
    // ReceiverPosition is R by C by I: left ear at (0, r, 0), right ear at (0, -r, 0).
    nc.put (receiverPosition, { 0.0, earOffset, 0.0, 0.0, -earOffset, 0.0 });
    nc.put (sourcePosition, sources);
    nc.put (emitterPosition, { 0.0, 0.0, 0.0 });
    nc.put (dataIR, samples);
    nc.put (dataSamplingRate, { set.sampleRate });
    // Zero delays, because any interaural delay is carried inside the responses themselves.
    nc.put (dataDelay, { 0.0, 0.0 });

    // The status is captured before closing, and the close is always attempted, so a write failure
    // is reported ahead of a close failure.
    const int failure = nc.status;
    const int closed = nc_close (nc.id);
    if (failure != NC_NOERR)
        return "cannot write " + path + ": " + nc_strerror (failure);
    if (closed != NC_NOERR)
        return "cannot close " + path + ": " + nc_strerror (closed);
    return {};
}

std::string SofaFile::verify (const std::string& path, const HrirSet& expected)
{
    std::ifstream in (path, std::ios::binary);
    // Reads the whole file into memory; a missing or empty file gives an empty vector.
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return "cannot read " + path;

    int err = 0;
    struct MYSOFA_HRTF* hrtf = mysofa_load_data (bytes.data(), bytes.size(), &err);
    if (hrtf == nullptr || err != MYSOFA_OK)
        return path + ": libmysofa cannot load the file (error " + std::to_string (err) + ")";
    // The check result is held in err while the handle is still read for the shape, so every path
    // frees hrtf before returning.
    err = mysofa_check (hrtf);
    // DataIR.elements must equal the flat M·2·N sample count before the values can be indexed in
    // the same order they were written.
    const bool shapeMatches = hrtf->M == expected.numMeasurements() && hrtf->N == (unsigned) expected.numTaps &&
        hrtf->R == 2 && hrtf->DataIR.elements == expected.samples.size();
    double largestError = 0.0;
    if (shapeMatches)
        for (size_t i = 0; i < expected.samples.size(); ++i)
            largestError = std::max (largestError, std::abs ((double) hrtf->DataIR.values[i] - expected.samples[i]));
    mysofa_free (hrtf);
    if (err != MYSOFA_OK)
        return path + ": libmysofa rejects the file (error " + std::to_string (err) + ")";
    if (! shapeMatches)
        return path + ": dimensions read back differ from those written";
    if (largestError > 1.0e-6)
        return path + ": responses read back differ from those written";

    int filterLength = 0;
    // Opens the bytes resampled to the expected rate. At the same rate as the file, the reported
    // filter length should equal numTaps.
    struct MYSOFA_EASY* easy =
        mysofa_open_data (bytes.data(), (long) bytes.size(), (float) expected.sampleRate, &filterLength, &err);
    if (easy == nullptr)
        return path + ": libmysofa cannot open the file for rendering (error " + std::to_string (err) + ")";
    // A handle can come back together with an error code, so it is closed before returning.
    if (err != MYSOFA_OK)
    {
        mysofa_close (easy);
        return path + ": libmysofa cannot open the file for rendering (error " + std::to_string (err) + ")";
    }
    mysofa_close (easy);
    if (filterLength != expected.numTaps)
        return path + ": unexpected filter length " + std::to_string (filterLength);
    return {};
}
