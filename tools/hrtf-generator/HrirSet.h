#pragma once

#include <string>
#include <vector>

// A grid of two-ear head-related impulse responses, ready to be written as a
// SimpleFreeFieldHRIR SOFA file.
struct HrirSet
{
    std::string title;
    std::string listenerName;
    std::string comment;
    double sampleRate = 48000.0;
    double sourceDistance = 1.5; // metres, nominal: the responses are far-field
    double earDistance = 0.0875; // metres from the head centre to each ear
    int numTaps = 0;
    std::vector<double> azimuthsDeg;
    std::vector<double> elevationsDeg;
    std::vector<double> samples; // measurement-major, then left/right, then taps

    size_t numMeasurements() const { return azimuthsDeg.size(); }
};
