#include "spatial/FrequencyDelayLine.h"

#include <algorithm>

int FrequencyDelayLine::fftOrderForBlock (int blockSize) noexcept
{
    int order = 1;
    while ((1 << order) < 2 * blockSize - 1)
        ++order;
    return order;
}

int FrequencyDelayLine::spectrumStride (int fftOrder) noexcept
{
    constexpr int floatsPerLine = (int) (AlignedBuffer::alignment / sizeof (float));
    static_assert (AlignedBuffer::alignment % RealFFT::alignment == 0, "spectra rows must suit FFTW's alignment");
    return ((1 << fftOrder) + 2 + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
}

void FrequencyDelayLine::prepare (int newBlockSize, int newNumPartitions)
{
    blockSize = std::max (1, newBlockSize);
    numPartitions = std::max (1, newNumPartitions);
    const int order = fftOrderForBlock (blockSize);
    if (fft == nullptr || order != fftOrder)
        fft = std::make_unique<RealFFT> (order);
    fftOrder = order;
    stride = spectrumStride (order);

    window.resize ((size_t) getFFTSize());
    spectra.resize ((size_t) (numPartitions * stride));
    clear();
}

void FrequencyDelayLine::clear (int filled) noexcept
{
    window.clear();
    spectra.clear();
    fill = std::clamp (filled, 0, blockSize);
    writeOffset = 0;
    newest = 0;
}

void FrequencyDelayLine::write (const float* in, int n) noexcept
{
    std::copy (in, in + n, prepareWrite());
    commitWrite (n);
}

float* FrequencyDelayLine::prepareWrite() noexcept
{
    float* w = window.data();
    const int history = historyLength();
    if (fill == blockSize)
    {
        // The finished block and what came before it become the next window's history.
        newest = (newest + 1) % numPartitions;
        std::copy (w + blockSize, w + getFFTSize(), w);
        std::fill (w + history, w + getFFTSize(), 0.0f);
        fill = 0;
    }
    return w + history + fill;
}

void FrequencyDelayLine::commitWrite (int n) noexcept
{
    writeOffset = fill;
    fill += n;
    fft->forward (window.data(), spectra.data() + newest * stride);
}

const float* FrequencyDelayLine::getSpectrum (int age) const noexcept
{
    const int row = (newest - age + numPartitions) % numPartitions;
    return spectra.data() + row * stride;
}
