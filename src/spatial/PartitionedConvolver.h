#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// Convolves one mono signal with one impulse response by FFT overlap-add, and swaps to a new
// response without clicks by running old and new side by side for one warm-up block and then
// crossfading over four blocks with equal-power gains.
//
// Every call to process() is transformed on its own: its n samples (n <= blockSize) are
// zero-padded to fftSize, convolved, and the n outputs returned at once, while the tail is
// carried in the overlap buffer. Output is therefore never delayed, whatever the call
// lengths, and a call of exactly blockSize samples costs one forward FFT of the input, shared
// by both slots while they crossfade, and one inverse FFT per running slot. Shorter calls
// cost the same transforms for fewer samples. A "block" of the crossfade is one call. Longer
// calls are split into blockSize pieces, each counted as one block.
//
// fftSize is the smallest power of two >= blockSize + irLength - 1, so responses are exact up
// to fftSize - blockSize + 1 samples; longer responses are truncated to that length, which
// keeps the convolution linear (no wrap-around).
//
// Convolvers prepared alike (same block size and response length) can share that forward
// transform when they convolve the same input: transformInput() once, then processSpectrum()
// on each of them, so the left and right ears of one source cost one forward FFT per call
// between them.
//
// prepare() runs on the message thread while the audio thread does not use this object;
// setIR(), process(), transformInput(), processSpectrum() and clearAll() run on the audio
// thread and never allocate.
class PartitionedConvolver
{
public:
    void prepare (int newBlockSize, int newIrLength);
    void setIR (const float* ir, int length) noexcept;

    // in and out may be the same buffer.
    void process (const float* in, float* out, int n) noexcept;

    // Writes the transform of n <= blockSize samples, zero-padded to fftSize, into spectrum
    // (getSpectrumSize() floats). Does nothing before a prepare().
    void transformInput (const float* in, int n, float* spectrum) const noexcept;

    // Same as process() for one call of n <= blockSize samples whose transform is spectrum
    // (transformInput() of the same samples, by this or an alike prepared convolver); in is
    // read only when the convolver passes its input through. in and out may be the same buffer.
    void processSpectrum (const float* in, const float* spectrum, float* out, int n) noexcept;

    void clearAll() noexcept;

    int getFFTSize() const noexcept { return fftSize; }
    int getSpectrumSize() const noexcept { return 2 * fftSize; }
    int getBlockSize() const noexcept { return blockSize; }
    // Longest response that is convolved without truncation.
    int getResponseCapacity() const noexcept { return fftSize > 0 ? fftSize - blockSize + 1 : 0; }
    bool isCrossfading() const noexcept { return fadeState != 0; }

private:
    struct ConvSlot
    {
        std::vector<float> irSpectrum; // 2·fftSize floats; all zeros = no response
        std::vector<float> work;       // 2·fftSize floats
        std::vector<float> overlap;    // fftSize floats: tail still to be added to later outputs
    };

    void computeSpectrum (ConvSlot& slot, const float* ir, int length) noexcept;
    bool passesThrough() const noexcept { return fftSize == 0 || irLength == 0; }
    void processSlot (ConvSlot& slot, const float* spectrum, float* out, int n) noexcept;
    void processChunk (const float* spectrum, float* out, int n) noexcept;
    void resetFade() noexcept;
    static bool isSilent (const std::vector<float>& spectrum) noexcept;
    static void clearSignal (ConvSlot& slot) noexcept;

    std::shared_ptr<juce::dsp::FFT> fft;
    int fftOrder = 0;
    int fftSize = 0;
    int irLength = 0;
    int blockSize = 0;

    ConvSlot slots[2];
    int activeSlot = 0;
    int fadeState = 0; // 0 steady, 1 new response warming up, 2 crossfading
    int fadeBlock = 0;
    float fadeGains[2] { 1.0f, 0.0f };     // old, new: target of the current block
    float fadeGainsPrev[2] { 1.0f, 0.0f }; // old, new: reached at the end of the previous block

    std::vector<float> pendingIR;
    int pendingLength = 0;
    bool pendingValid = false;

    std::vector<float> oldOut, newOut;
    std::vector<float> inputSpectrum; // 2·fftSize floats: process()'s own input transform
};
