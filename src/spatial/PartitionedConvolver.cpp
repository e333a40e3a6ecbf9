#include "spatial/PartitionedConvolver.h"

#include "engine/VectorClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
// Complex products over `bins` (re, im) pairs: sum = x·h, sum += x·h, sum -= x·h.
CORVANE_AVX2_CLONES void multiply (const float* x, const float* h, float* sum, int bins) noexcept
{
    for (int k = 0; k < 2 * bins; k += 2)
    {
        sum[k] = x[k] * h[k] - x[k + 1] * h[k + 1];
        sum[k + 1] = x[k] * h[k + 1] + x[k + 1] * h[k];
    }
}

CORVANE_AVX2_CLONES void multiplyAdd (const float* x, const float* h, float* sum, int bins) noexcept
{
    for (int k = 0; k < 2 * bins; k += 2)
    {
        sum[k] += x[k] * h[k] - x[k + 1] * h[k + 1];
        sum[k + 1] += x[k] * h[k + 1] + x[k + 1] * h[k];
    }
}

CORVANE_AVX2_CLONES void multiplySubtract (const float* x, const float* h, float* sum, int bins) noexcept
{
    for (int k = 0; k < 2 * bins; k += 2)
    {
        sum[k] -= x[k] * h[k] - x[k + 1] * h[k + 1];
        sum[k + 1] -= x[k] * h[k + 1] + x[k + 1] * h[k];
    }
}
} // namespace

void PartitionedConvolver::prepare (int newBlockSize, int newIrLength)
{
    blockSize = std::max (1, newBlockSize);
    irLength = std::max (0, newIrLength);
    numPartitions = (irLength + blockSize - 1) / blockSize;

    const int order = FrequencyDelayLine::fftOrderForBlock (blockSize);
    if (fft == nullptr || (1 << order) != fftSize)
        fft = std::make_unique<RealFFT> (order);
    fftSize = 1 << order;
    stride = FrequencyDelayLine::spectrumStride (order);

    for (auto& slot : slots)
    {
        slot.response.resize ((size_t) (numPartitions * stride));
        slot.tail.resize ((size_t) blockSize);
        slot.startMask.resize ((size_t) stride);
        slot.started = false;
        slot.silent = true;
    }

    sum.resize ((size_t) stride);
    time.resize ((size_t) fftSize);
    oldOut.resize ((size_t) blockSize);
    newOut.resize ((size_t) blockSize);
    pendingIR.resize ((size_t) getResponseCapacity());
    pendingLength = 0;
    pendingValid = false;

    if (numPartitions > 0)
        prepareInput (ownInput);

    activeSlot = 0;
    resetFade();
}

void PartitionedConvolver::resetFade() noexcept
{
    fadeState = 0;
    fadeBlock = 0;
    fadeGains[0] = fadeGainsPrev[0] = 1.0f;
    fadeGains[1] = fadeGainsPrev[1] = 0.0f;
}

void PartitionedConvolver::install (Slot& slot, const float* ir, int length) noexcept
{
    const int used = ir != nullptr ? std::clamp (length, 0, getResponseCapacity()) : 0;
    const float scale = 1.0f / (float) fftSize; // the inverse transform's normalisation, folded in
    bool silent = true;

    for (int p = 0; p < numPartitions; ++p)
    {
        const int first = p * blockSize;
        const int count = std::clamp (used - first, 0, blockSize);
        float* t = time.data();
        if (count > 0)
            std::copy (ir + first, ir + first + count, t);
        std::fill (t + count, t + fftSize, 0.0f);
        silent = silent && std::all_of (t, t + count, [] (float v) { return v == 0.0f; });

        float* row = slot.response.data() + p * stride;
        fft->forward (t, row);
        for (int k = 0; k < fftSize + 2; ++k)
            row[k] *= scale;
    }

    slot.silent = silent;
    slot.started = false;
}

void PartitionedConvolver::setIR (const float* ir, int length) noexcept
{
    if (numPartitions == 0)
        return;

    length = std::max (0, length);
    irLength = length;

    auto& active = slots[activeSlot];
    if (active.silent)
    {
        install (active, ir, length);
        return;
    }

    if (fadeState != 0)
    {
        pendingLength = ir != nullptr ? std::min (length, (int) pendingIR.size()) : 0;
        if (pendingLength > 0)
            std::copy (ir, ir + pendingLength, pendingIR.data());
        pendingValid = true;
        return;
    }

    install (slots[1 - activeSlot], ir, length);
    fadeState = 1;
    fadeBlock = 0;
}

void PartitionedConvolver::start (Slot& slot, const FrequencyDelayLine& input) noexcept
{
    slot.started = true;
    slot.startBlock = input.getBlockIndex();
    slot.startOffset = input.getWriteOffset();
    slot.tail.clear();

    // Input written to this block before the start is taken out again through its own
    // spectrum.
    if (slot.startOffset > 0)
    {
        float* t = time.data();
        std::copy (input.getBlock(), input.getBlock() + slot.startOffset, t);
        std::fill (t + slot.startOffset, t + fftSize, 0.0f);
        fft->forward (t, slot.startMask.data());
    }
}

void PartitionedConvolver::runSlot (Slot& slot, const FrequencyDelayLine& input, float* out, int n) noexcept
{
    if (slot.silent)
    {
        std::fill (out, out + n, 0.0f);
        return;
    }

    if (! slot.started)
        start (slot, input);

    const int bins = fftSize / 2 + 1;
    const auto age = input.getBlockIndex() - slot.startBlock;
    const int newestOld = (int) std::min<std::int64_t> (numPartitions - 1, age);
    float* s = sum.data();
    const float* response = slot.response.data();

    multiply (input.getSpectrum (0), response, s, bins);
    for (int p = 1; p <= newestOld; ++p)
        multiplyAdd (input.getSpectrum (p), response + p * stride, s, bins);
    if (slot.startOffset > 0 && age < numPartitions)
        multiplySubtract (slot.startMask.data(), response + age * stride, s, bins);

    fft->inverse (s, time.data());

    const int offset = input.getWriteOffset();
    const float* t = time.data() + offset;
    const float* tail = slot.tail.data() + offset;
    for (int i = 0; i < n; ++i)
        out[i] = t[i] + tail[i];

    if (input.isBlockComplete())
        std::copy (time.data() + blockSize, time.data() + 2 * blockSize, slot.tail.data());
}

void PartitionedConvolver::process (const FrequencyDelayLine& input, float* out, int n) noexcept
{
    if (n <= 0)
        return;

    if (passesThrough())
    {
        const float* in = input.getBlock() + input.getWriteOffset();
        std::copy (in, in + n, out);
        return;
    }

    auto& active = slots[activeSlot];
    auto& incoming = slots[1 - activeSlot];

    if (fadeState == 0)
    {
        runSlot (active, input, out, n);
        return;
    }

    if (fadeState == 1)
    {
        runSlot (active, input, out, n);
        runSlot (incoming, input, newOut.data(), n);
        fadeState = 2;
        fadeBlock = 0;
        fadeGainsPrev[0] = 1.0f;
        fadeGainsPrev[1] = 0.0f;
        return;
    }

    runSlot (active, input, oldOut.data(), n);
    runSlot (incoming, input, newOut.data(), n);

    const int k = fadeBlock++;
    const float x = std::min ((float) (k + 1) * 0.25f, 1.0f) * juce::MathConstants<float>::halfPi;
    fadeGains[0] = std::cos (x);
    fadeGains[1] = std::sin (x);

    const float stepOld = (fadeGains[0] - fadeGainsPrev[0]) / (float) n;
    const float stepNew = (fadeGains[1] - fadeGainsPrev[1]) / (float) n;
    for (int j = 0; j < n; ++j)
    {
        const float gOld = fadeGainsPrev[0] + stepOld * (float) (j + 1);
        const float gNew = fadeGainsPrev[1] + stepNew * (float) (j + 1);
        out[j] = oldOut[(size_t) j] * gOld + newOut[(size_t) j] * gNew;
    }
    fadeGainsPrev[0] = fadeGains[0];
    fadeGainsPrev[1] = fadeGains[1];

    if (k >= 3)
    {
        activeSlot = 1 - activeSlot;
        resetFade();

        if (pendingValid)
        {
            pendingValid = false;
            setIR (pendingIR.data(), pendingLength);
        }
    }
}

void PartitionedConvolver::process (const float* in, float* out, int n) noexcept
{
    if (passesThrough())
    {
        if (in != out && n > 0)
            std::copy (in, in + n, out);
        return;
    }

    for (int offset = 0; offset < n;)
    {
        const int count = std::min (ownInput.getSpace(), n - offset);
        ownInput.write (in + offset, count);
        process (ownInput, out + offset, count);
        offset += count;
    }
}

void PartitionedConvolver::clearAll() noexcept
{
    for (auto& slot : slots)
    {
        slot.tail.clear();
        slot.started = false;
        slot.silent = true;
    }

    activeSlot = 0;
    resetFade();
    pendingValid = false;
    pendingLength = 0;
    if (numPartitions > 0)
        ownInput.clear();
}
