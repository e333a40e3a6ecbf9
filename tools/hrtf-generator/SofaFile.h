#pragma once

#include "HrirSet.h"

#include <string>

// Writes and checks AES69 (SOFA) SimpleFreeFieldHRIR files. Both return an empty string on
// success, otherwise a description of the failure.
class SofaFile
{
public:
    static std::string write (const std::string& path, const HrirSet& set);

    // Opens the file the way the plug-in will (libmysofa, resampled to sampleRate).
    static std::string verify (const std::string& path, const HrirSet& expected);
};
