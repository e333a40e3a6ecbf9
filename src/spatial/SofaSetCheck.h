#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// What a user's SOFA file must be before it is offered to the renderer as a set: a whole HDF5
// image (SofaFileCheck, before libmysofa reads a byte), of the SimpleFreeFieldHRIR convention
// (FIR responses in a free field), with two receivers and a sensible number and length of
// measurements at a sensible sample rate.
class SofaSetCheck
{
public:
    static constexpr unsigned maximumResponseLength = 8192; // samples, as stored
    static constexpr unsigned maximumMeasurements = 100000;

    // Empty for an acceptable set; otherwise why it is refused, in one line for the user.
    static juce::String problemWith (const void* data, std::size_t sizeInBytes);
};
