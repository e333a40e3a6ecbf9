#include "spatial/BinauralRenderer.h"

#include "HRTFData.h"
#include "spatial/SofaFileCheck.h"

#include <juce_dsp/juce_dsp.h>
#include <mysofa.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* profileResources[BinauralRenderer::numProfiles] = {
    nullptr,                      // 0 "Simple": parametric model only
    "sadie_d2_ku100_sofa",        // 1 "Immersive"
    "cipic_subject_003_sofa",     // 2 "Natural"
    "hutubs_pp2_sofa",            // 3 "Precise"
    "vestrel_ku100_sofa",         // 4 "Spatial"
    "mit_kemar_large_pinna_sofa", // 5 "Studio Ref"
};

constexpr int shelfProfile = 5;
constexpr float shelfFrequency = 200.0f; // Hz
constexpr float shelfQ = 0.7f;
constexpr float shelfAmplitude = 1.9952624f; // +6 dB; the shelf gain is its square, +12 dB

// Unit directions (SOFA axes: x front, y left, z up) whose responses set the normalisation.
constexpr float normalisationDirections[6][3] = {
    { 1.0f, 0.0f, 0.0f },
    { -1.0f, 0.0f, 0.0f },
    { 0.0f, 1.0f, 0.0f },
    { 0.0f, -1.0f, 0.0f },
    { 0.70710677f, 0.0f, 0.70710677f },
    { 0.70710677f, 0.0f, -0.70710677f },
};

int clampProfile (int profile) noexcept
{
    return std::clamp (profile, 0, BinauralRenderer::numProfiles - 1);
}

// Moves a response `shift` taps earlier, zero-filling the end.
void shiftEarlier (float* response, int length, int shift) noexcept
{
    if (shift <= 0 || shift >= length)
        return;

    std::copy (response + shift, response + length, response);
    std::fill (response + length - shift, response + length, 0.0f);
}

int nextPowerOfTwo (int value) noexcept
{
    int size = 1;
    while (size < value)
        size <<= 1;
    return size;
}
} // namespace

//==============================================================================
BinauralRenderer::~BinauralRenderer()
{
    closeDataSet();
}

const char* BinauralRenderer::resourceNameForProfile (int profile) noexcept
{
    if (profile < 0 || profile >= numProfiles)
        return nullptr;
    return profileResources[profile];
}

const char* BinauralRenderer::profileData (int profile, int& sizeInBytes) noexcept
{
    sizeInBytes = 0;
    const char* name = resourceNameForProfile (profile);
    if (name == nullptr)
        return nullptr;
    return HRTFData::getNamedResource (name, sizeInBytes);
}

void BinauralRenderer::setProcessingSpecs (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = std::max (1, newBlockSize);
    const auto scratchSize = (std::size_t) std::max (blockSize, minimumScratch);
    scratchL.resize (scratchSize);
    scratchR.resize (scratchSize);
}

bool BinauralRenderer::loadProfile (int profile)
{
    profile = clampProfile (profile);
    int size = 0;
    const char* data = profileData (profile, size);
    return loadProfileFromData (profile, data, (std::size_t) std::max (0, size));
}

bool BinauralRenderer::loadProfileFromData (int profile, const void* data, std::size_t sizeInBytes)
{
    profile = clampProfile (profile);
    setProcessingSpecs (sampleRate, blockSize);
    closeDataSet();

    if (profile == 0 || data == nullptr || ! openDataSet (data, sizeInBytes))
    {
        clearDataSet();
        return false;
    }

    hasSofa = true;
    loadedProfile = profile;
    alignOnsets = true;
    irLength = filterLength;

    responseL.assign ((std::size_t) filterLength, 0.0f);
    responseR.assign ((std::size_t) filterLength, 0.0f);

    computeNormalisation();
    sizeDelayRings();
    prepareConvolvers();
    reset();

    lowShelf = profile == shelfProfile;
    computeShelf();
    return true;
}

bool BinauralRenderer::openDataSet (const void* data, std::size_t sizeInBytes)
{
    if (! SofaFileCheck::holdsWholeFile (data, sizeInBytes))
        return false;

    int length = 0;
    int error = 0;
    sofa = mysofa_open_data (static_cast<const char*> (data), (long) sizeInBytes, (float) sampleRate, &length, &error);

    if (sofa == nullptr || error != 0 || length <= 0)
    {
        closeDataSet();
        return false;
    }

    filterLength = length;
    numMeasurements = (int) sofa->hrtf->M;
    return true;
}

void BinauralRenderer::closeDataSet() noexcept
{
    if (sofa != nullptr)
        mysofa_close (sofa);
    sofa = nullptr;
}

void BinauralRenderer::clearDataSet() noexcept
{
    hasSofa = false;
    alignOnsets = false;
    lowShelf = false;
    irLength = 0;
    loadedProfile = 0;
    normGain = 1.0f;
    for (auto& source : sources)
        source.hrirSet = false;
}

void BinauralRenderer::fetchResponses (float x, float y, float z, float& delayL, float& delayR) noexcept
{
    mysofa_getfilter_float (sofa, x, y, z, responseL.data(), responseR.data(), &delayL, &delayR);
}

void BinauralRenderer::computeNormalisation()
{
    double energy = 0.0;
    for (const auto& direction : normalisationDirections)
    {
        float delayL = 0.0f, delayR = 0.0f;
        fetchResponses (direction[0], direction[1], direction[2], delayL, delayR);
        for (int k = 0; k < filterLength; ++k)
            energy += (double) responseL[(std::size_t) k] * responseL[(std::size_t) k] +
                (double) responseR[(std::size_t) k] * responseR[(std::size_t) k];
    }

    const double rms = std::sqrt (energy / (12.0 * filterLength));
    normGain = rms > 1.0e-8 ? (float) ((1.0 / std::sqrt ((double) filterLength)) / rms) : 1.0f;
}

void BinauralRenderer::sizeDelayRings()
{
    // Estimated onsets never exceed half the response; stored delays are interpolated between
    // measurements, so none exceeds the largest one the set holds.
    float longest = (float) (filterLength / 2);
    const auto& stored = sofa->hrtf->DataDelay;
    for (unsigned int k = 0; stored.values != nullptr && k < stored.elements; ++k)
        if (std::isfinite (stored.values[k]))
            longest = std::max (longest, stored.values[k]);

    // Linear interpolation reads one sample beyond the whole delay.
    ringSize = nextPowerOfTwo (std::max (64, (int) std::ceil (longest) + 2));
    ringMask = ringSize - 1;
    delayRings.assign ((std::size_t) (numSources * 2 * ringSize), 0.0f);
}

void BinauralRenderer::prepareConvolvers()
{
    for (int i = 0; i < numSources; ++i)
    {
        leftConvolver[(std::size_t) i].prepare (blockSize, filterLength);
        rightConvolver[(std::size_t) i].prepare (blockSize, filterLength);
    }
    inputSpectrum.assign ((std::size_t) leftConvolver[0].getSpectrumSize(), 0.0f);
}

void BinauralRenderer::computeShelf()
{
    if (! lowShelf)
        return;

    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, shelfFrequency, shelfQ,
                                                                           shelfAmplitude * shelfAmplitude);
    const float a0 = c[3];
    shelfCoeffs[0] = c[0] / a0;
    shelfCoeffs[1] = c[1] / a0;
    shelfCoeffs[2] = c[2] / a0;
    shelfCoeffs[3] = c[4] / a0;
    shelfCoeffs[4] = c[5] / a0;
}

//==============================================================================
bool BinauralRenderer::isSourceSet (int source) const noexcept
{
    return source >= 0 && source < numSources && sources[(std::size_t) source].hrirSet;
}

float* BinauralRenderer::ring (int source, int ear) noexcept
{
    return delayRings.data() + (std::size_t) ((source * 2 + ear) * ringSize);
}

void BinauralRenderer::updateSourceHRIR (int source, float azimuth, float elevation) noexcept
{
    if (source < 0 || source >= numSources || irLength <= 0)
        return;

    auto& state = sources[(std::size_t) source];
    const float cosEl = std::cos (elevation);
    const float x = cosEl * std::cos (azimuth); // front
    const float y = cosEl * std::sin (azimuth); // left
    const float z = std::sin (elevation);

    if (state.hrirSet)
    {
        const float lastCosEl = std::cos (state.lastElevation);
        const float dot = x * lastCosEl * std::cos (state.lastAzimuth) + y * lastCosEl * std::sin (state.lastAzimuth) +
            z * std::sin (state.lastElevation);
        if (std::acos (std::clamp (dot, -1.0f, 1.0f)) < movementThreshold)
            return;
    }

    float storedL = 0.0f, storedR = 0.0f;
    if (hasSofa)
        fetchResponses (x, y, z, storedL, storedR);

    float* left = responseL.data();
    float* right = responseR.data();
    OnsetAlignment alignment;
    if (alignOnsets)
    {
        alignment = OnsetAlignment::compute (left, right, irLength, storedL, storedR);
        shiftEarlier (left, irLength, alignment.shiftL);
        shiftEarlier (right, irLength, alignment.shiftR);
    }

    for (int k = 0; k < irLength; ++k)
    {
        left[k] *= normGain;
        right[k] *= normGain;
    }

    leftConvolver[(std::size_t) source].setIR (left, irLength);
    rightConvolver[(std::size_t) source].setIR (right, irLength);

    if (alignOnsets)
    {
        const float maxDelay = (float) getMaxDelay();
        state.delayTarget[0] = std::min (alignment.delayL, maxDelay);
        state.delayTarget[1] = std::min (alignment.delayR, maxDelay);

        // A source's first responses start at their own delays: gliding there from zero
        // would bend the pitch of its first block.
        if (! state.hrirSet)
        {
            state.delayCurrent[0] = state.delayTarget[0];
            state.delayCurrent[1] = state.delayTarget[1];
        }
    }

    state.lastAzimuth = azimuth;
    state.lastElevation = elevation;
    state.hrirSet = true;
}

void BinauralRenderer::renderSourceBuffers (const float* const* sourceBuffers, const bool* active, int n, float* outL,
                                            float* outR) noexcept
{
    if (n <= 0)
        return;

    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);

    for (int i = 0; i < numSources; ++i)
        if (active[i] && sources[(std::size_t) i].hrirSet && sourceBuffers[i] != nullptr)
            renderSource (i, sourceBuffers[i], n, outL, outR);

    for (auto& state : sources)
    {
        state.delayCurrent[0] = state.delayTarget[0];
        state.delayCurrent[1] = state.delayTarget[1];
    }
}

void BinauralRenderer::applyShelf (float* data, int n, float* state) const noexcept
{
    const float b0 = shelfCoeffs[0], b1 = shelfCoeffs[1], b2 = shelfCoeffs[2];
    const float a1 = shelfCoeffs[3], a2 = shelfCoeffs[4];
    float s1 = state[0], s2 = state[1];

    for (int j = 0; j < n; ++j)
    {
        const float x = data[j];
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        data[j] = y;
    }

    state[0] = s1;
    state[1] = s2;
}

void BinauralRenderer::convolveSource (int source, const float* in, int n, float* outL, float* outR) noexcept
{
    auto& convL = leftConvolver[(std::size_t) source];
    auto& convR = rightConvolver[(std::size_t) source];
    const int piece = std::max (1, convL.getBlockSize());

    // Both ears are prepared alike, so one forward transform serves them both.
    for (int start = 0; start < n; start += piece)
    {
        const int count = std::min (piece, n - start);
        convL.transformInput (in + start, count, inputSpectrum.data());
        convL.processSpectrum (in + start, inputSpectrum.data(), outL + start, count);
        convR.processSpectrum (in + start, inputSpectrum.data(), outR + start, count);
    }
}

void BinauralRenderer::renderSource (int source, const float* in, int n, float* outL, float* outR) noexcept
{
    auto& state = sources[(std::size_t) source];
    const int capacity = (int) std::min (scratchL.size(), scratchR.size());

    // The delay moves linearly from its current to its target value across the whole call
    // (samples), so chunks split by the scratch capacity continue the same ramp.
    const float startL = state.delayCurrent[0], startR = state.delayCurrent[1];
    const float rampL = n > 1 ? (state.delayTarget[0] - startL) / (float) (n - 1) : 0.0f;
    const float rampR = n > 1 ? (state.delayTarget[1] - startR) / (float) (n - 1) : 0.0f;
    const float firstL = n > 1 ? startL : state.delayTarget[0];
    const float firstR = n > 1 ? startR : state.delayTarget[1];

    float* ringL = ring (source, 0);
    float* ringR = ring (source, 1);
    int index = state.ringIndex;

    for (int offset = 0; offset < n; offset += capacity)
    {
        const int length = std::min (capacity, n - offset);
        float* sl = scratchL.data();
        float* sr = scratchR.data();

        convolveSource (source, in + offset, length, sl, sr);

        if (lowShelf)
        {
            applyShelf (sl, length, state.shelfState[0]);
            applyShelf (sr, length, state.shelfState[1]);
        }

        float* dl = outL + offset;
        float* dr = outR + offset;

        if (! alignOnsets)
        {
            for (int j = 0; j < length; ++j)
            {
                dl[j] += sl[j];
                dr[j] += sr[j];
            }
            continue;
        }

        for (int j = 0; j < length; ++j)
        {
            ringL[index] = sl[j];
            ringR[index] = sr[j];

            const float position = (float) (offset + j);
            const float mL = firstL + rampL * position;
            const float mR = firstR + rampR * position;
            const int wholeL = (int) mL;
            const int wholeR = (int) mR;
            const float fracL = mL - (float) wholeL;
            const float fracR = mR - (float) wholeR;

            const float aL = ringL[(index - wholeL) & ringMask];
            const float bL = ringL[(index - wholeL - 1) & ringMask];
            const float aR = ringR[(index - wholeR) & ringMask];
            const float bR = ringR[(index - wholeR - 1) & ringMask];
            dl[j] += aL + (bL - aL) * fracL;
            dr[j] += aR + (bR - aR) * fracR;

            index = (index + 1) & ringMask;
        }
    }

    state.ringIndex = index;
}

void BinauralRenderer::reset() noexcept
{
    for (int i = 0; i < numSources; ++i)
    {
        leftConvolver[(std::size_t) i].clearAll();
        rightConvolver[(std::size_t) i].clearAll();
        sources[(std::size_t) i] = SourceState {};
    }

    std::fill (delayRings.begin(), delayRings.end(), 0.0f);
}
