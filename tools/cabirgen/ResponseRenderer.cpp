#include "ResponseRenderer.h"

#include "SplitMix64.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double pi = std::numbers::pi;

// Four times the response, so that the cepstrum does not wrap and the tail's
// convolution with the speaker does not either.
constexpr int fftLength = 4 * ResponseRenderer::taps;

// The designed magnitude is floored this far below its maximum (where the
// low cut heads for zero at DC) so its logarithm stays finite.
constexpr double magnitudeFloorDb = -160.0;

// The tail is a dense train of band-limited clicks at random times: windowed
// sinc pulses of unit height, so that its samples at any rate describe the same
// sound. It is rendered for as long as the longest response lasts.
constexpr double tailClicksPerSecond = 20000.0;
constexpr double tailBandHz = 16000.0;
constexpr double tailClickHalfWidthSeconds = 0.25e-3;
constexpr double tailLengthSeconds = 0.1;

std::complex<double> unitPhasor (double radians) noexcept { return { std::cos (radians), std::sin (radians) }; }

std::complex<double> times (std::complex<double> a, std::complex<double> b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

double firstOrderLoss (double hz, double cornerHz) noexcept { return 1.0 / std::sqrt (1.0 + (hz / cornerHz) * (hz / cornerHz)); }

// Unit-height band-limited pulse, Blackman-windowed.
double click (double seconds) noexcept
{
    const double x = 2.0 * tailBandHz * seconds;
    const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
    const double w = seconds / tailClickHalfWidthSeconds; // -1..1
    return sinc * (0.42 + 0.5 * std::cos (pi * w) + 0.08 * std::cos (2.0 * pi * w));
}
}

ResponseRenderer::ResponseRenderer (double sampleRate)
    : rate (sampleRate), fft (fftLength), room (fftLength), work (fftLength)
{
}

double ResponseRenderer::designMinimumPhase (const MikedCabinetModel& model, std::vector<std::complex<double>>& direct)
{
    direct.resize (fftLength);
    const int n = fftLength;
    const int half = n / 2;

    // Log magnitude on the bins 0..N/2, mirrored.
    double maxSquared = 0.0;
    for (int k = 0; k <= half; ++k)
    {
        const double m2 = model.magnitudeSquared ((double) k * rate / n);
        work[(size_t) k] = m2;
        maxSquared = std::max (maxSquared, m2);
    }
    const double floorSquared = maxSquared * std::pow (10.0, magnitudeFloorDb / 10.0);
    for (int k = 0; k <= half; ++k)
        work[(size_t) k] = 0.5 * std::log (std::max (work[(size_t) k].real(), floorSquared));
    for (int k = 1; k < half; ++k)
        work[(size_t) (n - k)] = work[(size_t) k];

    // Real cepstrum, folded onto positive quefrencies.
    fft.inverse (work.data());
    for (int i = 0; i < n; ++i)
    {
        const double fold = i == 0 || i == half ? 1.0 : (i < half ? 2.0 : 0.0);
        work[(size_t) i] = fold * work[(size_t) i].real() / n;
    }
    fft.forward (work.data());
    for (int k = 0; k < n; ++k)
        direct[(size_t) k] = std::exp (work[(size_t) k].real()) * unitPhasor (work[(size_t) k].imag());

    // Its impulse response's peak, refined between samples with a parabola.
    work = direct;
    fft.inverse (work.data());
    int peak = 1;
    for (int i = 2; i < taps; ++i)
        if (std::abs (work[(size_t) i].real()) > std::abs (work[(size_t) peak].real()))
            peak = i;
    const double before = work[(size_t) peak - 1].real(), at = work[(size_t) peak].real(), after = work[(size_t) peak + 1].real();
    const double curvature = before - 2.0 * at + after;
    const double offset = curvature != 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return (peak + std::clamp (offset, -0.5, 0.5)) / rate;
}

void ResponseRenderer::writeTail (const MikedCabinetModel& model, double startSeconds)
{
    std::fill (work.begin(), work.end(), std::complex<double> {});

    // Click times and heights from the placement's own sequence; Gaussian heights
    // under a rising, then exponentially falling envelope.
    SplitMix64 noise (model.tailSeed());
    const int clicks = (int) (tailClicksPerSecond * tailLengthSeconds);
    const int halfWidth = (int) std::ceil (tailClickHalfWidthSeconds * rate);
    for (int c = 0; c < clicks; ++c)
    {
        const double t = tailLengthSeconds * noise.unit();
        const double u1 = 1.0 - noise.unit();
        const double u2 = noise.unit();
        const double gaussian = std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
        const double rise = std::min (1.0, t / MikedCabinetModel::tailRiseSeconds);
        const double height = model.tailLevel() * gaussian * std::sin (0.5 * pi * rise)
                            * std::exp (-t / MikedCabinetModel::tailDecaySeconds);

        const double at = (startSeconds + t) * rate;
        const int centre = (int) std::lround (at);
        for (int i = std::max (0, centre - halfWidth); i <= std::min (fftLength - 1, centre + halfWidth); ++i)
            if (const double from = (i - at) / rate; std::abs (from) < tailClickHalfWidthSeconds)
                work[(size_t) i] += height * click (from);
    }
}

void ResponseRenderer::renderAligned (const std::vector<MikedCabinetModel>& models, const std::vector<double*>& outs)
{
    directs.resize (models.size());
    double earliest = 1.0, latest = 0.0;
    for (size_t i = 0; i < models.size(); ++i)
    {
        const double peak = designMinimumPhase (models[i], directs[i]);
        earliest = std::min (earliest, peak);
        latest = std::max (latest, peak);
    }

    const double delaySeconds = models.front().peakSeconds() - 0.5 * (earliest + latest);
    for (size_t i = 0; i < models.size(); ++i)
        render (models[i], directs[i], delaySeconds, outs[i]);
}

void ResponseRenderer::render (const MikedCabinetModel& model, const std::vector<std::complex<double>>& direct,
                               double delaySeconds, double* out)
{
    writeTail (model, delaySeconds + MikedCabinetModel::tailOnsetSeconds);
    fft.forward (work.data());

    // The direct sound delayed, the reflections after it, the tail that loses
    // its top end to the room.
    const int n = fftLength;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double hz = (double) k * rate / n;
        const double radiansPerSecond = 2.0 * pi * hz;
        std::complex<double> sum = unitPhasor (-radiansPerSecond * delaySeconds);
        for (const auto& r : model.reflections())
            sum += r.gain * firstOrderLoss (hz, r.absorptionHz) * unitPhasor (-radiansPerSecond * (delaySeconds + r.delaySeconds));
        sum += firstOrderLoss (hz, MikedCabinetModel::tailAbsorptionHz) * work[(size_t) k];

        room[(size_t) k] = sum;
        if (k > 0 && k < n / 2)
            room[(size_t) (n - k)] = std::conj (sum);
    }

    for (int k = 0; k < n; ++k)
        work[(size_t) k] = times (direct[(size_t) k], room[(size_t) k]);
    fft.inverse (work.data());

    double peak = 0.0;
    for (int i = 0; i < taps; ++i)
        peak = std::max (peak, std::abs (work[(size_t) i].real()));
    const double scale = peakMagnitude / peak;
    for (int i = 0; i < taps; ++i)
        out[i] = work[(size_t) i].real() * scale;
}
