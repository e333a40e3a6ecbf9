#include "spatial/PartitionedConvolver.h"

#include "dsp/SharedFFTCache.h"

#include <algorithm>
#include <cmath>

void PartitionedConvolver::prepare (int newBlockSize, int newIrLength)
{
    blockSize = std::max (1, newBlockSize);
    irLength = std::max (0, newIrLength);

    int order = 1;
    while ((1 << order) < blockSize + irLength - 1)
        ++order;

    if (fft == nullptr || order != fftOrder)
        fft = SharedFFTCache::getOrCreate (order);

    fftOrder = order;
    fftSize = 1 << order;

    for (auto& slot : slots)
    {
        slot.irSpectrum.assign ((size_t) (2 * fftSize), 0.0f);
        slot.work.assign ((size_t) (2 * fftSize), 0.0f);
        slot.overlap.assign ((size_t) fftSize, 0.0f);
    }

    inputSpectrum.assign ((size_t) (2 * fftSize), 0.0f);
    oldOut.assign ((size_t) blockSize, 0.0f);
    newOut.assign ((size_t) blockSize, 0.0f);
    pendingIR.assign ((size_t) getResponseCapacity(), 0.0f);
    pendingLength = 0;
    pendingValid = false;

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

bool PartitionedConvolver::isSilent (const std::vector<float>& spectrum) noexcept
{
    return std::all_of (spectrum.begin(), spectrum.end(), [] (float v) { return v == 0.0f; });
}

void PartitionedConvolver::clearSignal (ConvSlot& slot) noexcept
{
    std::fill (slot.work.begin(), slot.work.end(), 0.0f);
    std::fill (slot.overlap.begin(), slot.overlap.end(), 0.0f);
}

void PartitionedConvolver::computeSpectrum (ConvSlot& slot, const float* ir, int length) noexcept
{
    std::fill (slot.irSpectrum.begin(), slot.irSpectrum.end(), 0.0f);
    const int used = std::min (length, getResponseCapacity());
    if (ir != nullptr && used > 0)
        std::copy (ir, ir + used, slot.irSpectrum.begin());
    fft->performRealOnlyForwardTransform (slot.irSpectrum.data(), true);
}

void PartitionedConvolver::setIR (const float* ir, int length) noexcept
{
    if (fftSize == 0)
        return;

    length = std::max (0, length);
    irLength = length;

    auto& active = slots[activeSlot];

    if (isSilent (active.irSpectrum))
    {
        computeSpectrum (active, ir, length);
        return;
    }

    if (fadeState != 0)
    {
        pendingLength = std::min (length, (int) pendingIR.size());
        if (ir != nullptr)
            std::copy (ir, ir + pendingLength, pendingIR.begin());
        else
            pendingLength = 0;
        pendingValid = true;
        return;
    }

    auto& incoming = slots[1 - activeSlot];
    clearSignal (incoming);
    computeSpectrum (incoming, ir, length);
    fadeState = 1;
    fadeBlock = 0;
}

void PartitionedConvolver::transformInput (const float* in, int n, float* spectrum) const noexcept
{
    if (fftSize == 0)
        return;

    // The forward transform reads fftSize real samples; the rest of spectrum is its output space.
    std::copy (in, in + n, spectrum);
    std::fill (spectrum + n, spectrum + fftSize, 0.0f);
    fft->performRealOnlyForwardTransform (spectrum, true);
}

void PartitionedConvolver::processSlot (ConvSlot& slot, const float* spectrum, float* out, int n) noexcept
{
    auto* work = slot.work.data();
    auto* overlap = slot.overlap.data();
    const auto* response = slot.irSpectrum.data();

    for (int k = 0; k <= fftSize / 2; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        const float hr = response[2 * k], hi = response[2 * k + 1];
        work[2 * k] = re * hr - im * hi;
        work[2 * k + 1] = re * hi + im * hr;
    }

    fft->performRealOnlyInverseTransform (work);

    for (int i = 0; i < n; ++i)
        out[i] = work[i] + overlap[i];

    // Shift the carried tail by n samples and add this call's own tail behind it.
    const int remaining = fftSize - n;
    for (int i = 0; i < remaining; ++i)
        overlap[i] = overlap[i + n] + work[n + i];
    std::fill (overlap + remaining, overlap + fftSize, 0.0f);
}

void PartitionedConvolver::processChunk (const float* spectrum, float* out, int n) noexcept
{
    auto& active = slots[activeSlot];
    auto& incoming = slots[1 - activeSlot];

    if (fadeState == 0)
    {
        processSlot (active, spectrum, out, n);
        return;
    }

    if (fadeState == 1)
    {
        processSlot (active, spectrum, out, n);
        processSlot (incoming, spectrum, newOut.data(), n);
        fadeState = 2;
        fadeBlock = 0;
        fadeGainsPrev[0] = 1.0f;
        fadeGainsPrev[1] = 0.0f;
        return;
    }

    processSlot (active, spectrum, oldOut.data(), n);
    processSlot (incoming, spectrum, newOut.data(), n);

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

    for (int start = 0; start < n; start += blockSize)
    {
        const int count = std::min (blockSize, n - start);
        transformInput (in + start, count, inputSpectrum.data());
        processChunk (inputSpectrum.data(), out + start, count);
    }
}

void PartitionedConvolver::processSpectrum (const float* in, const float* spectrum, float* out, int n) noexcept
{
    if (n <= 0)
        return;

    if (passesThrough())
    {
        if (in != out)
            std::copy (in, in + n, out);
        return;
    }

    // The scratch buffers hold one block.
    processChunk (spectrum, out, std::min (n, blockSize));
}

void PartitionedConvolver::clearAll() noexcept
{
    for (auto& slot : slots)
    {
        clearSignal (slot);
        std::fill (slot.irSpectrum.begin(), slot.irSpectrum.end(), 0.0f);
    }

    activeSlot = 0;
    resetFade();
    pendingValid = false;
    pendingLength = 0;
}
