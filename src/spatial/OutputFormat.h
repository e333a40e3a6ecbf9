/*
 * Lists the output formats and a constexpr table of each format's names, channel count and flags,
 * indexed by id. outputFormatInfo clamps any id into the table, so every int maps to some row.
 */
#pragma once

// The 23 output formats. The ids are stored in session states and sent over OSC; their
// order is fixed.
enum class OutputFormat
{
    binaural = 0,
    stereo,
    quadraphonic,
    surround50,
    surround51,
    surround70,
    surround71,
    surround91,
    octaphonic,
    atmos512,
    atmos514,
    atmos712,
    atmos714,
    atmos716,
    atmos914,
    atmos916,
    hollowfield131,
    ambisonic1,
    ambisonic2,
    ambisonic3,
    ambisonic4,
    ambisonic5,
    ambisonic6
};

// One format's properties. id equals the row's index in outputFormatRegistry, which
// outputFormatInfo relies on when it indexes by id.
struct OutputFormatInfo
{
    int id;
    const char* displayName;
    const char* shortName;
    int numChannels;
    bool hasLFE;
    bool hasHeight;
    bool isAmbisonic;
    int ambisonicOrder;
    bool isStereo;
};

// This must equal the number of enum entries and of registry rows; the array is sized by this
// constant.
inline constexpr int numOutputFormats = 23;

// The Ambisonic rows carry (order + 1)² channels, for example 16 for order 3. Only the Stereo row
// sets isStereo; Binaural has two channels without it.
inline constexpr OutputFormatInfo outputFormatRegistry[numOutputFormats] = {
    { 0, "Binaural", "Bin", 2, false, false, false, 0, false },
    { 1, "Stereo", "St", 2, false, false, false, 0, true },
    { 2, "Quadraphonic", "Quad", 4, false, false, false, 0, false },
    { 3, "5.0 Surround", "5.0", 5, false, false, false, 0, false },
    { 4, "5.1 Surround", "5.1", 6, true, false, false, 0, false },
    { 5, "7.0 Surround", "7.0", 7, false, false, false, 0, false },
    { 6, "7.1 Surround", "7.1", 8, true, false, false, 0, false },
    { 7, "9.1 Surround", "9.1", 10, true, false, false, 0, false },
    { 8, "Octaphonic", "Oct", 8, false, false, false, 0, false },
    { 9, "5.1.2 Atmos", "5.1.2", 8, true, true, false, 0, false },
    { 10, "5.1.4 Atmos", "5.1.4", 10, true, true, false, 0, false },
    { 11, "7.1.2 Atmos", "7.1.2", 10, true, true, false, 0, false },
    { 12, "7.1.4 Atmos", "7.1.4", 12, true, true, false, 0, false },
    { 13, "7.1.6 Atmos", "7.1.6", 14, true, true, false, 0, false },
    { 14, "9.1.4 Atmos", "9.1.4", 14, true, true, false, 0, false },
    { 15, "9.1.6 Atmos", "9.1.6", 16, true, true, false, 0, false },
    { 16, "Hollowfield 13.1", "HLW", 14, true, true, false, 0, false },
    { 17, "1st Order Ambi", "FOA", 4, false, false, true, 1, false },
    { 18, "2nd Order Ambi", "SOA", 9, false, false, true, 2, false },
    { 19, "3rd Order Ambi", "HOA", 16, false, false, true, 3, false },
    { 20, "4th Order Ambi", "4OA", 25, false, false, true, 4, false },
    { 21, "5th Order Ambi", "5OA", 36, false, false, true, 5, false },
    { 22, "6th Order Ambi", "6OA", 49, false, false, true, 6, false },
};

// The registry row of a format id, clamped to the valid range.
inline constexpr const OutputFormatInfo& outputFormatInfo (int id) noexcept
{
    // Example: id -3 gives the Binaural row, and id 40 gives the 6th-order Ambisonic row.
    return outputFormatRegistry[id < 0 ? 0 : (id >= numOutputFormats ? numOutputFormats - 1 : id)];
}
