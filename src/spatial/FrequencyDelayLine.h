#pragma once

#include "engine/AlignedBuffer.h"
#include "engine/RealFFT.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The recent input of a uniformly partitioned overlap-save convolution, kept as spectra: the
// signal is cut into blocks of blockSize samples, and each block is transformed once together
// with the fftSize − blockSize samples before it (fftSize is the next power of two at or
// above 2·blockSize − 1). The spectra are kept for as many blocks as the response has
// partitions. A partition's product with such a window holds the partition's whole
// contribution to that block's outputs in its last blockSize samples, so products of any
// number of signals and responses may be summed before one inverse transform, and nothing
// carries over from one block to the next.
//
// A write may fill a block only partly; the current block is then transformed with zeros
// where its later samples will go, so a convolver can produce the written samples' outputs
// at once, and the block is transformed again as it fills.
//
// prepare() allocates (preparation threads); the writes and clear() run on the audio thread.
class FrequencyDelayLine
{
public:
    // Largest block and number of partitions prepare() takes, so the transform's size stays far
    // inside int.
    static constexpr int maximumBlockSize = 1 << 16;
    static constexpr int maximumPartitions = 1 << 20;

    void prepare (int newBlockSize, int newNumPartitions);

    // Silence throughout, with `filled` samples (0..blockSize) of the current block taken, so
    // that the line's blocks line up with another line's after the same writes.
    void clear (int filled = 0) noexcept;

    // Room in the current block: write() takes at most this many samples.
    int getSpace() const noexcept { return blockSize - (fill == blockSize ? 0 : fill); }
    // Samples of the current block taken so far (blockSize once complete).
    int getFill() const noexcept { return fill; }

    // Appends n samples (1 <= n <= getSpace()) and transforms the current window.
    void write (const float* in, int n) noexcept;

    // The same in two steps, for a caller that computes the samples in place: where the next
    // samples go (room for getSpace()), then commitWrite (n) once n of them are there.
    float* prepareWrite() noexcept;
    void commitWrite (int n) noexcept;

    // After write(): the spectrum of the window of the block `age` blocks before the current
    // one (age < getNumPartitions()), fftSize + 2 floats as (re, im) pairs.
    const float* getSpectrum (int age) const noexcept
    {
        // Read for every partition of every product: one step back around the ring, no division.
        const int row = newest - age;
        return spectra.data() + (std::size_t) (row < 0 ? row + numPartitions : row) * (std::size_t) stride;
    }
    // The current block: blockSize samples, zero beyond those written so far.
    const float* getBlock() const noexcept { return windowStart() + historyLength(); }
    // Where the last write's samples start in the current block.
    int getWriteOffset() const noexcept { return writeOffset; }
    // Where the outputs of the last write's samples start in the inverse transform of a sum
    // of products with the current window.
    int getOutputOffset() const noexcept { return historyLength() + writeOffset; }
    bool isBlockComplete() const noexcept { return fill == blockSize; }

    int getBlockSize() const noexcept { return blockSize; }
    int getNumPartitions() const noexcept { return numPartitions; }
    int getFFTOrder() const noexcept { return fftOrder; }
    int getFFTSize() const noexcept { return 1 << fftOrder; }
    // Floats from one spectrum to the next: fftSize + 2 rounded up to whole 64-byte lines.
    int getSpectrumStride() const noexcept { return stride; }

    // The smallest order whose transform holds the linear convolution of a block with a
    // partition of the same length.
    static int fftOrderForBlock (int blockSize) noexcept;
    static int spectrumStride (int fftOrder) noexcept;

private:
    int historyLength() const noexcept { return getFFTSize() - blockSize; }
    float* windowStart() noexcept { return window.data() + windowOffset; }
    const float* windowStart() const noexcept { return window.data() + windowOffset; }

    // Windows slide through a buffer of several blocks, so a finished block needs no copy of
    // the history: only when the window reaches the end does the history move back to the
    // start. A window must start on the transform's alignment, so a block whose size breaks
    // it moves the history every block.
    static constexpr int slidingBlocks = 8;

    std::unique_ptr<RealFFT> fft;
    AlignedBuffer window;  // the sliding windows: the samples before the current block, then the block
    int windowOffset = 0;  // floats from the buffer's start to the current window
    AlignedBuffer spectra; // numPartitions rows of `stride` floats, a ring
    int blockSize = 0;
    int numPartitions = 0;
    int fftOrder = 0;
    int stride = 0;
    int fill = 0; // samples in the current block
    int writeOffset = 0;
    int newest = 0; // ring row of the current block
};
