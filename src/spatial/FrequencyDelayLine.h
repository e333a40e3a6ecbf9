#pragma once

#include "engine/AlignedBuffer.h"
#include "engine/RealFFT.h"

#include <cstdint>
#include <memory>

// The recent input of a uniformly partitioned convolution, kept as spectra: the signal is cut
// into blocks of blockSize samples, and each block, zero-padded to fftSize (the next power of
// two at or above 2·blockSize − 1), is transformed once and kept for as many blocks as the
// response has partitions. Any number of convolvers (the two ears of a source) read the same
// spectra, so the input costs one forward transform per write whatever reads it.
//
// A write may fill a block only partly; the current block is then transformed with zeros
// where its later samples will go, so a convolver can produce the written samples' outputs
// at once, and the block is transformed again as it fills.
//
// prepare() allocates (preparation threads); write() and clear() run on the audio thread.
class FrequencyDelayLine
{
public:
    void prepare (int newBlockSize, int newNumPartitions);
    void clear() noexcept;

    // Room in the current block: write() takes at most this many samples.
    int getSpace() const noexcept { return blockSize - (fill == blockSize ? 0 : fill); }

    // Appends n samples (1 <= n <= getSpace()) and transforms the current block.
    void write (const float* in, int n) noexcept;

    // After write(): the spectrum of the block `age` blocks before the current one
    // (age < getNumPartitions()), fftSize + 2 floats as (re, im) pairs.
    const float* getSpectrum (int age) const noexcept;
    // The current block: blockSize samples, zero beyond those written so far.
    const float* getBlock() const noexcept { return window.data(); }
    // Where the last write's samples start in the current block.
    int getWriteOffset() const noexcept { return writeOffset; }
    // Blocks begun since the last clear(), counting the current one from 0.
    std::int64_t getBlockIndex() const noexcept { return blockIndex; }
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
    std::unique_ptr<RealFFT> fft;
    AlignedBuffer window;  // fftSize floats: the current block, then zeros
    AlignedBuffer spectra; // numPartitions rows of `stride` floats, a ring
    int blockSize = 0;
    int numPartitions = 0;
    int fftOrder = 0;
    int stride = 0;
    int fill = 0; // samples in the current block
    int writeOffset = 0;
    int newest = 0; // ring row of the current block
    std::int64_t blockIndex = 0;
};
