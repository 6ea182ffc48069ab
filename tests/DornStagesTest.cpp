/*
 * Checks the analog transfer polynomials of three amp stages (gain, presence and a tone stack)
 * against reference coefficients and closed forms written from the circuit. It also checks the
 * derived digital filters at z = 1 and z = -1, and in one case by running a constant input through
 * the filter. StageCapture exposes den and num, indexed by ascending power of s, once
 * computeAnalogCoefficients has run. expectPolynomial compares them term by term, and gainAtZ
 * evaluates the digital filter at a point on the unit circle.
 */
#include "dsp/amps/DornGain.h"
#include "dsp/amps/DornPresence.h"
#include "dsp/amps/DornTS.h"
#include "tests/StageCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double referenceTolerance = 1e-9;

TEST (DornGain, ReferencePolynomials)
{
    // The labels mark this first pass as gain 0.5, the state a fresh stage computes from.
    StageCapture<DornGain> stage;
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, { 161560.0, 5243.312, 2.348544 }, referenceTolerance, "den 0.5");
    expectPolynomial (stage.num, { 0.0, 3554.32, 37.752 }, referenceTolerance, "num 0.5");

    stage.setGain (0.25f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, { 161560.0, 5227.142, 1.831104 }, referenceTolerance, "den 0.25");
    expectPolynomial (stage.num, { 0.0, 3554.32, 19.1785 }, referenceTolerance, "num 0.25");

    // Gain 0: no rising shelf, the stage falls off above the input high-pass.
    stage.reset();
    stage.setGain (0.0f);
    stage.computeAnalogCoefficients();
    EXPECT_EQ (stage.num[2], 0.0);
    EXPECT_NEAR (gainAtZ (stage, -1.0), 0.0, 1e-12);

    // Both factors of the closed form hold at the far end too.
    stage.setGain (1.0f);
    stage.computeAnalogCoefficients();
    // den = (1 + 32 ms s) (loop + 2.2 uF (560 + G1) (1000 + G2) s) with G1 = 10 k, G2 = 0.
    const double loop = 161560.0;
    // At gain 1, shelf = 2.2e-6 * 10560 * 1000 = 23.232. That makes den = {161560, 5169.92 +
    // 23.232 = 5193.152, 0.743424} and num = {0, 3554.32, 73.084}. The num[1] value matches the
    // one at 0.5 and 0.25, so the gain setting leaves that term alone.
    const double shelf = 2.2e-6 * 10560.0 * 1000.0;
    expectPolynomial (stage.den, { loop, 0.032 * loop + shelf, 0.032 * shelf }, referenceTolerance, "den 1");
    expectPolynomial (stage.num, { 0.0, 0.022 * loop, 4.84e-8 * 10000.0 * 151000.0 }, referenceTolerance, "num 1");
}

TEST (DornPresence, ReferencePolynomials)
{
    StageCapture<DornPresence> stage;
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, { 5000.0, 0.136125 }, referenceTolerance, "den 0.5");
    expectPolynomial (stage.num, { 105000.0, 5.086125 }, referenceTolerance, "num 0.5");

    // The knob reaches 90 % of the pot, once per design, however often it runs.
    stage.setPresence (1.0f);
    // Repeating the computation must not compound the pot scaling, and the stored knob value must
    // still read back as 1.
    for (int i = 0; i < 3; ++i)
        stage.computeAnalogCoefficients();
    EXPECT_NEAR (stage.num[1], 9.9495, 9.9495 * 1e-6);
    EXPECT_FLOAT_EQ (stage.getPresence(), 1.0f);

    // Presence 0 shorts the capacitor's leg: a flat gain of 1 + 100 k / 5 k.
    stage.reset();
    stage.setPresence (0.0f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, { 5000.0, 0.0 }, 0.0, "den 0");
    expectPolynomial (stage.num, { 105000.0, 0.0 }, 0.0, "num 0");
    // The order drops: pole and zero meet at z = -1 and cancel.
    EXPECT_NEAR (stage.getB (0), 21.0, 1e-12);
    EXPECT_NEAR (stage.getB (1), 21.0 * stage.getA (1), 1e-12);
    EXPECT_NEAR (gainAtZ (stage, 1.0), 21.0, 1e-12);
}

using TonePolynomial = StageCapture<DornTS>::Polynomial;

// Knob settings with the expected sixth-order denominator and numerator; the numerator's s^6 term
// is zero.
struct ToneCase
{
    float low, mid, high;
    TonePolynomial den, num;
};

TEST (DornTS, ReferencePolynomials)
{
    const std::vector<ToneCase> cases {
        { 0.5f, 0.5f, 0.5f,
          { 65000.0, 10531.1052, 25.1512260496, 0.0077886851552, 8.5983928217e-7, 3.28827703157e-11,
            6.76382228705e-17 },
          { -1000000.0, -18545.08, -25.8876579792, -0.01238528813947, -1.4588125713e-6, -2.52381428621e-11,
            0.0 } },
        { 0.25f, 0.75f, 0.125f,
          { 59125.0, 12652.8211622, 19.88094695924, 0.00772713691454, 1.131137113565e-6, 5.64021042714e-11,
            3.15783212784e-17 },
          { -1000000.0, -15085.645, -22.0719962881, -0.0101871144418, -1.20423818135e-6, -7.1082321392e-12,
            0.0 } },
    };
    for (const auto& c : cases)
    {
        StageCapture<DornTS> stage;
        stage.setLow (c.low);
        stage.setMid (c.mid);
        stage.setHigh (c.high);
        stage.computeAnalogCoefficients();
        expectPolynomial (stage.den, c.den, referenceTolerance, "den");
        expectPolynomial (stage.num, c.num, referenceTolerance, "num");
    }
}

TEST (DornTS, InvertsWithTheFeedbackOverInputResistance)
{
    StageCapture<DornTS> stage;
    stage.computeAnalogCoefficients();
    // The z = 1 sum cancels terms of about K^6 / A0, so allow for rounding.
    EXPECT_NEAR (gainAtZ (stage, 1.0), -1.0e6 / 65000.0, 1e-6);
    EXPECT_NEAR (gainAtZ (stage, 1.0), -15.38, 0.005);
    EXPECT_NEAR (gainAtZ (stage, -1.0), 0.0, 1e-6);

    // A constant input settles to the inverted DC gain.
    stage.setSampleRate (8000.0f);
    stage.reset();
    stage.computeAnalogCoefficients();
    double y = 0.0;
    for (int i = 0; i < 8000 * 30; ++i)
    {
        y = 1.0;
        stage.process (&y);
    }
    EXPECT_NEAR (y, -1.0e6 / 65000.0, 1e-6);
}

// The terms written out from the circuit, against the expansion, over settings
// that include every knob end.
TEST (DornTS, StructuralTermsHoldAtKnobEnds)
{
    const std::vector<std::array<float, 3>> settings {
        { 0.5f, 0.5f, 0.5f }, { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 1.0f }, { 0.3f, 0.7f, 1.0f }, { 1.0f, 1.0f, 0.0f },
    };
    // Every knob end appears in at least one setting, so each leg resistance is driven to both its
    // extremes.
    for (const auto& [low, mid, high] : settings)
    {
        StageCapture<DornTS> stage;
        stage.setLow (low);
        stage.setMid (mid);
        stage.setHigh (high);
        stage.computeAnalogCoefficients();

        // Each leg resistance is worked out in float and only then widened. For example, low 1,
        // mid 0, high 0 gives l1 = 0, l2 = 94000, l4 = 200, l3 = 0 and l5 = 47000, so den[0] =
        // 18000 and the DC gain is -1e6 / 18000, about -55.56. The default 0.5 setting gives 18000
        // + 23500 + 23500 = 65000.
        const auto l1 = static_cast<double> ((1.0f - low) * 47000.0f);
        const auto l2 = static_cast<double> (((1.0f - mid) * 46800.0f + 200.0f) + low * 47000.0f);
        const auto l4 = static_cast<double> (mid * 46800.0f + 200.0f);
        const auto l3 = static_cast<double> (high * 47000.0f);
        const auto l5 = static_cast<double> ((1.0f - high) * 47000.0f);
        const double den1 = 3962.07918 + 0.22029551 * l1 + 0.004806 * l2 + 0.00407551 * l3 + 0.0040446 * l4
                            + 8.46e-5 * l5 + 2.67e-7 * l2 * (l1 + l3) + 2.3e-7 * l1 * l3 + 2.247e-7 * l4 * (l1 + l3)
                            + 4.7e-9 * l5 * (l1 + l3);
        const double num1 = -(100.11 + 0.0147 * l1 + 0.267 * l2 + 0.0047 * (l3 + l5) + 0.2247 * l4);
        const double den6 = 4.1113908e-39 * l1 * l2 * l3 * l4 * (3300.0 + l5);
        const double num5 = -4.1113908e-29 * l1 * l2 * l3 * l4;

        EXPECT_NEAR (stage.den[0], 18000.0 + l1 + l3, 1e-9);
        // l1 and l3 are never negative for knobs in 0 to 1, so 18000 is the floor of den[0].
        EXPECT_GE (stage.den[0], 18000.0);
        EXPECT_EQ (stage.num[0], -1.0e6);
        EXPECT_NEAR (stage.den[1], den1, den1 * 1e-12);
        // num1 and num5 are negative, so their relative tolerances are taken from their negations.
        EXPECT_NEAR (stage.num[1], num1, -num1 * 1e-12);
        EXPECT_NEAR (stage.den[6], den6, den6 * 1e-12);
        EXPECT_NEAR (stage.num[5], num5, -num5 * 1e-12);
        EXPECT_EQ (stage.num[6], 0.0);
        EXPECT_NEAR (gainAtZ (stage, 1.0), -1.0e6 / (18000.0 + l1 + l3), 1e-6);
    }
}
}
