#include "SignalTestUtils.h"

#include "engine/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Buffers on the boundary RealFFT asks for.
struct AlignedBuffer
{
    explicit AlignedBuffer (int size) : storage ((size_t) size + RealFFT::alignment / sizeof (float))
    {
        auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        const auto offset = (RealFFT::alignment - address % RealFFT::alignment) % RealFFT::alignment;
        data = storage.data() + offset / sizeof (float);
    }

    std::vector<float> storage;
    float* data;
};

// Bin k of the discrete Fourier transform of x, in double precision.
std::complex<double> dftBin (const std::vector<float>& x, int k)
{
    std::complex<double> sum;
    for (size_t n = 0; n < x.size(); ++n)
        sum += (double) x[n] * std::polar (1.0, -2.0 * M_PI * (double) k * (double) n / (double) x.size());
    return sum;
}
} // namespace

TEST (RealFFT, ForwardMatchesTheDirectTransform)
{
    // Below and at the smallest size split into a complex half-size transform, the sizes
    // of the binaural renderer's blocks, and a long one.
    for (const int order : { 4, 5, 7, 12 })
    {
        SCOPED_TRACE (order);
        RealFFT fft (order);
        const int size = fft.getSize();
        ASSERT_EQ (size, 1 << order);

        const auto x = signaltest::randomSignal (size, 1);
        AlignedBuffer time (size), spectrum (size + 2);
        std::copy (x.begin(), x.end(), time.data);
        fft.forward (time.data, spectrum.data);

        // Float rounding grows with log2 of the size; the bins' scale is sqrt(size).
        const double tolerance = 1.0e-5 * std::sqrt ((double) size) * order;
        for (int k = 0; k <= size / 2; ++k)
        {
            const auto expected = dftBin (x, k);
            ASSERT_NEAR (spectrum.data[2 * k], expected.real(), tolerance) << "bin " << k;
            ASSERT_NEAR (spectrum.data[2 * k + 1], expected.imag(), tolerance) << "bin " << k;
        }
        EXPECT_EQ (std::vector<float> (time.data, time.data + size), x) << "the input is kept";
    }
}

TEST (RealFFT, InverseGivesSizeTimesTheSignalAndIgnoresTheEdgeBinsImaginaryParts)
{
    RealFFT fft (11);
    const int size = fft.getSize();
    const auto x = signaltest::randomSignal (size, 2);
    AlignedBuffer time (size), spectrum (size + 2);
    std::copy (x.begin(), x.end(), time.data);
    fft.forward (time.data, spectrum.data);
    spectrum.data[1] = 5.0f;
    spectrum.data[size + 1] = -3.0f;

    fft.inverse (spectrum.data, time.data);
    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (time.data[n] / (float) size, x[(size_t) n], 2.0e-6f) << "sample " << n;
}

TEST (RealFFT, InstancesOfOneSizeGiveIdenticalResults)
{
    // All twelve shifters must transform alike, whichever instance planned first.
    RealFFT a (11), b (11);
    const auto x = signaltest::randomSignal (2048, 3);
    AlignedBuffer time (2048), first (2050), second (2050);
    std::copy (x.begin(), x.end(), time.data);
    a.forward (time.data, first.data);
    b.forward (time.data, second.data);
    EXPECT_EQ (std::vector<float> (first.data, first.data + 2050),
               std::vector<float> (second.data, second.data + 2050));
}
