#pragma once

#include <array>
#include <vector>

struct MYSOFA_EASY;

// Responses of one loaded SOFA set for any direction, blended from the nearest measurement
// and its neighbours exactly as libmysofa's mysofa_getfilter_float blends them, without
// calling the library: its k-d tree lookup becomes a search over the measured directions, and
// its neighbour table and radius range are copied when the set loads.
//
// Below a set's lowest measured elevation (a set without data underneath) the library's
// answer depends on which measurement of the lowest ring rounding finds nearest: straight
// below, every one is equally near, so an arbitrary side would win. There the blend moves
// towards a left/right-symmetric "pole" response (the median-plane measurements nearest to
// front and back below), linearly in elevation from the lowest ring, where it is the library's
// blend, to straight below, where it is the pole response alone for every azimuth.
//
// load() runs on a preparation thread and allocates; getResponses() runs on the audio thread
// and neither allocates nor locks. The measured responses are read from the open handle,
// which must stay open while this object is used.
class HrirInterpolator
{
public:
    // Takes the directions, neighbours and responses of an open set with two receivers.
    // Returns false (and holds no set) otherwise.
    bool load (const MYSOFA_EASY& sofa);
    void clear() noexcept;

    bool isLoaded() const noexcept { return responses != nullptr; }
    int getFilterLength() const noexcept { return filterLength; }
    int getNumMeasurements() const noexcept { return numMeasurements; }

    // Fills filterLength taps per ear for the direction (x, y, z) in SOFA axes (x front,
    // y left, z up; any length but zero) and the delays (samples) the set stores for it, as
    // the library gives them everywhere, below the lowest ring too (the loudness
    // normalisation is defined on those).
    void getResponses (float x, float y, float z, float* left, float* right, float& delayL,
                       float& delayR) const noexcept;

    // How a direction's responses are made: each tap is (m0·w0 + m1·w1 + ...)·scale over the
    // nearest measurement and the neighbours that join it, or the nearest one's tap as it is
    // when the direction is a measurement.
    struct Blend
    {
        int measurements[4] {}; // nearest first
        float weights[4] {};
        int count = 1;
        float scale = 1.0f;
        bool copy = true;
        float poleShare = 0.0f; // weight of the pole response; the measurements' blend has 1 minus it
    };

    // The blend for the direction (x, y, z) that the renderer hears, and the delays it gives:
    // getResponses()'s, except below the lowest ring of a set without data straight below,
    // where it moves towards the pole response. Needs a loaded set. A hint (a measurement near the direction, such as
    // the last blend's nearest for a moving object) only shortens the search.
    Blend plan (float x, float y, float z, float& delayL, float& delayR, int hint = -1) const noexcept;

    // Taps [begin, end) of one ear's (0 left, 1 right) blended response, each written to
    // out[t - shift] (shift <= begin) and multiplied by `gain` after the blend's own rounding.
    void render (const Blend& blend, int ear, int begin, int end, int shift, float gain, float* out) const noexcept;

    // Blends one ear's taps into out (filterLength floats) from the start, only as far as
    // the response's largest magnitude is known: the measurements' peaks past each stretch,
    // kept at load, bound what the rest could reach. Returns that magnitude; `blended` is
    // set to how many taps out now holds.
    float renderPeak (const Blend& blend, int ear, float* out, int& blended) const noexcept;

    // The measurement nearest to the point c (SOFA Cartesian coordinates, metres); the hint,
    // any measurement or -1, only shortens the search.
    int findNearest (const std::array<float, 3>& c, int hint = -1) const noexcept;

    // Lowest measured elevation (radians), and whether directions below it blend towards the
    // pole response (the set has no measurement straight below).
    float getLowestElevation() const noexcept { return lowestElevation; }
    bool blendsTowardsPole() const noexcept { return hasPole; }

private:
    int numMeasurements = 0;
    int filterLength = 0;
    float radiusMin = 0.0f, radiusMax = 0.0f;

    // Measured positions sorted by height (z), and each one's index in the set.
    std::vector<float> positionX, positionY, positionZ;
    std::vector<int> measurementOrder;

    std::vector<std::array<int, 6>> neighbours; // per measurement; -1 where it has none
    const float* sourcePositions = nullptr;     // in the handle: x, y, z per measurement
    const float* responses = nullptr;           // in the handle: left taps, then right taps, per measurement
    std::vector<float> storedDelays;            // (left, right) per measurement, or one pair for all

    // Per measurement and ear, the largest tap magnitude from each stretch of peakStretch
    // taps to the end, and a 0 past the end.
    static constexpr int peakStretch = 16;
    int stretches = 0; // entries per measurement and ear
    std::vector<float> tailPeaks;
    bool perMeasurementDelays = false;

    // The pole response: the mean of two measurements and their left/right mirror images (or
    // themselves again, on the median plane), so it has no side.
    void findPole();
    Blend planAsLibrary (float x, float y, float z, float& delayL, float& delayR, int hint = -1) const noexcept;
    float storedDelay (int measurement, int ear) const noexcept;
    float lowestElevation = 0.0f; // radians
    static constexpr int poleMembers = 4;
    int pole[poleMembers] {};
    bool hasPole = false; // false: the set has data straight below
};
