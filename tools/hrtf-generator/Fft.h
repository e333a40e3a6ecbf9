#pragma once

#include <complex>
#include <vector>

// In-place radix-2 complex FFT of one fixed power-of-two size.
class Fft
{
public:
    explicit Fft (int size);

    int size() const { return n; }

    // Forward transform uses exp(-i 2 pi k n / N); the inverse includes the 1/N scaling.
    void forward (std::vector<std::complex<double>>& data) const;
    void inverse (std::vector<std::complex<double>>& data) const;

private:
    void transform (std::vector<std::complex<double>>& data, bool inverseDirection) const;

    int n;
    std::vector<int> bitReversed;
    std::vector<std::complex<double>> twiddles;
};
