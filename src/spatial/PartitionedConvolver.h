#pragma once

#include "engine/AlignedBuffer.h"
#include "engine/RealFFT.h"
#include "spatial/FrequencyDelayLine.h"

#include <cstdint>
#include <memory>

// Convolves one signal with one impulse response by uniformly partitioned overlap-add in the
// frequency domain, and swaps to a new response without clicks by running old and new side
// by side for one warm-up block and then crossfading over four blocks with equal-power gains.
//
// The response is cut into partitions of blockSize taps, each kept transformed; the input
// comes from a FrequencyDelayLine of the same block size, so a block's output is one sum of
// products per partition and one inverse transform. Output is never delayed: a call that
// fills a block only partly is convolved at once from the partly filled block, and the block
// is convolved again as it fills. Calls never cross a block boundary; process (in, out, n)
// splits its calls there, and each piece is one step ("block") of a crossfade.
//
// A response installed into a running convolver sees only the input from the call after its
// installation on (its slot starts empty), as an overlap-add convolver started then would.
//
// prepare() runs on a preparation thread while the audio thread does not use this object;
// setIR(), process() and clearAll() run on the audio thread and never allocate.
class PartitionedConvolver
{
public:
    // Blocks of blockSize samples, responses of up to irLength taps (rounded up to whole
    // partitions). A length of 0 makes the convolver pass its input through.
    void prepare (int newBlockSize, int newIrLength);
    void setIR (const float* ir, int length) noexcept;

    // Convolves n samples through the convolver's own delay line. in and out may be the same
    // buffer.
    void process (const float* in, float* out, int n) noexcept;

    // Convolves the samples `input` took with its last write() (prepared with this block size
    // and number of partitions, as prepareInput() does), as one crossfade step.
    void process (const FrequencyDelayLine& input, float* out, int n) noexcept;

    void clearAll() noexcept;

    // Prepares a delay line this convolver (and any prepared alike) can read.
    void prepareInput (FrequencyDelayLine& input) const { input.prepare (blockSize, numPartitions); }

    int getBlockSize() const noexcept { return blockSize; }
    int getNumPartitions() const noexcept { return numPartitions; }
    // Longest response that is convolved without truncation.
    int getResponseCapacity() const noexcept { return numPartitions * blockSize; }
    bool isCrossfading() const noexcept { return fadeState != 0; }

private:
    struct Slot
    {
        AlignedBuffer response;  // numPartitions spectra, scaled by 1 / fftSize
        AlignedBuffer tail;      // blockSize floats: the last complete block's output beyond it
        AlignedBuffer startMask; // spectrum of the start block's samples before the start
        std::int64_t startBlock = 0;
        int startOffset = 0;
        bool started = false; // false: starts with the next call
        bool silent = true;   // no response (all taps zero)
    };

    bool passesThrough() const noexcept { return numPartitions == 0 || irLength == 0; }
    void install (Slot& slot, const float* ir, int length) noexcept;
    void start (Slot& slot, const FrequencyDelayLine& input) noexcept;
    void runSlot (Slot& slot, const FrequencyDelayLine& input, float* out, int n) noexcept;
    void resetFade() noexcept;

    std::unique_ptr<RealFFT> fft;
    int fftSize = 0;
    int stride = 0;
    int irLength = 0;
    int blockSize = 0;
    int numPartitions = 0;

    Slot slots[2];
    int activeSlot = 0;
    int fadeState = 0; // 0 steady, 1 new response warming up, 2 crossfading
    int fadeBlock = 0;
    float fadeGains[2] { 1.0f, 0.0f };     // old, new: target of the current block
    float fadeGainsPrev[2] { 1.0f, 0.0f }; // old, new: reached at the end of the previous block

    AlignedBuffer pendingIR;
    int pendingLength = 0;
    bool pendingValid = false;

    FrequencyDelayLine ownInput; // for process (in, out, n)
    AlignedBuffer sum;           // one spectrum: products summed over the partitions
    AlignedBuffer time;          // fftSize floats: inverse transform, or a padded partition
    AlignedBuffer oldOut, newOut;
};
