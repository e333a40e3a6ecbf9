/*
 * In-place radix-2 transform: the constructor precomputes the bit-reversal permutation and N/2
 * twiddles once, and forward and inverse share the butterfly passes, the inverse conjugating each
 * twiddle and then scaling by 1/N.
 */
#include "Fft.h"

#include <cmath>
#include <utility>

Fft::Fft (int size) : n (size), bitReversed ((size_t) size), twiddles ((size_t) size / 2)
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;

    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        // For n = 8, index 1 (001) maps to 4 (100) and index 6 (110) maps to 3 (011).
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b))
                r |= 1 << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    const double pi = std::acos (-1.0);
    for (int k = 0; k < n / 2; ++k)
        twiddles[(size_t) k] = std::polar (1.0, -2.0 * pi * k / n);
}

void Fft::forward (std::vector<std::complex<double>>& data) const
{
    transform (data, false);
}

void Fft::inverse (std::vector<std::complex<double>>& data) const
{
    transform (data, true);
    const double scale = 1.0 / n;
    for (auto& x : data)
        x *= scale;
}

void Fft::transform (std::vector<std::complex<double>>& data, bool inverseDirection) const
{
    for (int i = 0; i < n; ++i)
        if (i < bitReversed[(size_t) i])
            std::swap (data[(size_t) i], data[(size_t) bitReversed[(size_t) i]]);

    for (int len = 2; len <= n; len <<= 1)
    {
        const int half = len / 2;
        // stride picks every n/len-th twiddle: for n = 8, a stage with len = 4 uses twiddles 0 and
        // 2.
        const int stride = n / len;
        for (int start = 0; start < n; start += len)
        {
            for (int k = 0; k < half; ++k)
            {
                auto w = twiddles[(size_t) (k * stride)];
                if (inverseDirection)
                    w = std::conj (w);
                const auto a = data[(size_t) (start + k)];
                const auto b = data[(size_t) (start + k + half)] * w;
                data[(size_t) (start + k)] = a + b;
                data[(size_t) (start + k + half)] = a - b;
            }
        }
    }
}
