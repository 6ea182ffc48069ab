#pragma once

#include "dsp/convolution/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>
#include <vector>

// The spectrum of a response read as fractional-octave levels: the mean power
// over a band, integrated from running sums (each bin spread evenly over its
// width), so that every reading costs the same whatever the band's width. The
// complex bins are kept, so the spectrum of a blend of two responses comes
// without another transform.
class SmoothedSpectrum
{
public:
    // Zero-padded far beyond the chain's 4096 taps, so that a 1/24-octave band
    // holds a few bins from 300 Hz on.
    static constexpr int figuresFftLength = 16384;

    // The response may have up to the transform's length of taps.
    SmoothedSpectrum (std::span<const double> response, double rateHz, RealFft& fft)
        : binsPerHz (fft.getLength() / rateHz), bins ((std::size_t) fft.getLength() / 2 + 1)
    {
        const int n = fft.getLength();
        std::vector<double> buffer ((std::size_t) n, 0.0);
        std::copy_n (response.begin(), std::min (response.size(), buffer.size()), buffer.begin());
        fft.forward (buffer.data(), buffer.data());
        for (int k = 0; k <= n / 2; ++k)
            bins[(std::size_t) k] = { buffer[(std::size_t) k], k == 0 || k == n / 2 ? 0.0 : buffer[(std::size_t) (n / 2 + k)] };
        sumPowers();
    }

    // The spectrum of (1 - weightOfB) a + weightOfB b (both alike in rate and length).
    static SmoothedSpectrum blend (const SmoothedSpectrum& a, const SmoothedSpectrum& b, double weightOfB)
    {
        SmoothedSpectrum mix (a);
        for (std::size_t k = 0; k < mix.bins.size(); ++k)
            mix.bins[k] = (1.0 - weightOfB) * a.bins[k] + weightOfB * b.bins[k];
        mix.sumPowers();
        return mix;
    }

    // Mean power in dB over the band 1 / bandsPerOctave octave wide centred on hz.
    double levelDb (double hz, double bandsPerOctave) const
    {
        const double halfWidth = std::exp2 (0.5 / bandsPerOctave);
        const double from = position (hz / halfWidth), to = position (hz * halfWidth);
        const double mean = to > from ? (summedTo (to) - summedTo (from)) / (to - from) : std::norm (bins[binAt (from)]);
        return 10.0 * std::log10 (std::max (mean, 1e-300));
    }

private:
    void sumPowers()
    {
        runningPower.assign (bins.size() + 1, 0.0);
        for (std::size_t k = 0; k < bins.size(); ++k)
            runningPower[k + 1] = runningPower[k] + std::norm (bins[k]);
    }

    // Bin k covers the positions k to k + 1 (its frequency is at k + 0.5).
    double position (double hz) const { return std::clamp (hz * binsPerHz + 0.5, 0.0, (double) bins.size()); }
    std::size_t binAt (double p) const { return std::min ((std::size_t) p, bins.size() - 1); }
    double summedTo (double p) const { return runningPower[binAt (p)] + (p - (double) binAt (p)) * std::norm (bins[binAt (p)]); }

    double binsPerHz;
    std::vector<std::complex<double>> bins;
    // runningPower[k]: the summed power of bins 0..k-1.
    std::vector<double> runningPower;
};
