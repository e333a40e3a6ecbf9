#pragma once

#include "engine/AlignedBuffer.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/FrequencyDelayLine.h"
#include "spatial/HrirInterpolator.h"
#include "spatial/OnsetAlignment.h"
#include "spatial/PartitionedConvolver.h"
#include "vocabulary/ParameterIds.h"

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

struct MYSOFA_EASY;

// Convolves twelve objects with the head-related impulse responses of one SOFA data set and
// mixes them to two ears, with interaural delays and, for the "Studio Ref" set, a +12 dB low
// shelf at 200 Hz.
//
// Each object's input is delayed once per ear (the interaural delay, whole samples plus a
// linearly interpolated fraction) and kept transformed in that ear's frequency-domain delay
// line. The delay comes before the ear's response, where the sound's path to the ear puts it:
// a constant delay commutes with the convolution, so a still object sounds exactly as if its
// convolved signal were delayed, and a delay that glides to a new value moves the sound
// arriving at the ear, not its filtered echo. Every object's products for one ear, their
// response crossfades included, are summed in the frequency domain, so the mix of all
// objects costs one inverse transform per ear, two while any object crossfades. The shelf,
// being linear and time-invariant, filters the mix of each ear once.
//
// Responses for a direction are blended from the set's measurements as libmysofa blends
// them, by a HrirInterpolator that needs no library call on the audio thread.
//
// Loading (a preparation thread) happens only while the audio thread does not use this
// renderer; everything after it (updateSourceHRIR, renderSourceBuffers, reset) runs on the
// audio thread and never allocates: every buffer, including the delay lines, is sized when a
// set loads.
class BinauralRenderer
{
public:
    static constexpr int numSources = ParamIDs::numObjects;
    // 0 "Simple" (no data set), then the profiles of the embedded sets, then the user's set.
    static constexpr int customProfile = customHrtfProfile;
    static constexpr int numProfiles = customProfile + 1;
    static constexpr float movementThreshold = 0.017f; // radians; smaller moves keep the responses
    // How long an object's old and new responses crossfade when it moves (2048 samples at 48 kHz).
    static constexpr double responseFadeMs = 2048.0 / 48.0;
    static constexpr int minimumScratch = 512;
    // Longest convolution block: longer calls are convolved in pieces of this size.
    static constexpr int maximumPartition = 2048;

    BinauralRenderer() = default;
    ~BinauralRenderer();

    BinauralRenderer (const BinauralRenderer&) = delete;
    BinauralRenderer& operator= (const BinauralRenderer&) = delete;

    // Resource name and bytes of a profile's data set; null for 0 and out-of-range profiles.
    static const char* resourceNameForProfile (int profile) noexcept;
    static const char* profileData (int profile, int& sizeInBytes) noexcept;

    //==============================================================================
    // Message thread, while the audio thread does not read this renderer.

    // Sample rate (Hz) and largest block the audio thread will render, for the next load.
    void setProcessingSpecs (double newSampleRate, int newBlockSize) noexcept;

    // Loads the profile's embedded set (out-of-range profiles clamp to 0..5). Returns false
    // when no set is loaded afterwards (profile 0, or a set that cannot be opened).
    bool loadProfile (int profile);

    // Same, from the given SOFA bytes; those of the custom profile must pass SofaSetCheck at
    // this renderer's sample rate first.
    bool loadProfileFromData (int profile, const void* data, std::size_t sizeInBytes);

    // Whether the SOFA bytes load as a set at this sample rate, tried on a renderer of its own.
    static bool loadsAt (const void* data, std::size_t sizeInBytes, double sampleRate);

    //==============================================================================
    // Audio thread.

    // Fetches new responses for object `source` (0..11) when it moved by movementThreshold
    // or more since the last fetch. Directions in radians (azimuth positive to the left).
    void updateSourceHRIR (int source, float azimuth, float elevation) noexcept;

    // Replaces outL/outR (n samples) with the binaural mix of the sources whose `active`
    // flag is set and whose responses have been fetched.
    void renderSourceBuffers (const float* const* sources, const bool* active, int n, float* outL,
                              float* outR) noexcept;

    // Clears all convolution, delay-line and filter state and forgets every object's
    // direction, so the next updateSourceHRIR installs its responses at once.
    void reset() noexcept;

    //==============================================================================
    bool hasDataSet() const noexcept { return hasSofa; }
    int getLoadedProfile() const noexcept { return loadedProfile; }
    int getFilterLength() const noexcept { return filterLength; }
    int getNumMeasurements() const noexcept { return numMeasurements; }
    float getNormGain() const noexcept { return normGain; }
    bool hasLowShelf() const noexcept { return lowShelf; }
    // The shelf's b0, b1, b2, a1, a2 (a0 = 1), while hasLowShelf().
    const float* getShelfCoefficients() const noexcept { return shelfCoeffs; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    // Samples over which a moved object's responses crossfade at the loaded sample rate.
    int getResponseFadeLength() const noexcept;
    // Longest interaural delay (samples) the delay lines hold without wrapping.
    int getMaxDelay() const noexcept { return ringSize - 2; }
    bool isSourceSet (int source) const noexcept;

    // Whether an object keeps its responses when its direction's dot product with the last
    // fetch's is `dot`: the angle between them, acos (dot), is below movementThreshold.
    static bool keepsResponses (float dot) noexcept;

private:
    // A direction's sines and cosines, kept so the movement test needs none of the last one's.
    struct Direction
    {
        float cosAz = 1.0f, sinAz = 0.0f, cosEl = 1.0f, sinEl = 0.0f;
    };

    struct SourceState
    {
        Direction lastDirection; // of the last fetch, valid while hrirSet
        // The angles (radians) of the last call and their sines and cosines, so an angle that
        // did not change needs none worked out again.
        float azimuth = std::numeric_limits<float>::quiet_NaN();
        float elevation = std::numeric_limits<float>::quiet_NaN();
        Direction direction;
        bool hrirSet = false;
        bool running = false; // rendered in the last call: its delay lines are current
        // The last fetch's responses, made only when an ear's convolver takes them: one
        // fetched during a crossfade waits, and a newer fetch replaces it unheard.
        HrirInterpolator::Blend blend;
        int shift[2] { 0, 0 }; // taps each ear's response moves earlier
        bool pending[2] { false, false };
        float delayCurrent[2] { 0.0f, 0.0f }; // left, right (samples)
        float delayTarget[2] { 0.0f, 0.0f };
    };

    void closeDataSet() noexcept;
    void clearDataSet() noexcept;
    bool openDataSet (const void* data, std::size_t sizeInBytes);
    void computeNormalisation();
    void sizeDelayLines();
    void prepareConvolvers();
    void computeShelf();
    void fetchResponses (float x, float y, float z, float& delayL, float& delayR) noexcept;
    int estimateOnset (const HrirInterpolator::Blend& blend, int ear) noexcept;
    void installResponse (int source, int ear) noexcept;
    void startSource (int source) noexcept;
    void delayInput (const float* line, int n, float first, float ramp, int rampOffset, float* out) const noexcept;
    void filterWithShelf (float* outL, float* outR, int n) noexcept;
    float* inputLine (int source) noexcept;
    void slideInputLines (int length) noexcept;
    float* earSpectrum (int ear, int part) noexcept;

    MYSOFA_EASY* sofa = nullptr;
    HrirInterpolator interpolator;
    int filterLength = 0;
    int numMeasurements = 0;
    bool hasSofa = false;

    // Per object and ear (left, right): the delayed input, transformed, and the response.
    std::array<std::array<FrequencyDelayLine, 2>, numSources> inputs;
    std::array<std::array<PartitionedConvolver, 2>, numSources> convolvers;
    std::array<SourceState, numSources> sources;

    // Per object: the last ringSize input samples (ringSize large enough for every delay the
    // loaded set can produce at its sample rate) followed by the new ones, which both ears
    // read at their own delays. Each piece's samples follow the last ones, so the kept
    // samples move back to the line's start only about once per lineSlide samples rather
    // than every piece.
    static constexpr int lineSlide = 4096;
    // Longest line kept (samples): far beyond the delays of any set SofaSetCheck accepts at any
    // rendering rate, and 12 MiB for all objects.
    static constexpr int maximumRing = 1 << 18;
    AlignedBuffer inputLines;
    int ringSize = 64;
    int inputLineStride = 0;
    int lineOffset = 0; // where every line's kept samples start

    // Per ear, the products summed over all objects: spectra at the step's start gains and
    // at its slopes, and their inverse transforms.
    std::unique_ptr<RealFFT> fft;
    AlignedBuffer earSpectra; // left start, left slope, right start, right slope
    AlignedBuffer startTime, slopeTime;
    int spectrumStride = 0;
    int partition = 0; // samples per convolution block
    int blockFill = 0; // samples of the current convolution block taken by every running object

    float normGain = 1.0f;
    int irLength = 0;
    int loadedProfile = 0;
    double sampleRate = 44100.0;
    int blockSize = minimumScratch;
    std::vector<float> responseL, responseR; // fetched responses, filterLength taps
    std::vector<float> onsetScratch;         // the start of a blend, for its onset

    bool alignOnsets = false;
    bool lowShelf = false;
    float shelfCoeffs[5] { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // b0, b1, b2, a1, a2 (a0 = 1)
    double shelfState[2][2] {};                            // per ear, transposed direct form II
};
