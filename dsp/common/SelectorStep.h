#pragma once

#include <cmath>

// How a normalised value picks one of a selector's positions. Every place that
// turns such a value into a position (processor, chain, cabinet, texts, window,
// preset writer) goes through here, so that they cannot disagree.
//
// A selector of N + 1 positions takes ceilf(N x v). Hosts and files hand a
// position's value k/N over rounded to a few decimals (LV2 scale points carry
// six digits: 2/3 becomes 0.666667), which lies a little above k/N, where the
// ceiling already gives position k + 1; such a value still means position k.
namespace SelectorStep
{
    // How far above k/N a value still counts as position k.
    constexpr double roundingAllowance = 1.0e-5;

    // k when v lies in [k/N, k/N + allowance] for a position k of 0..N; -1 otherwise.
    inline int positionJustBelow (float v, int steps) noexcept
    {
        const double wide = static_cast<double> (v);
        const double k = std::floor (wide * steps);   // a NaN fails the range test
        if (! (k >= 0.0 && k <= steps))
            return -1;
        const double above = wide - k / steps;
        return above >= 0.0 && above <= roundingAllowance ? static_cast<int> (k) : -1;
    }

    // ceilf(N x v + offset) in single precision, except that a value just above
    // position k gives k + offset. Everything else keeps the plain ceiling, bit for bit.
    inline float ceilOf (float v, int steps, float offset = 0.0f) noexcept
    {
        const int k = positionJustBelow (v, steps);
        return k >= 0 ? static_cast<float> (k) + offset
                      : std::ceil (static_cast<float> (steps) * v + offset);
    }

    // One of `bins` equal bins: bin k for k/bins <= v < (k + 1)/bins, the bounds
    // being single-precision values; below the first bound bin 0, at or above the
    // last bound (and a value that is not a number) the last bin. A value just
    // above a bound already lies in the bin that starts there.
    constexpr int binOf (double v, int bins) noexcept
    {
        for (int k = 0; k < bins - 1; ++k)
            if (v < static_cast<float> (k + 1) / static_cast<float> (bins))
                return k;
        return bins - 1;
    }
}
