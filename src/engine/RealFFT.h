#pragma once

#include <memory>

// Real-input transforms of one power-of-two size between buffers the caller owns and aligns,
// for loops that transform every few hundred samples. With FFTW the plans are out of place on
// aligned buffers, so FFTW may use its SIMD kernels (the in-place, unaligned plans behind
// juce::dsp::FFT cannot, and cost three times as much); one pair of plans per size serves the
// whole process. From 32 points on, the forward transform is FFTW's complex transform of half
// the size followed by a vectorised split into the real signal's bins: the arithmetic of
// FFTW's real transform, without its split kernel's strided pairs. Without FFTW, juce::dsp::FFT from SharedFFTCache
// does the work through a scratch buffer.
//
// Construction plans and allocates; forward() and inverse() never allocate and may run on
// several threads at once.
class RealFFT
{
public:
    // Every buffer passed to forward() and inverse() starts on this boundary (bytes).
    static constexpr int alignment = 64;

    explicit RealFFT (int order);
    ~RealFFT();

    RealFFT (const RealFFT&) = delete;
    RealFFT& operator= (const RealFFT&) = delete;

    int getSize() const noexcept { return size; }

    // getSize() samples in; bins 0 .. getSize() / 2 out as (re, im) pairs (getSize() + 2 floats).
    void forward (const float* time, float* spectrum) noexcept;

    // Bins 0 .. getSize() / 2 in (the imaginary parts of the first and last are ignored);
    // getSize() samples out, unnormalised: getSize() times the signal whose forward transform
    // the spectrum is. The spectrum is overwritten.
    void inverse (float* spectrum, float* time) noexcept;

private:
    struct Engine;

    int size;
    std::unique_ptr<Engine> engine;
};
