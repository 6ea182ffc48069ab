/*
 * Builds the bit-reversal permutation and twiddle table once in the constructor, so each transform
 * call only reads them. The call then reorders the data in place and runs log2(N) butterfly
 * passes, doubling the span each pass. The inverse uses conjugated twiddles and applies no
 * scaling.
 */
#include "RadixTwoFft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

RadixTwoFft::RadixTwoFft (int n) : length (n)
{
    // n & (n - 1) clears the lowest set bit, so it is zero only for powers of two: 8 & 7 = 0, but
    // 12 & 11 = 8.
    if (n < 2 || (n & (n - 1)) != 0)
        throw std::invalid_argument ("FFT length must be a power of two");

    int bits = 0;
    while ((1 << bits) < n)
        ++bits;

    bitReversed.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        // Mirrors the low bits of i; with N = 8 (three bits), i = 1 (001) maps to 4 (100).
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    // Each factor straight from cos and sin (no recurrence), so errors do not accumulate.
    twiddles.resize ((size_t) n / 2);
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * (double) k / (double) n;
        twiddles[(size_t) k] = { std::cos (angle), std::sin (angle) };
    }
}

void RadixTwoFft::transform (std::complex<double>* data, bool inverse) const noexcept
{
    // Swapping only when j > i exchanges each pair once; a second swap would undo it.
    for (int i = 0; i < length; ++i)
        if (const int j = bitReversed[(size_t) i]; j > i)
            std::swap (data[i], data[j]);

    for (int span = 1; span < length; span *= 2)
    {
        // Stride maps this pass's k onto the N/2 table: span 1 uses only w = 1, and the last pass
        // (span N/2, stride 1) uses every entry.
        const int stride = length / (2 * span);
        for (int start = 0; start < length; start += 2 * span)
            for (int k = 0; k < span; ++k)
            {
                auto w = twiddles[(size_t) (k * stride)];
                // The conjugate gives e^(+2 pi i k / N), the inverse kernel; the caller divides by
                // N.
                if (inverse)
                    w = std::conj (w);

                // Written out so that no library complex multiply (with its
                // NaN recovery) decides the rounding.
                const auto b = data[start + k + span];
                const std::complex<double> t { w.real() * b.real() - w.imag() * b.imag(),
                                               w.real() * b.imag() + w.imag() * b.real() };
                const auto a = data[start + k];
                data[start + k] = { a.real() + t.real(), a.imag() + t.imag() };
                data[start + k + span] = { a.real() - t.real(), a.imag() - t.imag() };
            }
    }
}
