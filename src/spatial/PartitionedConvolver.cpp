/*
 * Convolves a signal with a response split into blockSize-long partitions, each stored as a
 * spectrum in one of two slots. Each block, the input spectra held by a FrequencyDelayLine are
 * multiplied with the active slot partition by partition, summed and transformed back. A new
 * response goes into the other slot and is crossfaded in over fadeLength samples in the frequency
 * domain, with a second inverse transform carrying the per-sample slope. A response requested
 * during a fade waits in pendingIR. prepare() sizes every buffer and must come before setIR or
 * process.
 */
#include "spatial/PartitionedConvolver.h"

#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Eight-lane vectors pass between always-inlined helpers only (see GenericVectors.h).
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
// Complex products over `bins` (re, im) pairs: sum = x·h, or sum += x·h when `add`, four
// products per vector with the scalar form's roundings.
CORVANE_AVX2_CLONES void complexProducts (const float* x, const float* h, float* sum, int bins, bool add) noexcept
{
    using genericvectors::Floats8;
    using genericvectors::load;
    // Spectra are interleaved (re, im) floats, so bins complex values span 2·bins floats and each
    // eight-float vector holds four of them.
    const int floats = 2 * bins;
    int k = 0;
    for (; k + 8 <= floats; k += 8)
    {
        Floats8 product = genericvectors::pairs::multiply (load<Floats8> (x + k), load<Floats8> (h + k));
        if (add)
            product = load<Floats8> (sum + k) + product;
        genericvectors::store (sum + k, product);
    }

    // The scalar tail handles the pairs left after the last full vector. For example, 129 bins are
    // 258 floats: 32 vectors and one pair.
    for (; k < floats; k += 2)
    {
        const float re = x[k] * h[k] - x[k + 1] * h[k + 1];
        const float im = x[k] * h[k + 1] + x[k + 1] * h[k];
        sum[k] = add ? sum[k] + re : re;
        sum[k + 1] = add ? sum[k + 1] + im : im;
    }
}

void multiply (const float* x, const float* h, float* sum, int bins) noexcept
{
    complexProducts (x, h, sum, bins, false);
}

void multiplyAdd (const float* x, const float* h, float* sum, int bins) noexcept
{
    complexProducts (x, h, sum, bins, true);
}

// A crossfade step's two spectra from the old and new products (`floats` floats each): with
// the new response's gain g + slope·(j + 1) at sample j and the old one's 1 minus it, the
// output is old + (new − old)·g plus (new − old)·slope per sample step.
CORVANE_AVX2_CLONES void addCrossfade (const float* oldSum, const float* newSum, float gain, float slopeGain,
                                       float* start, float* slope, int floats) noexcept
{
    for (int k = 0; k < floats; ++k)
    {
        const float difference = newSum[k] - oldSum[k];
        start[k] += oldSum[k] + difference * gain;
        slope[k] += difference * slopeGain;
    }
}

// values[k] *= scale for k < count.
CORVANE_AVX2_CLONES void scaleInPlace (float* values, int count, float scale) noexcept
{
    for (int k = 0; k < count; ++k)
        values[k] *= scale;
}

// The products of every partition of `response` with the spectra `input` holds.
void sumProducts (const FrequencyDelayLine& input, const float* response, int stride, int bins, float* out) noexcept
{
    // The first partition overwrites out and the rest add to it, so out need not be cleared first.
    // The partition count is the input's.
    multiply (input.getSpectrum (0), response, out, bins);
    for (int p = 1; p < input.getNumPartitions(); ++p)
        multiplyAdd (input.getSpectrum (p), response + p * stride, out, bins);
}
} // namespace

void PartitionedConvolver::prepare (int newBlockSize, int newIrLength, int newFadeLength)
{
    blockSize = std::clamp (newBlockSize, 1, FrequencyDelayLine::maximumBlockSize);
    fadeLength = std::max (1, newFadeLength);
    irLength = std::clamp (newIrLength, 0, maximumResponseLength);
    // Example: irLength 1000 with blockSize 256 gives (1000 + 255) / 256 = 4 partitions. irLength
    // 0 gives none, and setIR then returns at once.
    numPartitions = (irLength + blockSize - 1) / blockSize;

    const int order = FrequencyDelayLine::fftOrderForBlock (blockSize);
    // The FFT object is rebuilt only when its size changes, so preparing again at the same block
    // size keeps it.
    if (fft == nullptr || (1 << order) != fftSize)
        fft = std::make_unique<RealFFT> (order);
    fftSize = 1 << order;
    stride = FrequencyDelayLine::spectrumStride (order);

    for (auto& slot : slots)
    {
        slot.response.resize ((size_t) numPartitions * (size_t) stride);
        // Both slots start silent, so the first setIR installs its response directly with no fade.
        slot.silent = true;
    }

    for (auto* spectrum : { &oldSum, &newSum, &start, &slope })
        spectrum->resize ((size_t) stride);
    time.resize ((size_t) fftSize);
    slopeTime.resize ((size_t) fftSize);
    pendingIR.resize ((size_t) getResponseCapacity());
    pendingLength = 0;
    pendingValid = false;

    // The own input line is prepared only when there is a response to convolve; clearAll checks
    // the same condition before clearing it.
    if (numPartitions > 0)
        prepareInput (ownInput);

    activeSlot = 0;
    resetFade();
}

void PartitionedConvolver::resetFade() noexcept
{
    fadeState = 0;
    fadeDone = 0;
    fadeGain = 0.0f;
}

void PartitionedConvolver::install (Slot& slot, const float* ir, int length) noexcept
{
    // A null ir counts as zero samples, so every partition is zero and the slot is marked silent.
    const int used = ir != nullptr ? std::clamp (length, 0, getResponseCapacity()) : 0;
    // Folding 1/fftSize into the stored spectra means the inverse transforms in process need no
    // scaling.
    const float scale = 1.0f / (float) fftSize; // the inverse transform's normalisation, folded in
    bool silent = true;

    for (int p = 0; p < numPartitions; ++p)
    {
        const int first = p * blockSize;
        const int count = std::clamp (used - first, 0, blockSize);
        float* t = time.data();
        if (count > 0)
            std::copy (ir + first, ir + first + count, t);
        // Each partition is zero-padded from count to fftSize samples before its forward
        // transform.
        std::fill (t + count, t + fftSize, 0.0f);
        silent = silent && std::all_of (t, t + count, [] (float v) { return v == 0.0f; });

        float* row = slot.response.data() + p * stride;
        fft->forward (t, row);
        // fftSize + 2 floats are the fftSize/2 + 1 complex bins of a real transform.
        scaleInPlace (row, fftSize + 2, scale);
    }

    slot.silent = silent;
}

void PartitionedConvolver::setIR (const float* ir, int length) noexcept
{
    if (numPartitions == 0)
        return;

    length = std::max (0, length);
    irLength = length;

    auto& active = slots[activeSlot];
    // A silent active response has nothing audible to fade from, so the new one replaces it at
    // once.
    if (active.silent)
    {
        install (active, ir, length);
        return;
    }

    if (fadeState != 0)
    {
        // During a fade only the latest request is kept, replacing any earlier pending one. It is
        // applied when the fade completes.
        pendingLength = ir != nullptr ? std::min (length, (int) pendingIR.size()) : 0;
        if (pendingLength > 0)
            std::copy (ir, ir + pendingLength, pendingIR.data());
        pendingValid = true;
        return;
    }

    // The incoming response goes to the inactive slot. fadeState 1 makes the next accumulate still
    // use only the old response and then move to state 2.
    install (slots[1 - activeSlot], ir, length);
    fadeState = 1;
    fadeDone = 0;
    fadeGain = 0.0f;
}

bool PartitionedConvolver::accumulate (const FrequencyDelayLine& input, int n, float* startSum,
                                       float* slopeSum) noexcept
{
    if (n <= 0 || passesThrough())
        return false;

    const int bins = fftSize / 2 + 1;
    const auto& active = slots[activeSlot];
    const auto& incoming = slots[1 - activeSlot];

    if (fadeState != 2)
    {
        // Steady, or the block in which a new response arrived: the active response alone.
        for (int p = 0; p < numPartitions && ! active.silent; ++p)
            multiplyAdd (input.getSpectrum (p), active.response.data() + p * stride, startSum, bins);

        // State 1 lasts one block, so the crossfade begins in the block after the one in which
        // setIR was called.
        if (fadeState == 1)
            fadeState = 2;
        return false;
    }

    sumProducts (input, active.response.data(), stride, bins, oldSum.data());
    sumProducts (input, incoming.response.data(), stride, bins, newSum.data());

    // The new response's gain rises by 1/fadeLength per sample and reaches its step's value at
    // the step's last sample; the step that completes the fade lands on 1 at its end.
    fadeDone += n;
    // Example: fadeLength 512 in blocks of 256. The first step ends at target 0.5 with a slope of
    // 0.5/256 per sample; the second reaches fadeDone 512 and lands on 1, and then the slots swap.
    const bool ends = fadeDone >= fadeLength;
    const float target = ends ? 1.0f : (float) fadeDone / (float) fadeLength;
    const float step = (target - fadeGain) / (float) n;
    addCrossfade (oldSum.data(), newSum.data(), fadeGain, step, startSum, slopeSum, 2 * bins);
    fadeGain = target;

    if (ends)
    {
        // After the swap the new response is active. A pending request then starts its own fade
        // through setIR, or installs directly if the new active slot is silent.
        activeSlot = 1 - activeSlot;
        resetFade();

        if (pendingValid)
        {
            pendingValid = false;
            setIR (pendingIR.data(), pendingLength);
        }
    }
    // true tells process that slopeSum holds a ramp, which needs its own inverse transform.
    return true;
}

void PartitionedConvolver::process (const FrequencyDelayLine& input, float* out, int n) noexcept
{
    if (n <= 0)
        return;

    if (passesThrough())
    {
        // Passing through copies the newest input samples unchanged.
        const float* in = input.getBlock() + input.getWriteOffset();
        std::copy (in, in + n, out);
        return;
    }

    // accumulate adds into start and slope rather than overwriting them.
    start.clear();
    const bool sloped = accumulate (input, n, start.data(), slope.data());
    fft->inverse (start.data(), time.data());
    const float* t = time.data() + input.getOutputOffset();
    std::copy (t, t + n, out);

    if (sloped)
    {
        fft->inverse (slope.data(), slopeTime.data());
        const float* r = slopeTime.data() + input.getOutputOffset();
        // The ramp's time signal is multiplied by j + 1, which matches the per-sample gain step
        // that addCrossfade folded in.
        for (int j = 0; j < n; ++j)
            out[j] += (float) (j + 1) * r[j];
        // slope is cleared only after a crossfade step, the only path that adds into it.
        slope.clear();
    }
}

void PartitionedConvolver::process (const float* in, float* out, int n) noexcept
{
    if (passesThrough())
    {
        // An in-place call leaves the buffer as it is.
        if (in != out && n > 0)
            std::copy (in, in + n, out);
        return;
    }

    for (int offset = 0; offset < n;)
    {
        // Each chunk is limited to the space left in the own input line, so a call longer than one
        // block runs several convolution steps.
        const int count = std::min (ownInput.getSpace(), n - offset);
        ownInput.write (in + offset, count);
        process (ownInput, out + offset, count);
        offset += count;
    }
}

void PartitionedConvolver::clearAll() noexcept
{
    // Marking both slots silent makes the next setIR install without a fade, and any pending
    // response is dropped.
    for (auto& slot : slots)
        slot.silent = true;

    activeSlot = 0;
    resetFade();
    pendingValid = false;
    pendingLength = 0;
    if (numPartitions > 0)
        ownInput.clear();
}
