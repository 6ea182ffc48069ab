#pragma once

#include <vector>

// A paper cone stops moving as one piston above a kilohertz or so: bending
// waves ring in it as a series of narrow modes, each radiating in or out of
// phase with the piston. The pressure is the piston's plus every mode's
// resonance, 1 + sum of g × B(f), with B a unit band-pass at the mode; a mode
// in phase (g > 0) is a peak of 1 + g at its frequency, one out of phase a dip
// of 1 + g, and neighbouring modes cancel between them as well.
class ConeBreakUp
{
public:
    struct Mode
    {
        double hz, q, gain;
    };

    void add (const Mode& m) { modes.push_back (m); }

    double magnitudeSquared (double hz) const noexcept
    {
        // g j d / (r + j d) = g (d^2 + j d r) / (r^2 + d^2), written out so that no
        // library's complex division (which differ between compilers) is involved.
        double re = 1.0, im = 0.0;
        for (const auto& m : modes)
        {
            const double x = hz / m.hz;
            const double r = 1.0 - x * x, d = x / m.q;
            const double scale = m.gain / (r * r + d * d);
            re += scale * d * d;
            im += scale * d * r;
        }
        return re * re + im * im;
    }

private:
    std::vector<Mode> modes;
};
