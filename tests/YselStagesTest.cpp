/*
 * Checks the analog transfer-function polynomials each Ysel stage builds against reference
 * coefficients, using StageCapture. StageCapture exposes den and num indexed by power of s (index
 * 0 is the constant term), plus the digital coefficients through getA and getB. Each test sets
 * knobs on a fresh capture, calls computeAnalogCoefficients, and compares the result with
 * expectPolynomial. The clean gain/tone stage is also checked term by term against closed forms
 * written from its resistances. This holds at every knob end and confirms it blocks DC.
 */
#include "dsp/amps/YselCleanGainTS.h"
#include "dsp/amps/YselLeadGain.h"
#include "dsp/amps/YselLeadTS.h"
#include "dsp/amps/YselMasterPresence.h"
#include "tests/StageCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Shared by every reference comparison below. Exact-zero checks pass 0.0 instead.
constexpr double referenceTolerance = 1e-9;

TEST (YselLeadGain, ReferencePolynomials)
{
    StageCapture<YselLeadGain> stage;
    stage.computeAnalogCoefficients();
    // Default knobs (gain 0.5). The denominator is kept so later settings can be checked against
    // it unchanged.
    const StageCapture<YselLeadGain>::Polynomial den { 1177000.0, 23321.024, 21.4886577, 0.00208487535 };
    expectPolynomial (stage.den, den, referenceTolerance, "den 0.5");
    expectPolynomial (stage.num, { 0.0, 5351.25, 5.3432685, 0.00078808425 }, referenceTolerance, "num 0.5");

    // The pot's total stays, so only the numerator follows the knob.
    stage.setGain (0.25f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, den, referenceTolerance, "den 0.25");
    // Gain 0.25 gives exactly half of every 0.5 numerator term, so the numerator is linear in
    // gain.
    expectPolynomial (stage.num, { 0.0, 5351.25 / 2, 5.3432685 / 2, 0.00078808425 / 2 }, referenceTolerance,
                      "num 0.25");

    stage.setGain (0.0f);
    stage.computeAnalogCoefficients();
    // Zero tolerance: gain 0 must give an exactly zero numerator, not merely a small one.
    expectPolynomial (stage.num, { 0.0, 0.0, 0.0, 0.0 }, 0.0, "num 0");

    stage.setGain (1.0f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, den, referenceTolerance, "den 1");
    // Gain 1 doubles the 0.5 numerator, for example 5351.25 * 2 = 10702.5.
    expectPolynomial (stage.num, { 0.0, 10702.5, 10.686537, 0.0015761685 }, referenceTolerance, "num 1");
}

TEST (YselLeadTS, ReferencePolynomials)
{
    StageCapture<YselLeadTS> stage;
    stage.computeAnalogCoefficients();
    // den[0] is 1 here, and num[0] is 0, so the stage has no gain at DC.
    expectPolynomial (stage.den, { 1.0, 0.005466, 4.6349775e-6, 5.0178675e-10 }, referenceTolerance, "den 0.5");
    expectPolynomial (stage.num, { 0.0, 0.0033875, 1.7961375e-6, 3.3223425e-10 }, referenceTolerance, "num 0.5");

    // Three different values move low, mid and high apart so that each knob's term is exercised.
    stage.setLow (0.25f);
    stage.setMid (0.75f);
    stage.setHigh (0.125f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, { 1.0, 0.0033488125, 1.2591415625e-6, 1.0815878125e-10 }, referenceTolerance,
                      "den second");
    expectPolynomial (stage.num, { 0.0, 0.0012234375, 4.995515625e-7, 4.91958125e-11 }, referenceTolerance,
                      "num second");
}

// All three tone knobs sit together at 0, then at 1.
TEST (YselLeadTS, KnobEndsGiveFiniteDesigns)
{
    for (float end : { 0.0f, 1.0f })
    {
        StageCapture<YselLeadTS> stage;
        stage.setLow (end);
        stage.setMid (end);
        stage.setHigh (end);
        stage.computeAnalogCoefficients();
        // A third-order stage has four coefficients on each side.
        for (int k = 0; k <= 3; ++k)
        {
            EXPECT_TRUE (std::isfinite (stage.getA (k)));
            EXPECT_TRUE (std::isfinite (stage.getB (k)));
        }
        // A positive top term shows the order has not dropped at this knob end.
        EXPECT_GT (stage.den[3], 0.0);
    }
}

TEST (YselMasterPresence, ReferencePolynomials)
{
    StageCapture<YselMasterPresence> stage;
    stage.computeAnalogCoefficients();
    // A second-order stage: three coefficients, with no constant term in the numerator.
    expectPolynomial (stage.den, { 275000.0, 3864.375, 0.958359375 }, referenceTolerance, "den 0.5");
    expectPolynomial (stage.num, { 0.0, 881.25, 0.165234375 }, referenceTolerance, "num 0.5");

    stage.setPresence (0.25f);
    stage.setMaster (0.75f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.den, { 337500.0, 4026.09375, 1.152509765625 }, referenceTolerance, "den second");
    expectPolynomial (stage.num, { 0.0, 1321.875, 0.185888671875 }, referenceTolerance, "num second");

    // Master 0 grounds the wiper: silence.
    stage.setMaster (0.0f);
    stage.computeAnalogCoefficients();
    expectPolynomial (stage.num, { 0.0, 0.0, 0.0 }, 0.0, "num master 0");
    // The denominator stays nonzero at DC, so the silent design remains defined.
    EXPECT_GT (stage.den[0], 0.0);
}

using CleanPolynomial = StageCapture<YselCleanGainTS>::Polynomial;

// One knob setting paired with its expected sixth-order denominator and numerator, seven
// coefficients each.
struct CleanCase
{
    float gain, low, mid, high;
    CleanPolynomial den, num;
};

TEST (YselCleanGainTS, ReferencePolynomials)
{
    // Defaults first, then a setting with gain, low and high moved apart. num[6] is zero in both.
    const std::vector<CleanCase> cases {
        { 0.5f, 0.5f, 0.5f, 0.5f,
          { 1168750.0, 43576.8828125, 356.568063379, 0.337280675525, 4.79436465454e-5, 1.89035050964e-9,
            7.63778686523e-15 },
          { 0.0, 2586.71875, 29.2090605469, 0.0193279970703, 5.4154375e-6, 2.6162109375e-10, 0.0 } },
        { 0.25f, 0.75f, 0.5f, 0.125f,
          { 1149218.75, 50258.7043457, 485.767760199, 0.93442985447, 0.0001201657275964, 4.15200236043e-9,
            1.06025978923e-14 },
          { 0.0, 3142.72460938, 34.9012198486, 0.0241372464294, 4.89327085876e-6, 2.70119476318e-10, 0.0 } },
    };
    for (const auto& c : cases)
    {
        StageCapture<YselCleanGainTS> stage;
        stage.setGain (c.gain);
        stage.setLow (c.low);
        stage.setMid (c.mid);
        stage.setHigh (c.high);
        stage.computeAnalogCoefficients();
        expectPolynomial (stage.den, c.den, referenceTolerance, "den");
        expectPolynomial (stage.num, c.num, referenceTolerance, "num");
    }
}

// The first-order and sixth-order terms written out from the network, against
// the expansion, over settings that include every knob end.
TEST (YselCleanGainTS, StructuralTermsHoldAtKnobEnds)
{
    // Each knob appears at 0 and at 1 somewhere among these six settings.
    const std::vector<std::array<float, 4>> settings {
        { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.0f, 0.3f, 0.6f, 0.9f }, { 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.2f, 1.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& [gain, low, mid, high] : settings)
    {
        StageCapture<YselCleanGainTS> stage;
        stage.setGain (gain);
        stage.setLow (low);
        stage.setMid (mid);
        stage.setHigh (high);
        stage.computeAnalogCoefficients();

        // Pot sections are formed in float and only then widened, as the knob values are floats.
        // For example, high 0.9 gives t1 = 225000 and t2 = 25000.
        const auto t1 = static_cast<double> (high * 250000.0f);
        const auto t2 = static_cast<double> ((1.0f - high) * 250000.0f);
        // The low pot follows a cubic law: low 0.5 gives 0.125 * 250000 = 31250.
        const auto lb = static_cast<double> (low * low * low * 250000.0f);
        const auto m1 = static_cast<double> (mid * 25000.0f);
        // g1 + g2 is 1e6 at any gain, up to float rounding.
        const auto g1 = static_cast<double> (gain * 1.0e6f);
        const auto g2 = static_cast<double> ((1.0f - gain) * 1.0e6f);
        // den[0] is the plain sum of the series resistances. Because g1 + g2 is about 1e6, it is
        // never below 1e6, which the check below allows with 1e-7 slack.
        const double sum = t1 + lb + m1 + g1 + g2;
        const double den1 = 0.03205 * sum + 1.25e-9 * t2 * sum + 1e-7 * t1 * lb + 1.47e-7 * t1 * m1
                            + 1.5e-9 * t1 * g1 + 1.37e-9 * t1 * g2 + 4.7e-8 * lb * m1 + 1.015e-7 * lb * g1
                            + 1.0137e-7 * lb * g2 + 1.485e-7 * m1 * g1 + 1.4837e-7 * m1 * g2 + 3.7e-10 * g1 * g2;
        // Every term carries g1, so num[1] is zero at gain 0.
        const double num1 = g1 * (1.25e-9 * t1 + 1.0125e-7 * lb + 1.4825e-7 * m1);
        // Both terms carry t2, lb, g1 and g2, so den6 vanishes at high 1, low 0, or gain 0 or 1.
        const double den6 = 5.2875e-41 * t2 * lb * g1 * g2 * (t1 + m1) + 3.525e-46 * t1 * t2 * lb * m1 * g1 * g2;

        // The tolerance scales with the expected value, so an expected zero demands an exact zero.
        EXPECT_NEAR (stage.den[0], sum, sum * 1e-12);
        EXPECT_GE (stage.den[0], 1.0e6 * (1.0 - 1e-7));
        EXPECT_NEAR (stage.den[1], den1, den1 * 1e-12);
        EXPECT_NEAR (stage.num[1], num1, num1 * 1e-12);
        EXPECT_NEAR (stage.den[6], den6, den6 * 1e-12);
        EXPECT_EQ (stage.num[0], 0.0);
        EXPECT_EQ (stage.num[6], 0.0);
        // At gain 0 the whole numerator must be exactly zero, not just its first term.
        if (gain == 0.0f)
        {
            for (double c : stage.num)
                EXPECT_EQ (c, 0.0);
        }
        // The digital coefficients stay finite even where the top analog term is zero.
        for (int k = 0; k <= 6; ++k)
        {
            EXPECT_TRUE (std::isfinite (stage.getA (k)));
            EXPECT_TRUE (std::isfinite (stage.getB (k)));
        }
        // Blocks DC, and the top of the band while the order is full.
        EXPECT_NEAR (gainAtZ (stage, 1.0), 0.0, 1e-6);
        // The Nyquist check applies only while den[6] is positive, that is, while the stage keeps
        // its full sixth order.
        if (stage.den[6] > 0.0)
        {
            EXPECT_NEAR (gainAtZ (stage, -1.0), 0.0, 1e-6);
        }
    }
}
}
