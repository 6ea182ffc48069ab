#pragma once

#include <cmath>

// One analogue filter section of a designed magnitude response, evaluated as
// |H(j 2 pi f)|^2 so that a response is a plain product of sections. Peaks and
// shelves are the usual analogue prototypes with A = 10^(dB / 40): a peak
// reaches its gain at its frequency, a low shelf at DC, a high shelf at infinity.
class MagnitudeSection
{
public:
    static constexpr double butterworthQ = 0.7071067811865476;

    static MagnitudeSection lowpass1 (double hz) noexcept { return { Kind::lowpass1, hz, 1.0, 0.0 }; }
    static MagnitudeSection highpass1 (double hz) noexcept { return { Kind::highpass1, hz, 1.0, 0.0 }; }
    static MagnitudeSection lowpass2 (double hz, double q) noexcept { return { Kind::lowpass2, hz, q, 0.0 }; }
    static MagnitudeSection highpass2 (double hz, double q) noexcept { return { Kind::highpass2, hz, q, 0.0 }; }
    static MagnitudeSection peak (double hz, double q, double gainDb) noexcept { return { Kind::peak, hz, q, gainDb }; }
    static MagnitudeSection lowShelf (double hz, double gainDb) noexcept { return { Kind::lowShelf, hz, butterworthQ, gainDb }; }
    static MagnitudeSection highShelf (double hz, double gainDb) noexcept { return { Kind::highShelf, hz, butterworthQ, gainDb }; }

    double magnitudeSquared (double f) const noexcept
    {
        const double x = f / hz;
        const double x2 = x * x;

        switch (kind)
        {
            case Kind::lowpass1:  return 1.0 / (1.0 + x2);
            case Kind::highpass1: return x2 / (1.0 + x2);
            case Kind::lowpass2:  return 1.0 / secondOrder (x2, x / q);
            case Kind::highpass2: return x2 * x2 / secondOrder (x2, x / q);
            case Kind::peak:      return secondOrder (x2, x * a / q) / secondOrder (x2, x / (a * q));
            case Kind::lowShelf:
            case Kind::highShelf:
            {
                const double damping = x * std::sqrt (a) / q;
                const double dcSide = (a - x2) * (a - x2) + damping * damping;
                const double topSide = (1.0 - a * x2) * (1.0 - a * x2) + damping * damping;
                return kind == Kind::lowShelf ? a * a * dcSide / topSide : a * a * topSide / dcSide;
            }
        }
        return 1.0;
    }

private:
    enum class Kind { lowpass1, highpass1, lowpass2, highpass2, peak, lowShelf, highShelf };

    MagnitudeSection (Kind k, double frequency, double quality, double gainDb) noexcept
        : kind (k), hz (frequency), q (quality), a (std::pow (10.0, gainDb / 40.0)) {}

    // |1 - x^2 + j d|^2, a normalised second-order denominator.
    static double secondOrder (double x2, double d) noexcept { return (1.0 - x2) * (1.0 - x2) + d * d; }

    Kind kind;
    double hz, q, a;
};
