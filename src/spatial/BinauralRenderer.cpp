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

void BinauralRenderer::setProcessingSpecs (double newSampleRate, int newBlockSize) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = std::max (1, newBlockSize);
}

void BinauralRenderer::sizeScratch()
{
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
    sizeScratch();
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
    sizeDelayLines();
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

    if (sofa == nullptr || error != 0 || length <= 0 || ! interpolator.load (*sofa))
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
    interpolator.clear();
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
    interpolator.getResponses (x, y, z, responseL.data(), responseR.data(), delayL, delayR);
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

void BinauralRenderer::sizeDelayLines()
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
    constexpr int floatsPerLine = (int) (AlignedBuffer::alignment / sizeof (float));
    delayLineStride = (ringSize + (int) scratchL.size() + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
    delayLines.resize ((std::size_t) (numSources * 2 * delayLineStride));
}

void BinauralRenderer::prepareConvolvers()
{
    const int partition = std::min (blockSize, maximumPartition);
    for (size_t i = 0; i < (size_t) numSources; ++i)
    {
        leftConvolver[i].prepare (partition, filterLength);
        rightConvolver[i].prepare (partition, filterLength);
        leftConvolver[i].prepareInput (inputs[i]);
    }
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

float* BinauralRenderer::delayLine (int source, int ear) noexcept
{
    return delayLines.data() + (std::size_t) ((source * 2 + ear) * delayLineStride);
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

void BinauralRenderer::applyShelf (float* left, float* right, int n, SourceState& state) const noexcept
{
    const float b0 = shelfCoeffs[0], b1 = shelfCoeffs[1], b2 = shelfCoeffs[2];
    const float a1 = shelfCoeffs[3], a2 = shelfCoeffs[4];
    float l1 = state.shelfState[0][0], l2 = state.shelfState[0][1];
    float r1 = state.shelfState[1][0], r2 = state.shelfState[1][1];

    // Both ears in one pass: two independent recursions keep the pipeline busy.
    for (int j = 0; j < n; ++j)
    {
        const float xl = left[j], xr = right[j];
        const float yl = b0 * xl + l1;
        const float yr = b0 * xr + r1;
        l1 = b1 * xl - a1 * yl + l2;
        r1 = b1 * xr - a1 * yr + r2;
        l2 = b2 * xl - a2 * yl;
        r2 = b2 * xr - a2 * yr;
        left[j] = yl;
        right[j] = yr;
    }

    state.shelfState[0][0] = l1;
    state.shelfState[0][1] = l2;
    state.shelfState[1][0] = r1;
    state.shelfState[1][1] = r2;
}

void BinauralRenderer::convolveSource (int source, const float* in, int n, float* outL, float* outR) noexcept
{
    auto& input = inputs[(std::size_t) source];
    auto& convL = leftConvolver[(std::size_t) source];
    auto& convR = rightConvolver[(std::size_t) source];

    // Pieces end where the object's input blocks end; each is one step of a response crossfade.
    for (int offset = 0; offset < n;)
    {
        const int count = std::min (input.getSpace(), n - offset);
        input.write (in + offset, count);
        convL.process (input, outL + offset, count);
        convR.process (input, outR + offset, count);
        offset += count;
    }
}

void BinauralRenderer::delay (float* line, const float* in, int n, float first, float ramp, int rampOffset,
                              float* out) const noexcept
{
    // line holds the last ringSize samples; the new ones go behind them.
    float* now = line + ringSize;
    std::copy (in, in + n, now);

    if (ramp == 0.0f && first == std::floor (first))
    {
        // A whole, steady delay reads one plain copy (its interpolation weight would be 0).
        const float* delayed = now - (int) first;
        for (int j = 0; j < n; ++j)
            out[j] += delayed[j];
    }
    else
    {
        for (int j = 0; j < n; ++j)
        {
            const float m = first + ramp * (float) (rampOffset + j);
            const int whole = (int) m;
            const float frac = m - (float) whole;
            const float a = now[j - whole];
            const float b = now[j - whole - 1];
            out[j] += a + (b - a) * frac;
        }
    }

    std::copy (line + n, line + n + ringSize, line);
}

void BinauralRenderer::renderSource (int source, const float* in, int n, float* outL, float* outR) noexcept
{
    auto& state = sources[(std::size_t) source];
    const int capacity = (int) scratchL.size();

    // The delay moves linearly from its current to its target value across the whole call
    // (samples), so chunks split by the scratch capacity continue the same ramp.
    const float startL = state.delayCurrent[0], startR = state.delayCurrent[1];
    const float rampL = n > 1 ? (state.delayTarget[0] - startL) / (float) (n - 1) : 0.0f;
    const float rampR = n > 1 ? (state.delayTarget[1] - startR) / (float) (n - 1) : 0.0f;
    const float firstL = n > 1 ? startL : state.delayTarget[0];
    const float firstR = n > 1 ? startR : state.delayTarget[1];

    for (int offset = 0; offset < n; offset += capacity)
    {
        const int length = std::min (capacity, n - offset);
        float* sl = scratchL.data();
        float* sr = scratchR.data();

        convolveSource (source, in + offset, length, sl, sr);

        if (lowShelf)
            applyShelf (sl, sr, length, state);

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

        delay (delayLine (source, 0), sl, length, firstL, rampL, offset, dl);
        delay (delayLine (source, 1), sr, length, firstR, rampR, offset, dr);
    }
}

void BinauralRenderer::reset() noexcept
{
    for (size_t i = 0; i < (size_t) numSources; ++i)
    {
        inputs[i].clear();
        leftConvolver[i].clearAll();
        rightConvolver[i].clearAll();
        sources[i] = SourceState {};
    }

    delayLines.clear();
}
