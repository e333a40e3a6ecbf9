#include "spatial/BinauralRenderer.h"

#include "HRTFData.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/SofaFileCheck.h"

#include <juce_dsp/juce_dsp.h>
#include <mysofa.h>

#include <algorithm>
#include <cmath>

namespace
{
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
    if (profile < 1 || profile > numBinauralProfiles)
        return nullptr;
    return binauralProfiles[binauralProfileRow (profile)].resourceName;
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
    constexpr int floatsPerLine = (int) (AlignedBuffer::alignment / sizeof (float));
    chunkCapacity = (std::max (blockSize, minimumScratch) + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
    // Two ears per object, and one spare channel that fills the shelf's last group of lanes.
    sourceScratch.resize ((std::size_t) ((numSources * 2 + 1) * chunkCapacity));
}

float* BinauralRenderer::scratch (int channel) noexcept
{
    return sourceScratch.data() + (std::size_t) (channel * chunkCapacity);
}

bool BinauralRenderer::loadProfile (int profile)
{
    profile = clampProfile (profile);
    int size = 0;
    const char* data = profileData (profile, size);
    return loadProfileFromData (profile, data, (std::size_t) std::max (0, size));
}

bool BinauralRenderer::loadsAt (const void* data, std::size_t sizeInBytes, double trialSampleRate)
{
    BinauralRenderer trial;
    trial.setProcessingSpecs (trialSampleRate, minimumScratch);
    return trial.loadProfileFromData (customProfile, data, sizeInBytes);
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

    // A user's set is heard as measured, without the shelf of an embedded profile.
    lowShelf = profile <= numBinauralProfiles && binauralProfiles[binauralProfileRow (profile)].lowShelf;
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
    delayLineStride = (ringSize + chunkCapacity + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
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

    std::array<int, numSources> rendered {};
    int count = 0;
    for (int i = 0; i < numSources; ++i)
        if (active[i] && sources[(std::size_t) i].hrirSet && sourceBuffers[i] != nullptr)
            rendered[(std::size_t) count++] = i;

    // Each delay moves linearly from its current to its target value across the whole call
    // (samples), so every chunk continues the same ramp.
    std::array<std::array<float, 2>, numSources> first {}, ramp {};
    for (int k = 0; k < count; ++k)
    {
        const auto i = (std::size_t) rendered[(std::size_t) k];
        for (size_t ear = 0; ear < 2; ++ear)
        {
            const float start = sources[i].delayCurrent[ear], target = sources[i].delayTarget[ear];
            ramp[i][ear] = n > 1 ? (target - start) / (float) (n - 1) : 0.0f;
            first[i][ear] = n > 1 ? start : target;
        }
    }

    // Chunk by chunk: every object's convolution, then the shelf over all of them at once,
    // then each object's delay into the mix, in object order. A renderer that never held a
    // set (the old side of a first switch) has no objects and no scratch: it stays silent.
    for (int offset = 0; count > 0 && offset < n; offset += chunkCapacity)
    {
        const int length = std::min (chunkCapacity, n - offset);
        for (int k = 0; k < count; ++k)
        {
            const int i = rendered[(std::size_t) k];
            convolveSource (i, sourceBuffers[i] + offset, length, scratch (2 * i), scratch (2 * i + 1));
        }

        if (lowShelf)
            applyShelf (rendered.data(), count, length);

        for (int k = 0; k < count; ++k)
        {
            const int i = rendered[(std::size_t) k];
            const float* sl = scratch (2 * i);
            const float* sr = scratch (2 * i + 1);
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

            const auto& f = first[(std::size_t) i];
            const auto& r = ramp[(std::size_t) i];
            delay (delayLine (i, 0), sl, length, f[0], r[0], offset, dl);
            delay (delayLine (i, 1), sr, length, f[1], r[1], offset, dr);
        }
    }

    for (auto& state : sources)
    {
        state.delayCurrent[0] = state.delayTarget[0];
        state.delayCurrent[1] = state.delayTarget[1];
    }
}

void BinauralRenderer::applyShelf (const int* rendered, int count, int n) noexcept
{
    // Eight channels (the ears of four objects) per pass, one per vector lane: each channel's
    // recursion is serial, so running channels side by side is what makes it fast. Every lane
    // does the scalar filter's arithmetic; a spare channel fills an incomplete group.
    using Lanes = float __attribute__ ((vector_size (16)));
    const float b0 = shelfCoeffs[0], b1 = shelfCoeffs[1], b2 = shelfCoeffs[2];
    const float a1 = shelfCoeffs[3], a2 = shelfCoeffs[4];
    float spareState[2] {};

    for (int group = 0; group < 2 * count; group += 8)
    {
        float* channel[8];
        float* state[8];
        for (int c = 0; c < 8; ++c)
        {
            const int index = group + c;
            if (index < 2 * count)
            {
                const int i = rendered[index / 2];
                channel[c] = scratch (2 * i + index % 2);
                state[c] = sources[(std::size_t) i].shelfState[index % 2];
            }
            else
            {
                channel[c] = scratch (2 * numSources);
                state[c] = spareState;
            }
        }

        Lanes s1a { state[0][0], state[1][0], state[2][0], state[3][0] };
        Lanes s2a { state[0][1], state[1][1], state[2][1], state[3][1] };
        Lanes s1b { state[4][0], state[5][0], state[6][0], state[7][0] };
        Lanes s2b { state[4][1], state[5][1], state[6][1], state[7][1] };

        for (int j = 0; j < n; ++j)
        {
            const Lanes xa { channel[0][j], channel[1][j], channel[2][j], channel[3][j] };
            const Lanes xb { channel[4][j], channel[5][j], channel[6][j], channel[7][j] };
            const Lanes ya = b0 * xa + s1a;
            const Lanes yb = b0 * xb + s1b;
            s1a = b1 * xa - a1 * ya + s2a;
            s1b = b1 * xb - a1 * yb + s2b;
            s2a = b2 * xa - a2 * ya;
            s2b = b2 * xb - a2 * yb;
            for (int c = 0; c < 4; ++c)
            {
                channel[c][j] = ya[c];
                channel[c + 4][j] = yb[c];
            }
        }

        for (int c = 0; c < 4; ++c)
        {
            state[c][0] = s1a[c];
            state[c][1] = s2a[c];
            state[c + 4][0] = s1b[c];
            state[c + 4][1] = s2b[c];
        }
    }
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
