/*
 * Tests the analog transfer polynomials of the Tarq input, gain and tone/presence/master stages.
 * Helpers evaluate a stage's numerator and denominator at s = j2πf, and they solve the tone
 * network independently by nodal analysis with Gaussian elimination. The tests pin the input
 * band-pass constants and magnitudes, the gain polynomials and resonant peak, and the tone-stack
 * coefficients at reference knobs. They also check that the tone stack agrees with the solved
 * network across knob settings and frequencies, and that it stays finite at every pot end.
 */
#include "dsp/amps/TarqGain.h"
#include "dsp/amps/TarqInput.h"
#include "dsp/amps/TarqTSPresenceMaster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
using Complex = std::complex<double>;

// Horner's rule, working down from the highest index, so poly[i] is the coefficient of s^i. For
// example, {1, 2, 3} at s = 2 gives ((3)·2 + 2)·2 + 1 = 17.
template <std::size_t n>
Complex evaluate (const std::array<double, n>& poly, Complex s)
{
    Complex sum = 0.0;
    // Counts n−1 down to 0 on an unsigned index; testing i-- > 0 avoids wrapping below zero.
    for (std::size_t i = n; i-- > 0;)
        sum = sum * s + poly[i];
    return sum;
}

template <typename Stage>
Complex response (const Stage& stage, double hz)
{
    // The complex frequency response is N(j2πf) / D(j2πf), taken from the stage's own polynomials.
    const auto p = stage.polynomials();
    const Complex s (0.0, 2.0 * std::numbers::pi * hz);
    return evaluate (p.numerator, s) / evaluate (p.denominator, s);
}

// The tolerance is relative to expected, so an expected value of 0 demands exact equality.
void expectRelative (double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR (actual, expected, std::abs (expected) * tolerance) << what;
}

struct ToneKnobs { float low, mid, high, presence, master; };

TarqTSPresenceMaster toneStackWith (const ToneKnobs& k)
{
    TarqTSPresenceMaster stage;
    stage.low = k.low;
    stage.mid = k.mid;
    stage.high = k.high;
    stage.presence = k.presence;
    stage.master = k.master;
    return stage;
}

// Nodal analysis of the tone, presence and master network driven by 1 V at In:
// the output voltage at s. A zero resistance joins its two nodes.
Complex solveToneNetwork (const ToneKnobs& k, Complex s)
{
    // in = 0 and ground = 1 are the two lowest indices; the merge rule and the unknown numbering
    // below depend on this.
    enum Node { in, ground, T, W, B, M, A, Out, X, numNodes }; // X joins Rp and C4
    // farads ≠ 0 makes an element a capacitor; otherwise a nonzero ohms value makes it a resistor,
    // and zero ohms makes it a wire. A pot leg at a knob end can become such a wire.
    struct Element { int p, q; double ohms, farads; };

    // The pot legs as the stage forms them, in single precision.
    auto leg = [] (float value) { return static_cast<double> (value); };
    const Element elements[] {
        { T, W, leg ((1.0f - k.high) * 250000.0f), 0.0 },
        { W, B, leg (k.high * 250000.0f), 0.0 },
        { B, M, leg (k.low * 250000.0f) + 1000.0, 0.0 },
        { M, ground, leg (k.mid * 10000.0f), 0.0 },
        { in, A, 100000.0, 0.0 },
        { in, T, 0.0, 1.5e-10 },
        { A, B, 0.0, 8.2e-8 },
        { A, M, 0.0, 4.7e-8 },
        { W, Out, leg ((1.0f - k.master) * 1000000.0f + 100000.0f), 0.0 },
        { Out, ground, leg (k.master * 1000000.0f), 0.0 },
        { W, X, leg ((1.0f - k.presence) * 1000000.0f), 0.0 },
        { X, Out, 0.0, 4.7e-10 },
    };

    // Union-find over the nodes: each wire merges its two ends into one node. find follows parent
    // links to the root, without path compression.
    std::array<int, numNodes> root {};
    for (int i = 0; i < numNodes; ++i)
        root[(std::size_t) i] = i;
    auto find = [&] (int node) { while (root[(std::size_t) node] != node) node = root[(std::size_t) node]; return node; };
    for (const auto& e : elements)
        if (e.farads == 0.0 && e.ohms == 0.0)
        {
            const int a = find (e.p), b = find (e.q);
            root[(std::size_t) std::max (a, b)] = std::min (a, b); // In and ground stay roots
        }

    // Each remaining root other than In and ground gets one matrix row; merged nodes and the two
    // fixed nodes map to -1.
    std::array<int, numNodes> unknown {};
    std::size_t n = 0;
    for (int i = 0; i < numNodes; ++i)
        unknown[(std::size_t) i] = (i > ground && find (i) == i) ? (int) n++ : -1;

    // An n × (n+1) augmented matrix; column n holds the right-hand side of the nodal equations.
    std::vector<std::vector<Complex>> g (n, std::vector<Complex> (n + 1, 0.0));
    for (const auto& e : elements)
    {
        // Admittance is sC for a capacitor and 1/R for a resistor. A wire gets zero, because its
        // nodes are already merged.
        const Complex y = e.farads != 0.0 ? s * e.farads : Complex (e.ohms == 0.0 ? 0.0 : 1.0 / e.ohms);
        const int p = find (e.p), q = find (e.q);
        // Skips elements whose ends fall in one merged node, and elements with no admittance.
        if (p == q || y == 0.0)
            continue;
        // Stamps each element into the rows of both of its end nodes; In and ground have no rows.
        for (auto [a, b] : { std::pair { p, q }, std::pair { q, p } })
        {
            if (a <= ground)
                continue;
            const auto row = (std::size_t) unknown[(std::size_t) a];
            g[row][row] += y;
            // A far end at In, driven at 1 V, adds y·1 to the right-hand side. A far end at ground
            // adds nothing.
            if (b > ground)
                g[row][(std::size_t) unknown[(std::size_t) b]] -= y;
            else if (b == in)
                g[row][n] += y; // source current
        }
    }

    // Gaussian elimination with partial pivoting.
    for (std::size_t col = 0; col < n; ++col)
    {
        // Partial pivoting: the row with the largest magnitude in this column is swapped up before
        // eliminating below it.
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs (g[r][col]) > std::abs (g[pivot][col]))
                pivot = r;
        std::swap (g[col], g[pivot]);
        for (std::size_t r = col + 1; r < n; ++r)
        {
            const Complex f = g[r][col] / g[col][col];
            for (std::size_t c = col; c <= n; ++c)
                g[r][c] -= f * g[col][c];
        }
    }
    std::vector<Complex> v (n);
    // Back substitution on the upper-triangular system, from the last row up.
    for (std::size_t r = n; r-- > 0;)
    {
        Complex sum = g[r][n];
        for (std::size_t c = r + 1; c < n; ++c)
            sum -= g[r][c] * v[c];
        v[r] = sum / g[r][r];
    }

    // Out can merge into In or ground. For example, master = 0 makes the Out–ground leg 0 Ω, so
    // Out joins ground and the result is 0.
    const int out = find (Out);
    return out == in ? 1.0 : out == ground ? 0.0 : v[(std::size_t) unknown[(std::size_t) out]];
}
} // namespace

TEST (TarqStages, InputNetworkIsTheFixedBandPass)
{
    const TarqInput stage;
    const auto p = stage.polynomials();
    // Zero numerator coefficients at s^0 and s^1 make the response vanish at DC, which is what
    // makes this a band-pass.
    EXPECT_EQ (p.denominator[0], 39000.0);
    EXPECT_EQ (p.numerator[0], 0.0);
    EXPECT_EQ (p.numerator[1], 0.0);
    EXPECT_EQ (p.numerator[4], 0.0);

    // The magnitude is about 3.55 in the midband and somewhat lower at 10 Hz and 20 kHz.
    EXPECT_NEAR (std::abs (response (stage, 1000.0)), 3.5548, 5e-5);
    EXPECT_NEAR (std::abs (response (stage, 10.0)), 3.43, 5e-3);
    EXPECT_NEAR (std::abs (response (stage, 20000.0)), 3.10, 5e-3);

    // Its designs never glide: a second design at another rate applies at once.
    TarqInput filter;
    // Designs at 44.1 kHz and then at 96 kHz must equal a fresh 96 kHz design, so the second
    // design cannot glide from the first.
    filter.setSampleRate (44100.0f);
    filter.computeAnalogCoefficients();
    filter.setSampleRate (96000.0f);
    filter.computeAnalogCoefficients();
    TarqInput fresh;
    fresh.setSampleRate (96000.0f);
    fresh.computeAnalogCoefficients();
    EXPECT_EQ (filter.getCoefficients(), fresh.getCoefficients());
}

TEST (TarqStages, GainNetworkPolynomialsAndPeak)
{
    TarqGain stage;
    const auto p = stage.polynomials();
    // The expected values at the stage's default gain. Numerator and denominator share the s^0 and
    // s^2 coefficients and differ only in s^1.
    const std::array<double, 3> den { 1.0, 0.2600047, 1.222e-6 };
    const std::array<double, 3> num { 1.0, 0.7300047, 1.222e-6 };
    for (std::size_t i = 0; i < 3; ++i)
    {
        expectRelative (p.denominator[i], den[i], 1e-12, "denominator");
        expectRelative (p.numerator[i], num[i], 1e-12, "numerator");
    }

    // Unity at DC and at high frequencies, the peak where the two poles meet.
    struct Case { float gain; double peak; };
    for (const auto c : { Case { 0.0f, 1.92 }, Case { 0.5f, 2.81 }, Case { 1.0f, 47.98 } })
    {
        stage.gain = c.gain;
        const auto q = stage.polynomials();
        // Taking ω0 = 1/√a2 makes 1 − a2·ω0² vanish in both polynomials, so the magnitude there is
        // num[1]/den[1]. With the polynomials above, ω0 ≈ 904.6 rad/s ≈ 144 Hz and the ratio is
        // 0.7300047 / 0.2600047 ≈ 2.81.
        const double peakHz = 1.0 / std::sqrt (q.denominator[2]) / (2.0 * std::numbers::pi);
        EXPECT_NEAR (std::abs (response (stage, peakHz)), c.peak, 0.005) << c.gain;
        // Near DC both polynomials tend to their equal constant terms, so the response tends to 1.
        EXPECT_NEAR (std::abs (response (stage, 1e-5)), 1.0, 1e-6) << c.gain;
        EXPECT_EQ (q.numerator[0], q.denominator[0]);
        EXPECT_EQ (q.numerator[2], q.denominator[2]);
        if (c.gain == 1.0f)
        {
            EXPECT_NEAR (peakHz, 734.0, 1.0);
        }
    }
}

TEST (TarqStages, ToneStackPolynomialsAtReferenceKnobs)
{
    struct Case
    {
        ToneKnobs knobs;
        std::array<double, 5> denominator;
        std::array<double, 5> numerator;
    };
    const Case cases[] {
        { { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
          { 1356000.0, 31568.352, 76.0566768, 0.02656427, 8.42557463e-7 },
          { 0.0, 5507.7, 4.5172104, 0.00138223943, 2.68317455e-7 } },
        // The single-precision pot legs show in the constant term (Ra = 499999.96875).
        { { 0.1f, 0.8f, 0.3f, 0.95f, 0.6f },
          { 1208999.97, 19568.3232, 16.6915401, 0.00264218622, 7.57699105e-8 },
          { 0.0, 1908.21, 1.17287031, 0.000268565195, 2.40118336e-8 } },
    };

    for (const auto& c : cases)
    {
        const auto p = toneStackWith (c.knobs).polynomials();
        for (std::size_t i = 0; i < 5; ++i)
        {
            // A relative tolerance of 6e-9 pins the coefficients almost exactly, including the
            // float rounding of the pot legs.
            expectRelative (p.denominator[i], c.denominator[i], 6e-9, "denominator");
            expectRelative (p.numerator[i], c.numerator[i], 6e-9, "numerator");
        }
        // A zero constant term in the numerator means the tone stack passes nothing at DC.
        EXPECT_EQ (p.numerator[0], 0.0);
    }
}

TEST (TarqStages, ToneStackMatchesItsNetwork)
{
    const ToneKnobs cases[] {
        { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.1f, 0.8f, 0.3f, 0.95f, 0.6f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f, 0.05f },
        { 0.25f, 0.0f, 1.0f, 0.0f, 0.5f }, { 0.0f, 0.5f, 0.75f, 1.0f, 0.3f },
    };

    for (const auto& k : cases)
    {
        const auto stage = toneStackWith (k);
        for (double hz : { 20.0, 150.0, 1000.0, 4000.0, 12000.0 })
        {
            const Complex expected = solveToneNetwork (k, Complex (0.0, 2.0 * std::numbers::pi * hz));
            // Relative error below 1e-9 at each of five frequencies, for six knob sets that
            // include pot ends where legs collapse to wires.
            EXPECT_LT (std::abs (response (stage, hz) - expected), 1e-9 * std::abs (expected))
                << k.low << " " << k.mid << " " << k.high << " " << k.presence << " " << k.master << " at " << hz;
        }
    }
}

TEST (TarqStages, ToneStackStaysFiniteAtEveryPotEnd)
{
    // 3^5 = 243 combinations, covering both ends and the middle of every pot.
    const float values[] { 0.0f, 0.5f, 1.0f };
    for (float low : values)
        for (float mid : values)
            for (float high : values)
                for (float presence : values)
                    for (float master : values)
                    {
                        auto stage = toneStackWith ({ low, mid, high, presence, master });
                        const auto p = stage.polynomials();
                        // Every combination keeps the constant term of the denominator at or above
                        // 1101000, so it stays clear of zero.
                        EXPECT_GE (p.denominator[0], 1101000.0);
                        for (std::size_t i = 0; i < 5; ++i)
                        {
                            EXPECT_TRUE (std::isfinite (p.denominator[i]));
                            EXPECT_TRUE (std::isfinite (p.numerator[i]));
                            // At master 0 the output is shorted to ground, so every numerator
                            // coefficient must be exactly zero.
                            if (master == 0.0f)
                            {
                                EXPECT_EQ (p.numerator[i], 0.0);
                            }
                        }

                        // The discrete design at 44.1 kHz must also stay finite at every pot end.
                        stage.setSampleRate (44100.0f);
                        stage.computeAnalogCoefficients();
                        for (double c : stage.getCoefficients())
                            EXPECT_TRUE (std::isfinite (c));
                    }
}
