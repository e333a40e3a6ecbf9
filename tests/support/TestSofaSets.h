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
} // namespace testsofa
