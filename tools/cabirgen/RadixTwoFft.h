#pragma once

#include <complex>
#include <vector>

// A plain iterative radix-2 complex FFT of fixed power-of-two length. It is ours
// rather than a library's so that the generated table does not depend on plans
// chosen by measurement or on processor-specific code paths: the same build gives
// the same bytes on every machine.
class RadixTwoFft
{
public:
    explicit RadixTwoFft (int length);

    int getLength() const noexcept { return length; }

    // In place, X[k] = sum x[n] e^(-2 pi i k n / N).
    void forward (std::complex<double>* data) const noexcept { transform (data, false); }

    // In place, without the 1/N.
    void inverse (std::complex<double>* data) const noexcept { transform (data, true); }

private:
    void transform (std::complex<double>* data, bool inverse) const noexcept;

    int length;
    std::vector<int> bitReversed;
    std::vector<std::complex<double>> twiddles; // e^(-2 pi i k / N), k < N/2
};
