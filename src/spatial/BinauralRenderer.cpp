#include "spatial/BinauralRenderer.h"

#include "HRTFData.h"
#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/SofaFileCheck.h"
#include "spatial/SofaSetCheck.h"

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

// The smallest dot product whose angle, as std::acos gives it, is below the movement
// threshold: acos falls as the dot product rises, so every dot product from here to 1 keeps
// the responses and every one below moves them. Found once at start-up, float by float.
float findMovementLimit() noexcept
{
    float limit = 1.0f;
    for (float dot = 1.0f; std::acos (dot) < BinauralRenderer::movementThreshold; dot = std::nextafter (dot, 0.0f))
        limit = dot;
    return limit;
}

const float movementLimit = findMovementLimit();

int nextPowerOfTwo (int value) noexcept
{
    int size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

// out[j] = the signal `now` (now[j] is sample j; earlier samples before it) behind a delay of
// m = first + ramp·(rampOffset + j) samples, interpolated linearly between its neighbours.
// m moves by far less than a sample per sample, so its whole part stays the same over long
// runs: each run reads contiguous samples in one vectorised pass, with the per-sample
// arithmetic unchanged. The whole part is monotonic in j, so a binary search finds each run's
// end.
CORVANE_AVX2_CLONES void readRampedDelay (const float* now, int n, float first, float ramp, int rampOffset,
                                          float* out) noexcept
{
    const auto wholeAt = [=] (int j) { return (int) (first + ramp * (float) (rampOffset + j)); };
    for (int j = 0; j < n;)
    {
        const int whole = wholeAt (j);
        int end = n;
        for (int low = j + 1; low < end;)
        {
            const int middle = (low + end) / 2;
            if (wholeAt (middle) == whole)
                low = middle + 1;
            else
                end = middle;
        }

        const float* a = now - whole;
        for (int k = j; k < end; ++k)
        {
            const float frac = (first + ramp * (float) (rampOffset + k)) - (float) whole;
            out[k] = a[k] + (a[k - 1] - a[k]) * frac;
        }
        j = end;
    }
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
    partition = std::min (blockSize, maximumPartition);
    closeDataSet();

    // A user's set is checked again at this renderer's rate, which sizes what libmysofa and the
    // renderer allocate for it.
    const bool usable = profile != customProfile || SofaSetCheck::problemWith (data, sizeInBytes, sampleRate).isEmpty();
    if (profile == 0 || data == nullptr || ! usable || ! openDataSet (data, sizeInBytes))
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
    onsetScratch.assign ((std::size_t) filterLength, 0.0f);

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
        source.hrirSet = source.pending[0] = source.pending[1] = false;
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
    // measurements, so none exceeds the largest one the set holds, and a checked set holds none
    // beyond longestStoredDelay. Whatever lies beyond the lines is clamped to getMaxDelay().
    const double ceiling =
        std::min (SofaSetCheck::longestStoredDelay (filterLength, sampleRate), (double) maximumRing - 2);
    double longest = (double) (filterLength / 2);
    const auto& stored = sofa->hrtf->DataDelay;
    for (unsigned int k = 0; stored.values != nullptr && k < stored.elements; ++k)
        if (std::isfinite (stored.values[k]))
            longest = std::max (longest, std::min ((double) stored.values[k], ceiling));

    // Linear interpolation reads one sample beyond the whole delay.
    ringSize = nextPowerOfTwo (std::max (64, (int) std::ceil (std::min (longest, ceiling)) + 2));
    constexpr int floatsPerLine = (int) (AlignedBuffer::alignment / sizeof (float));
    inputLineStride = (ringSize + partition + lineSlide + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
    inputLines.resize ((std::size_t) numSources * (std::size_t) inputLineStride);
}

void BinauralRenderer::prepareConvolvers()
{
    for (size_t i = 0; i < (size_t) numSources; ++i)
        for (size_t ear = 0; ear < 2; ++ear)
        {
            convolvers[i][ear].prepare (partition, filterLength, getResponseFadeLength());
            convolvers[i][ear].prepareInput (inputs[i][ear]);
        }

    const int fftSize = convolvers[0][0].getFFTSize();
    if (fft == nullptr || fft->getSize() != fftSize)
        fft = std::make_unique<RealFFT> (FrequencyDelayLine::fftOrderForBlock (partition));
    spectrumStride = convolvers[0][0].getSpectrumStride();
    earSpectra.resize ((std::size_t) (4 * spectrumStride));
    startTime.resize ((std::size_t) fftSize);
    slopeTime.resize ((std::size_t) fftSize);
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
bool BinauralRenderer::keepsResponses (float dot) noexcept
{
    // acos (clamp (dot, -1, 1)) < movementThreshold, without the acos; NaN moves.
    return dot >= movementLimit;
}

int BinauralRenderer::getResponseFadeLength() const noexcept
{
    return std::max (1, (int) std::lround (responseFadeMs * 0.001 * sampleRate));
}

bool BinauralRenderer::isSourceSet (int source) const noexcept
{
    return source >= 0 && source < numSources && sources[(std::size_t) source].hrirSet;
}

float* BinauralRenderer::inputLine (int source) noexcept
{
    return inputLines.data() + (std::size_t) source * (std::size_t) inputLineStride;
}

float* BinauralRenderer::earSpectrum (int ear, int part) noexcept
{
    return earSpectra.data() + (std::size_t) ((ear * 2 + part) * spectrumStride);
}

void BinauralRenderer::updateSourceHRIR (int source, float azimuth, float elevation) noexcept
{
    if (source < 0 || source >= numSources || irLength <= 0)
        return;

    // An object whose angles did not change since the last call keeps its responses: that
    // call fetched for this direction or found it too near the last fetch.
    auto& state = sources[(std::size_t) source];
    if (state.hrirSet && azimuth == state.azimuth && elevation == state.elevation)
        return;

    auto& direction = state.direction;
    if (azimuth != state.azimuth)
    {
        direction.cosAz = std::cos (azimuth);
        direction.sinAz = std::sin (azimuth);
        state.azimuth = azimuth;
    }
    if (elevation != state.elevation)
    {
        direction.cosEl = std::cos (elevation);
        direction.sinEl = std::sin (elevation);
        state.elevation = elevation;
    }
    const float x = direction.cosEl * direction.cosAz; // front
    const float y = direction.cosEl * direction.sinAz; // left
    const float z = direction.sinEl;

    if (state.hrirSet)
    {
        const auto& last = state.lastDirection;
        if (keepsResponses (x * last.cosEl * last.cosAz + y * last.cosEl * last.sinAz + z * last.sinEl))
            return;
    }

    // The delays follow every fetch; the responses are made once a convolver takes them.
    float storedL = 0.0f, storedR = 0.0f;
    state.blend = interpolator.plan (x, y, z, storedL, storedR, state.hrirSet ? state.blend.measurements[0] : -1);
    OnsetAlignment alignment;
    if (alignOnsets)
        alignment =
            OnsetAlignment::choose (storedL, storedR, [&] (int ear) { return estimateOnset (state.blend, ear); });
    state.shift[0] = alignment.shiftL;
    state.shift[1] = alignment.shiftR;

    for (int ear = 0; ear < 2; ++ear)
    {
        state.pending[ear] = true;
        if (convolvers[(std::size_t) source][(std::size_t) ear].takesResponseAtOnce())
            installResponse (source, ear);
    }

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

    state.lastDirection = direction;
    state.hrirSet = true;
}

int BinauralRenderer::estimateOnset (const HrirInterpolator::Blend& blend, int ear) noexcept
{
    // Only the taps up to the response's peak are blended: the onset lies before it.
    int blended = 0;
    const float peak = interpolator.renderPeak (blend, ear, onsetScratch.data(), blended);
    return OnsetAlignment::onsetForPeak (onsetScratch.data(), irLength, peak);
}

void BinauralRenderer::installResponse (int source, int ear) noexcept
{
    // The blend, moved earlier by the ear's shift (zeros after it) and normalised.
    auto& state = sources[(std::size_t) source];
    const int shift = state.shift[ear] > 0 && state.shift[ear] < irLength ? state.shift[ear] : 0;
    float* response = ear == 0 ? responseL.data() : responseR.data();
    interpolator.render (state.blend, ear, shift, irLength, shift, normGain, response);
    std::fill (response + irLength - shift, response + irLength, 0.0f);
    convolvers[(std::size_t) source][(std::size_t) ear].setIR (response, irLength);
    state.pending[ear] = false;
}

void BinauralRenderer::startSource (int source) noexcept
{
    // An object that was not rendered in the last call starts from silence, its delay lines
    // in step with the running objects' blocks.
    auto& lines = inputs[(std::size_t) source];
    lines[0].clear (blockFill);
    lines[1].clear (blockFill);
    std::fill (inputLine (source), inputLine (source) + inputLineStride, 0.0f);
    sources[(std::size_t) source].running = true;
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
    {
        auto& state = sources[(std::size_t) i];
        if (active[i] && state.hrirSet && sourceBuffers[i] != nullptr)
        {
            if (! state.running)
                startSource (i);
            rendered[(std::size_t) count++] = i;
        }
        else
        {
            state.running = false;
        }
    }

    // A renderer that never held a set (the old side of a first switch) has no objects: it
    // stays silent.
    if (count == 0)
    {
        // The blocks keep their pace, so objects that start later stay in step, and the
        // shelf's own tail rings on.
        if (partition > 0)
            blockFill = (blockFill % partition + n - 1) % partition + 1;
        filterWithShelf (outL, outR, n);
        return;
    }

    // Each delay moves linearly from its current to its target value across the whole call
    // (samples), so every piece continues the same ramp.
    std::array<std::array<float, 2>, numSources> first {}, ramp {};
    for (int k = 0; k < count; ++k)
    {
        const auto i = (std::size_t) rendered[(std::size_t) k];
        for (size_t ear = 0; ear < 2; ++ear)
        {
            const float begin = sources[i].delayCurrent[ear], target = sources[i].delayTarget[ear];
            ramp[i][ear] = n > 1 ? (target - begin) / (float) (n - 1) : 0.0f;
            first[i][ear] = n > 1 ? begin : target;
        }
    }

    float* out[2] { outL, outR };

    // Piece by piece, each ending where a convolution block ends: every object's delayed
    // input per ear into its delay line, and its products into the ear's sums; then one or
    // two inverse transforms per ear.
    for (int offset = 0; offset < n;)
    {
        const int length = std::min (partition - (blockFill == partition ? 0 : blockFill), n - offset);
        earSpectra.clear();
        bool sloped[2] {};

        for (int k = 0; k < count; ++k)
        {
            const auto i = (std::size_t) rendered[(std::size_t) k];
            float* line = inputLine ((int) i) + lineOffset;
            std::copy (sourceBuffers[i] + offset, sourceBuffers[i] + offset + length, line + ringSize);

            for (size_t ear = 0; ear < 2; ++ear)
            {
                // The delayed samples go straight into the ear's delay line.
                auto& input = inputs[i][ear];
                float* target = input.prepareWrite();
                if (alignOnsets)
                    delayInput (line, length, first[i][ear], ramp[i][ear], offset, target);
                else
                    std::copy (line + ringSize, line + ringSize + length, target);
                input.commitWrite (length);
                sloped[ear] = convolvers[i][ear].accumulate (input, length, earSpectrum ((int) ear, 0),
                                                             earSpectrum ((int) ear, 1)) ||
                    sloped[ear];

                // A crossfade that just ended takes the response fetched while it ran.
                if (sources[i].pending[ear] && convolvers[i][ear].takesResponseAtOnce())
                    installResponse ((int) i, (int) ear);
            }
        }
        slideInputLines (length);

        blockFill = (blockFill == partition ? 0 : blockFill) + length;
        const int outputOffset = inputs[(std::size_t) rendered[0]][0].getOutputOffset();

        for (int ear = 0; ear < 2; ++ear)
        {
            float* o = out[ear] + offset;
            fft->inverse (earSpectrum (ear, 0), startTime.data());
            const float* s = startTime.data() + outputOffset;
            std::copy (s, s + length, o);

            if (sloped[ear])
            {
                fft->inverse (earSpectrum (ear, 1), slopeTime.data());
                const float* r = slopeTime.data() + outputOffset;
                for (int j = 0; j < length; ++j)
                    o[j] += (float) (j + 1) * r[j];
            }
        }
        offset += length;
    }

    filterWithShelf (outL, outR, n);

    for (auto& state : sources)
    {
        state.delayCurrent[0] = state.delayTarget[0];
        state.delayCurrent[1] = state.delayTarget[1];
    }
}

void BinauralRenderer::slideInputLines (int length) noexcept
{
    // The last ringSize samples stay where the next piece's delays read them: further along
    // the line, or back at its start once the next piece would not fit.
    lineOffset += length;
    if (lineOffset + ringSize + partition <= inputLineStride)
        return;

    for (int i = 0; i < numSources; ++i)
    {
        float* line = inputLine (i);
        std::copy (line + lineOffset, line + lineOffset + ringSize, line);
    }
    lineOffset = 0;
}

void BinauralRenderer::filterWithShelf (float* outL, float* outR, int n) noexcept
{
    if (! lowShelf)
        return;

    // Both ears side by side, in double precision: the filter now runs on the mix rather than
    // per object, so the wider state costs little, and in float its pole near 1 (200 Hz)
    // would round the +12 dB shelf to about 1e-5 of full scale.
    using Ears = genericvectors::Doubles2;
    const double b0 = shelfCoeffs[0], b1 = shelfCoeffs[1], b2 = shelfCoeffs[2];
    const double a1 = shelfCoeffs[3], a2 = shelfCoeffs[4];
    Ears s1 { shelfState[0][0], shelfState[1][0] };
    Ears s2 { shelfState[0][1], shelfState[1][1] };
    for (int j = 0; j < n; ++j)
    {
        const Ears x { outL[j], outR[j] };
        const Ears y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        outL[j] = (float) y[0];
        outR[j] = (float) y[1];
    }
    for (size_t ear = 0; ear < 2; ++ear)
    {
        shelfState[ear][0] = s1[ear];
        shelfState[ear][1] = s2[ear];
    }
}

void BinauralRenderer::delayInput (const float* line, int n, float first, float ramp, int rampOffset,
                                   float* out) const noexcept
{
    // line holds the last ringSize samples, then the new ones.
    const float* now = line + ringSize;

    if (ramp == 0.0f && first == std::floor (first))
    {
        // A whole, steady delay reads one plain copy (its interpolation weight would be 0).
        const float* d = now - (int) first;
        std::copy (d, d + n, out);
        return;
    }

    readRampedDelay (now, n, first, ramp, rampOffset, out);
}

void BinauralRenderer::reset() noexcept
{
    for (size_t i = 0; i < (size_t) numSources; ++i)
    {
        for (size_t ear = 0; ear < 2; ++ear)
        {
            inputs[i][ear].clear();
            convolvers[i][ear].clearAll();
        }
        sources[i] = SourceState {};
    }

    inputLines.clear();
    lineOffset = 0;
    blockFill = 0;
    for (auto& state : shelfState)
        state[0] = state[1] = 0.0f;
}
