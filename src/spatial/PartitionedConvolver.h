#pragma once

#include "engine/AlignedBuffer.h"
#include "engine/RealFFT.h"
#include "spatial/FrequencyDelayLine.h"

#include <memory>

// Convolves one signal with one impulse response by uniformly partitioned overlap-save in the
// frequency domain, and swaps to a new response without clicks: after one block in which the
// old response alone is heard, old and new crossfade over a set number of samples with gains
// that sum to 1, the new one rising linearly per sample. Two successive responses of a moving
// object are nearly the same filter, so their outputs add in phase: equal-power gains would
// lift the level by up to 3 dB in mid-fade, complementary ones keep it.
//
// The response is cut into partitions of blockSize taps, each kept transformed; the input
// comes from a FrequencyDelayLine of the same block size, so a block's output is one sum of
// products per partition and one inverse transform. Because the gains of a crossfade ramp
// linearly inside a block, a block's output is s[j] + (j + 1)·r[j], with s the inverse
// transform of the products weighted by the gains at the block's start and r that of the
// products weighted by the per-sample slopes. accumulate() adds these weighted products to
// spectra the caller owns, so a caller mixing many convolvers (the binaural renderer sums
// every object of one ear) needs one or two inverse transforms for all of them.
//
// Output is never delayed: a call that fills a block only partly is convolved at once from
// the partly filled block, and the block is convolved again as it fills. Calls never cross a
// block boundary; process (in, out, n) splits its calls there, and each piece is one step
// ("block") of a crossfade. Every response convolves the whole input history the delay line
// holds, so a new response is complete from its first block.
//
// prepare() runs on a preparation thread while the audio thread does not use this object;
// setIR(), process(), accumulate() and clearAll() run on the audio thread and never allocate.
class PartitionedConvolver
{
public:
    // Longest response prepare() takes (taps): every offset into the transformed partitions
    // then stays far inside int.
    static constexpr int maximumResponseLength = 1 << 20;

    // Blocks of blockSize samples (at most FrequencyDelayLine::maximumBlockSize), responses of
    // up to irLength taps (at most maximumResponseLength, rounded up to whole partitions),
    // crossfades of fadeLength samples (at least 1; a crossfade ends with the block in which
    // it reaches that length). A length of 0 makes the convolver pass its input through.
    void prepare (int newBlockSize, int newIrLength, int newFadeLength);
    void setIR (const float* ir, int length) noexcept;

    // Convolves n samples through the convolver's own delay line. in and out may be the same
    // buffer.
    void process (const float* in, float* out, int n) noexcept;

    // Convolves the n samples `input` took with its last write() (prepared with this block
    // size and number of partitions, as prepareInput() does), as one crossfade step.
    void process (const FrequencyDelayLine& input, float* out, int n) noexcept;

    // The same step in the frequency domain: adds the products whose inverse transforms give
    // the output as start[j] + (j + 1)·slope[j] (from input.getOutputOffset() on) to `start`
    // and, during a crossfade, to `slope`. Returns whether `slope` was touched. A convolver
    // that passes its input through or holds no response adds nothing.
    bool accumulate (const FrequencyDelayLine& input, int n, float* start, float* slope) noexcept;

    void clearAll() noexcept;

    // Prepares a delay line this convolver (and any prepared alike) can read.
    void prepareInput (FrequencyDelayLine& input) const { input.prepare (blockSize, numPartitions); }

    int getBlockSize() const noexcept { return blockSize; }
    int getFadeLength() const noexcept { return fadeLength; }
    int getNumPartitions() const noexcept { return numPartitions; }
    int getFFTSize() const noexcept { return fftSize; }
    // Floats of one spectrum that accumulate() reads and writes (fftSize + 2, padded).
    int getSpectrumStride() const noexcept { return stride; }
    // Longest response that is convolved without truncation.
    int getResponseCapacity() const noexcept { return numPartitions * blockSize; }
    bool isCrossfading() const noexcept { return fadeState != 0; }
    // Whether setIR() would take a response at once rather than keep it pending until the
    // running crossfade ends.
    bool takesResponseAtOnce() const noexcept
    {
        return numPartitions == 0 || slots[activeSlot].silent || fadeState == 0;
    }

private:
    struct Slot
    {
        AlignedBuffer response; // numPartitions spectra, scaled by 1 / fftSize
        bool silent = true;     // no response (all taps zero)
    };

    bool passesThrough() const noexcept { return numPartitions == 0 || irLength == 0; }
    void install (Slot& slot, const float* ir, int length) noexcept;
    void resetFade() noexcept;

    std::unique_ptr<RealFFT> fft;
    int fftSize = 0;
    int stride = 0;
    int irLength = 0;
    int blockSize = 0;
    int numPartitions = 0;

    Slot slots[2];
    int activeSlot = 0;
    int fadeState = 0;     // 0 steady, 1 new response installed (old one still heard), 2 crossfading
    int fadeLength = 1;    // samples
    int fadeDone = 0;      // samples of the running crossfade so far
    float fadeGain = 0.0f; // the new response's gain at the end of the last block (the old one's is 1 minus it)

    AlignedBuffer pendingIR;
    int pendingLength = 0;
    bool pendingValid = false;

    FrequencyDelayLine ownInput;   // for process (in, out, n)
    AlignedBuffer oldSum, newSum;  // one spectrum each: a slot's products summed over partitions
    AlignedBuffer start, slope;    // process(): the step's two spectra
    AlignedBuffer time, slopeTime; // fftSize floats each: inverse transforms, or a padded partition
};
