/*
 * Keeps a time window of recent input and, on every write, transforms it into the spectrum slot of
 * the current block. The spectra of the last numPartitions blocks sit in a ring indexed by newest.
 * A write is prepareWrite, which moves to the next slot when the block is full and slides the
 * window, followed by commitWrite, which zero-pads and transforms. prepare() sizes everything and
 * must run first.
 */
#include "spatial/FrequencyDelayLine.h"

#include <algorithm>

int FrequencyDelayLine::fftOrderForBlock (int blockSize) noexcept
{
    int order = 1;
    // Finds the smallest power of two holding 2 * blockSize - 1 samples; 512 gives 1024 (order
    // 10), and the order starts at 1.
    while ((1 << order) < 2 * blockSize - 1)
        ++order;
    return order;
}

int FrequencyDelayLine::spectrumStride (int fftOrder) noexcept
{
    constexpr int floatsPerLine = (int) (AlignedBuffer::alignment / sizeof (float));
    static_assert (AlignedBuffer::alignment % RealFFT::alignment == 0, "spectra rows must suit FFTW's alignment");
    // Leaves room for the N/2 + 1 complex bins (N + 2 floats), rounded up to whole alignment
    // lines. With 16 floats per line, order 10 gives 1026, rounded up to 1040.
    return ((1 << fftOrder) + 2 + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
}

void FrequencyDelayLine::prepare (int newBlockSize, int newNumPartitions)
{
    blockSize = std::clamp (newBlockSize, 1, maximumBlockSize);
    numPartitions = std::clamp (newNumPartitions, 1, maximumPartitions);
    const int order = fftOrderForBlock (blockSize);
    if (fft == nullptr || order != fftOrder)
        fft = std::make_unique<RealFFT> (order);
    fftOrder = order;
    stride = spectrumStride (order);

    constexpr int floatsPerAlignment = RealFFT::alignment / (int) sizeof (float);
    // The extra blocks let the window slide only when a block's length keeps each window start
    // aligned for FFTW. Otherwise the window is exactly one transform long, and every full block
    // moves its history back to the start.
    const int blocks = blockSize % floatsPerAlignment == 0 ? slidingBlocks : 0;
    window.resize ((size_t) getFFTSize() + (size_t) blocks * (size_t) blockSize);
    spectra.resize ((size_t) numPartitions * (size_t) stride);
    clear();
}

void FrequencyDelayLine::clear (int filled) noexcept
{
    window.clear();
    windowOffset = 0;
    spectra.clear();
    // A caller may start with part of the first block already counted as filled.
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
    const int history = historyLength();
    if (fill == blockSize)
    {
        // The finished block and what came before it become the next window's history.
        newest = (newest + 1) % numPartitions;
        windowOffset += blockSize;
        if (windowOffset + getFFTSize() > (int) window.size())
        {
            float* w = window.data();
            // Only the history is kept; the new block's samples are written after it.
            std::copy (w + windowOffset, w + windowOffset + history, w);
            windowOffset = 0;
        }
        fill = 0;
    }
    return windowStart() + history + fill;
}

void FrequencyDelayLine::commitWrite (int n) noexcept
{
    // writeOffset records where this write began within the block.
    writeOffset = fill;
    fill += n;
    // The rest of the block is transformed as silence; it may still hold older samples.
    float* w = windowStart();
    std::fill (w + historyLength() + fill, w + getFFTSize(), 0.0f);
    // The partly filled block is transformed on every write, so the newest spectrum covers all the
    // samples written so far.
    fft->forward (w, spectra.data() + (std::size_t) newest * (std::size_t) stride);
}
