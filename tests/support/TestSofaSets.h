#pragma once

#include "HrirSet.h"

#include <juce_core/juce_core.h>

#include <vector>

// Small SimpleFreeFieldHRIR sets of any shape, written with libnetcdf as the build's
// hrtf-generator writes its own: each ear hears a short decaying pulse, earlier and louder on
// the side the source is on, so the side and the interaural delay can be told from a render.
namespace testsofa
{
struct Shape
{
    double sampleRate = 48000.0;
    int taps = 128;
    int azimuthStep = 15;              // degrees, a full circle
    std::vector<int> elevations { 0 }; // degrees
};

HrirSet makeSet (const Shape& shape);

// Writes the set as a SOFA file; false (with a test failure) when libnetcdf cannot.
bool write (const juce::File& file, const HrirSet& set);

// Replaces a global text attribute of a written file (for example its SOFAConventions).
bool rewriteAttribute (const juce::File& file, const char* name, const char* value);

// A valid netCDF-4 (HDF5) file that holds no SOFA data at all.
bool writePlainNetCdf (const juce::File& file);

// Every variable of a SimpleFreeFieldHRIR file as it is written, for tests that damage any of
// them: wrong dimensions, non-finite numbers, values out of every range.
struct RawSet
{
    std::size_t measurements = 0;
    std::size_t receivers = 2;
    std::size_t coordinates = 3;
    std::size_t taps = 0;
    std::vector<double> sampleRate { 48000.0 }; // one value
    const char* positionType = "spherical";
    std::vector<double> positions; // measurements × coordinates
    std::vector<double> responses; // measurements × receivers × taps
    std::vector<double> delays;    // receivers values (one pair for all), or measurements × receivers
    bool compressed = false;       // responses deflated (and byte-shuffled, as libmysofa needs)
};

RawSet makeRawSet (const Shape& shape);

// Writes the set as it is, without checking any of its sizes against another (each variable
// takes the values its dimensions declare, padded with zeros); false (with a test failure)
// when libnetcdf cannot.
bool writeRaw (const juce::File& file, const RawSet& set);
} // namespace testsofa
