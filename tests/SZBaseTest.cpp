/*
 * Tests the SZBase filter forms through TestStage, which stands in for a circuit model and hands
 * the base analog polynomials chosen by the test. Designs are compared with the analog prototype
 * via the bilinear transform, and the sample paths are checked against the settled DC and Nyquist
 * gains. Redesigns are checked to glide linearly over a rate-dependent length, except in the
 * static 4s form, which jumps. The checks also cover flushing of tiny outputs in the direct forms
 * and the rejection of non-finite designs. FormList runs each templated check once per form.
 */
#include "dsp/filters/SZBaseForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
// A stage whose polynomials are set by the test.
template <typename Form>
class TestStage : public Form
{
public:
    static constexpr int n = Form::order;

    // Runs the base's update sequence with the stored polynomials; both are read as ascending
    // powers of s, as analogResponse evaluates them.
    void computeAnalogCoefficients() override
    {
        this->beginCoefficientUpdate();
        this->setAnalogCoefficients (denominator.data(), numerator.data());
    }

    // Both vectors must hold order + 1 entries, since only raw pointers reach
    // setAnalogCoefficients and it is given no size.
    void design (const std::vector<double>& den, const std::vector<double>& num)
    {
        denominator = den;
        numerator = num;
        computeAnalogCoefficients();
    }

    std::vector<double> denominator;
    std::vector<double> numerator;
};

using Stage1x = TestStage<SZBase1x>;
using Stage2x = TestStage<SZBase2x>;
using Stage3x = TestStage<SZBase3x>;
using Stage4x = TestStage<SZBase4x>;
using Stage4s = TestStage<SZBase4s>;
using Stage6 = TestStage<SZBase6yTII>;

// Products of (1 + s·tau): stable, positive polynomials with poles well inside
// the audio band, so that step responses settle quickly.
std::vector<double> polynomialFromTimeConstants (const std::vector<double>& taus, double scale)
{
    // Each factor (1 + s·tau) adds the old polynomial to a copy shifted up one power and scaled by
    // tau, e.g. scale 1 with taus {2e-4, 1e-4} gives {1, 2e-4} and then {1, 3e-4, 2e-8}.
    std::vector<double> poly { scale };
    for (double tau : taus)
    {
        // One entry longer, for the new highest power of s.
        std::vector<double> next (poly.size() + 1, 0.0);
        for (size_t i = 0; i < poly.size(); ++i)
        {
            next[i] += poly[i];
            next[i + 1] += poly[i] * tau;
        }
        poly = next;
    }
    return poly;
}

struct Design
{
    // Coefficients in ascending powers of s, for a stage of order den.size() − 1.
    std::vector<double> den, num;
};

// Order-n test designs: a denominator with real poles and a numerator with mixed
// signs, including a zero at DC for some.
Design designOfOrder (int n, double variant)
{
    // Six time constants cover the sixth-order form; n above 6 would run past the end of allTaus.
    const std::vector<double> allTaus { 2.1e-4, 9.0e-5, 4.3e-4, 1.7e-4, 6.1e-5, 3.3e-4 };
    const std::vector<double> taus (allTaus.begin(), allTaus.begin() + n);
    Design d { polynomialFromTimeConstants (taus, 1.0 + variant), {} };
    // Even powers take 0.3 + variant and odd powers −1.7, each times 1 + 0.1·i; for n = 1 and
    // variant 0 this gives num {0.3, −3.927e-4} over den {1, 2.1e-4}.
    for (int i = 0; i <= n; ++i)
        d.num.push_back (d.den[static_cast<size_t> (i)] * (i % 2 == 0 ? 0.3 + variant : -1.7) * (1.0 + 0.1 * i));
    return d;
}

// Gives the stage a first design, then a second, and runs it `samples` into
// the glide between them.
template <typename Stage>
void startGlide (Stage& stage, int samples)
{
    const Design first = designOfOrder (Stage::n, 0.0);
    const Design second = designOfOrder (Stage::n, 0.9);
    // On a fresh stage the first design takes effect at once, so the second is the one that starts
    // the glide; with samples = 0 the glide has not yet stepped.
    stage.design (first.den, first.num);
    stage.design (second.den, second.num);
    double x = 0.1;
    for (int i = 0; i < samples; ++i)
        stage.process (&x);
}

template <typename Stage>
std::complex<double> digitalResponse (const Stage& stage, double frequencyHz, double rate)
{
    // z^-1 = e^(−j·2πf/fs); the sums evaluate the stage's b and a coefficients as polynomials in
    // z^-1, so at f = 0 they reduce to plain coefficient sums.
    const std::complex<double> zInverse = std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / rate);
    std::complex<double> num = 0.0, den = 0.0, power = 1.0;
    for (int k = 0; k <= Stage::n; ++k)
    {
        num += stage.getB (k) * power;
        den += stage.getA (k) * power;
        power *= zInverse;
    }
    return num / den;
}

std::complex<double> analogResponse (const Design& d, double omega)
{
    // H(jω), with den and num read in ascending powers of s.
    const std::complex<double> s (0.0, omega);
    std::complex<double> num = 0.0, den = 0.0, power = 1.0;
    for (size_t i = 0; i < d.den.size(); ++i)
    {
        num += d.num[i] * power;
        den += d.den[i] * power;
        power *= s;
    }
    return num / den;
}

template <typename Stage>
void checkDesignMatchesAnalog (float rate)
{
    // The checks run inside a fold over the forms, so the trace names which order and rate failed.
    SCOPED_TRACE (testing::Message() << "order " << Stage::n << " at " << rate << " Hz");
    const Design d = designOfOrder (Stage::n, 0.2);
    Stage stage;
    stage.setSampleRate (rate);
    stage.design (d.den, d.num);
    const double fs = static_cast<double> (rate);
    // At high rates the sixth-order poles crowd z = 1, where the direct
    // coefficients are ill-conditioned in double precision.
    const double tolerance = (Stage::n == 6 && fs > 100000.0) ? 1e-5 : 1e-9;

    // Without prewarping the digital response at f equals the analog one at
    // 2·fs·tan(π·f/fs); DC and Nyquist are the limits s = 0 and s = ∞.
    for (double f : { 0.0, 50.0, 1000.0, 5000.0, 0.3 * fs })
    {
        // f = 0 maps to s = 0, and f = 0.3·fs maps to 2·fs·tan(0.3π), about 2.75·fs.
        const auto expected = analogResponse (d, 2.0 * fs * std::tan (std::numbers::pi * f / fs));
        const auto actual = digitalResponse (stage, f, fs);
        EXPECT_NEAR (std::abs (actual - expected), 0.0, tolerance * std::abs (expected) + 1e-12) << f << " Hz";
    }
    // At Nyquist z^-1 = −1, where the bilinear s goes to infinity, so the response must be the
    // real ratio of the highest-power coefficients.
    const auto nyquist = digitalResponse (stage, fs / 2.0, fs);
    const double highLimit = d.num.back() / d.den.back();
    EXPECT_NEAR (nyquist.real(), highLimit, 1e-9 * std::abs (highLimit));
    EXPECT_NEAR (nyquist.imag(), 0.0, 1e-9);
}

// Drives a constant and then an alternating input through the sample path and
// returns the settled outputs, to compare with the gains at DC and Nyquist.
template <typename Stage>
std::pair<double, double> settledDcAndNyquist (Stage& stage, bool stereo)
{
    double dc = 0.0, nyquist = 0.0;
    for (int i = 0; i < 8000; ++i)
    {
        // The right input is −2 times the left, so a linear filter running the same coefficients
        // on each channel must keep that ratio on every sample.
        double left = 1.0, right = -2.0;
        if (stereo)
        {
            stage.processStereo (&left, &right);
            EXPECT_DOUBLE_EQ (right, -2.0 * left);
        }
        else
            stage.process (&left);
        // After 8000 samples of constant input, far longer than the largest time constant of
        // 4.3e-4 s at 48 kHz, the output has settled on the DC gain.
        dc = left;
    }
    for (int i = 0; i < 8000; ++i)
    {
        double left = (i % 2 == 0) ? 1.0 : -1.0, right = -left;
        if (stereo)
            stage.processStereo (&left, &right);
        else
            stage.process (&left);
        // The output at Nyquist alternates with the input, so its sign is undone to read the gain
        // itself.
        nyquist = (i % 2 == 0) ? left : -left;
    }
    return { dc, nyquist };
}

template <typename Stage>
void checkSamplePath (bool stereo)
{
    SCOPED_TRACE (testing::Message() << "order " << Stage::n << (stereo ? " stereo" : " mono"));
    const Design d = designOfOrder (Stage::n, 0.0);
    Stage stage;
    stage.setSampleRate (48000.0f);
    stage.design (d.den, d.num);
    const auto [dc, nyquist] = settledDcAndNyquist (stage, stereo);
    // The settled gains are num[0]/den[0] at s = 0 and the leading-coefficient ratio at s = ∞.
    EXPECT_NEAR (dc, d.num.front() / d.den.front(), 1e-9);
    EXPECT_NEAR (nyquist, d.num.back() / d.den.back(), 1e-9);
}

template <typename... Stages>
struct FormList
{
    // Expands a fold that calls the check's templated call operator once per listed stage type, in
    // order; the template keyword is needed because the operator is a member template of a
    // dependent type.
    static void forEach (auto&& check) { (check.template operator()<Stages>(), ...); }
};
using AllForms = FormList<Stage1x, Stage2x, Stage3x, Stage4x, Stage4s, Stage6>;
using GlidingForms = FormList<Stage1x, Stage2x, Stage3x, Stage4x, Stage6>;
using DirectForms = FormList<Stage1x, Stage2x, Stage3x, Stage4x, Stage4s>;
} // namespace

TEST (SZBaseDesign, FirstOrderIdentity)
{
    for (float rate : { 44100.0f, 96000.0f })
    {
        const double fs = static_cast<double> (rate);
        // A 720 Hz corner gives tau ≈ 2.21e-4 s; at 44100 Hz, 2·fs·tau ≈ 19.5, so a0 ≈ 20.5.
        const double tau = 1.0 / (2.0 * std::numbers::pi * 720.0);
        const double den[] { 1.0, tau };
        const double num[] { 1.0, 0.0 };
        // With s = 2·fs·(1 − z^-1)/(1 + z^-1), multiplying 1 + s·tau through by (1 + z^-1) gives 1
        // + 2·fs·tau for z^0 and 1 − 2·fs·tau for z^-1.
        const double a0 = 1.0 + 2.0 * fs * tau;
        EXPECT_NEAR (bilinearCoefficient (den, 1, 0, fs), a0, 1e-12 * a0);

        Stage1x stage;
        stage.setSampleRate (rate);
        stage.design ({ den[0], den[1] }, { num[0], num[1] });
        // The stage divides by a0, so a1 ≈ −18.5 / 20.5 ≈ −0.90 at 44100 Hz.
        EXPECT_NEAR (stage.getA (1), (1.0 - 2.0 * fs * tau) / a0, 1e-15);
        EXPECT_NEAR (stage.getB (0), 1.0 / a0, 1e-15);
        EXPECT_NEAR (stage.getB (1), 1.0 / a0, 1e-15);
        // H(z = 1) is the DC gain, which must equal the prototype's num[0]/den[0] = 1.
        EXPECT_NEAR ((stage.getB (0) + stage.getB (1)) / (1.0 + stage.getA (1)), 1.0, 1e-14);
    }
}

TEST (SZBaseDesign, FactorialAndBinomialSums)
{
    EXPECT_EQ (factorial (0), 1.0);
    EXPECT_EQ (factorial (1), 1.0);
    EXPECT_EQ (factorial (6), 720.0);
    EXPECT_EQ (factorial (12), 479001600.0);

    // (1 + z^-1)^6 from the constant polynomial 1, (1 − z^-1)^6 · K^6 from s^6.
    const double constant[7] { 1, 0, 0, 0, 0, 0, 0 };
    const double sixth[7] { 0, 0, 0, 0, 0, 0, 1 };
    const double binomial[7] { 1, 6, 15, 20, 15, 6, 1 };
    // K = 2·fs = 2000, so K^6 = 6.4e19 sets the scale for the tolerance.
    const double k6 = std::pow (2.0 * 1000.0, 6);
    for (int k = 0; k <= 6; ++k)
    {
        EXPECT_EQ (bilinearCoefficient (constant, 6, k, 1000.0), binomial[k]);
        // s^6 maps to K^6·(1 − z^-1)^6, whose binomial terms alternate in sign.
        EXPECT_NEAR (bilinearCoefficient (sixth, 6, k, 1000.0), (k % 2 == 0 ? 1 : -1) * binomial[k] * k6, 1e-12 * k6);
    }
}

TEST (SZBaseDesign, ResponseFollowsTheAnalogPrototypeInEveryForm)
{
    for (float rate : { 32000.0f, 44100.0f, 192000.0f })
    {
        AllForms::forEach ([rate]<typename Stage>() { checkDesignMatchesAnalog<Stage> (rate); });
    }
}

TEST (SZBaseDesign, ReferencePolynomialsAtDcAndNyquist)
{
    // The lead gain network with its knob at the middle: a zero at DC.
    Stage3x stage;
    // Both checks hold at any rate, since a zero constant term gives zero at DC and the Nyquist
    // gain is the ratio of leading coefficients, so the stage's own rate does not matter here.
    stage.design ({ 1177000, 23321.024, 21.4886577, 0.00208487535 }, { 0, 5351.25, 5.3432685, 0.00078808425 });
    const auto dc = digitalResponse (stage, 0.0, 44100.0);
    const auto nyquist = digitalResponse (stage, 22050.0, 44100.0);
    EXPECT_NEAR (std::abs (dc), 0.0, 1e-10);
    // 0.00078808425 / 0.00208487535 ≈ 0.378.
    EXPECT_NEAR (nyquist.real(), 0.00078808425 / 0.00208487535, 1e-9);
}

TEST (SZBaseProcess, SettledOutputMatchesDcAndNyquistGains)
{
    for (bool stereo : { false, true })
    {
        AllForms::forEach ([stereo]<typename Stage>() { checkSamplePath<Stage> (stereo); });
    }
}

TEST (SZBaseGlide, LengthFollowsTheRateBands)
{
    // Bands: below 34050 Hz gives 1024 samples, below 68000 gives 2048, below 136000 gives 4096,
    // and above that 8192; each boundary is tried just below and at its value.
    const std::pair<float, int> cases[] {
        { 22050.0f, 1024 }, { 32000.0f, 1024 }, { 34049.996f, 1024 }, { 34050.0f, 2048 }, { 44100.0f, 2048 },
        { 48000.0f, 2048 }, { 67999.99f, 2048 }, { 68000.0f, 4096 }, { 88200.0f, 4096 }, { 96000.0f, 4096 },
        { 135999.98f, 4096 }, { 136000.0f, 8192 }, { 176400.0f, 8192 }, { 192000.0f, 8192 },
    };
    for (const auto& [rateHz, expectedLength] : cases)
    {
        // Copies, as older compilers cannot capture structured bindings.
        const float rate = rateHz;
        const int length = expectedLength;
        EXPECT_EQ (glideLengthSamples (rate), length) << rate;
        GlidingForms::forEach ([rate, length]<typename Stage>() {
            Stage stage;
            // A stage whose rate was never set glides over 2048 samples.
            EXPECT_EQ (stage.getGlideLength(), 2048);
            stage.setSampleRate (rate);
            EXPECT_EQ (stage.getGlideLength(), length) << rate;
        });
    }
}

namespace
{
template <typename Stage>
void checkGlideReachesSecondDesign (float rate, int length)
{
    SCOPED_TRACE (testing::Message() << "order " << Stage::n << " at " << rate << " Hz");
    const Design first = designOfOrder (Stage::n, 0.0);
    const Design second = designOfOrder (Stage::n, 0.9);
    Stage reference;
    reference.setSampleRate (rate);
    // A stage designed straight to the second design at the same rate supplies the glide's target
    // coefficients.
    reference.design (second.den, second.num);
    const auto expected = reference.getCoefficients();

    Stage stage;
    stage.setSampleRate (rate);
    stage.design (first.den, first.num);
    const auto start = stage.getCoefficients(); // applied at once
    stage.design (second.den, second.num);
    ASSERT_TRUE (stage.isGliding());

    double x = 0.25;
    // The first process call already takes one step, so at i = length the coefficients equal the
    // target and the glide ends.
    for (int i = 1; i <= length; ++i)
    {
        stage.process (&x);
        const auto& now = stage.getCoefficients();
        for (size_t c = 0; c < now.size(); ++c)
        {
            // A linear path from the first design to the second, one step per sample.
            const double onPath = start[c] + (expected[c] - start[c]) * i / length;
            ASSERT_NEAR (now[c], onPath, 1e-12 * (std::abs (expected[c]) + std::abs (start[c])) + 1e-15)
                << "coefficient " << c << " sample " << i;
        }
        ASSERT_EQ (stage.isGliding(), i < length) << i;
    }
    const auto settled = stage.getCoefficients();
    // Once settled, further samples leave the coefficients fixed.
    stage.process (&x);
    EXPECT_EQ (stage.getCoefficients(), settled);
}

template <typename Stage>
void checkRedesignRestartsFromPresentCoefficients()
{
    SCOPED_TRACE (testing::Message() << "order " << Stage::n);
    const Design third = designOfOrder (Stage::n, 0.4);
    Stage stage, reference;
    reference.design (third.den, third.num);
    // After 700 of the 2048 default steps the glide is partway, so reached lies between the first
    // and second designs.
    startGlide (stage, 700);
    double x = 0.0;
    const auto reached = stage.getCoefficients();
    stage.design (third.den, third.num);
    // The new glide takes the full 2048 steps from reached, not the 1348 left of the old one.
    for (int i = 1; i <= 2048; ++i)
    {
        ASSERT_TRUE (stage.isGliding());
        stage.process (&x);
    }
    EXPECT_FALSE (stage.isGliding());
    for (size_t c = 0; c < reached.size(); ++c)
        EXPECT_NEAR (stage.getCoefficients()[c], reference.getCoefficients()[c], 1e-12 * std::abs (reached[c]) + 1e-15);
}
} // namespace

TEST (SZBaseGlide, SecondDesignIsReachedAfterExactlyTheGlideLength)
{
    for (const auto& glide : { std::pair { 32000.0f, 1024 }, { 44100.0f, 2048 }, { 48000.0f, 2048 },
                               { 88200.0f, 4096 }, { 96000.0f, 4096 }, { 176400.0f, 8192 },
                               { 192000.0f, 8192 } })
        GlidingForms::forEach ([glide]<typename Stage>() { checkGlideReachesSecondDesign<Stage> (glide.first, glide.second); });
}

TEST (SZBaseGlide, RedesignDuringAGlideStartsAFullGlideFromWhereItIs)
{
    GlidingForms::forEach ([]<typename Stage>() { checkRedesignRestartsFromPresentCoefficients<Stage>(); });
}

TEST (SZBaseGlide, RateChangeKeepsTheDesignUntilTheNextOne)
{
    const Design d = designOfOrder (2, 0.0);
    Stage2x stage;
    stage.design (d.den, d.num);
    const auto before = stage.getCoefficients();
    // A rate change alone leaves the present coefficients untouched.
    stage.setSampleRate (96000.0f);
    EXPECT_EQ (stage.getCoefficients(), before);
    stage.design (d.den, d.num); // glides from the old rate's design
    EXPECT_TRUE (stage.isGliding());
    // Designing does not step the glide; the first step waits for the next sample.
    EXPECT_EQ (stage.getCoefficients(), before);
}

TEST (SZBaseGlide, StaticFormAppliesEveryDesignAtOnce)
{
    const Design first = designOfOrder (4, 0.0);
    const Design second = designOfOrder (4, 0.9);
    Stage4s stage, reference;
    stage.design (first.den, first.num);
    // The second design replaces the first at once, with no glide.
    stage.design (second.den, second.num);
    reference.design (second.den, second.num);
    EXPECT_FALSE (stage.isGliding());
    EXPECT_EQ (stage.getCoefficients(), reference.getCoefficients());

    // A new rate only counts from the next design.
    stage.setSampleRate (96000.0f);
    EXPECT_EQ (stage.getCoefficients(), reference.getCoefficients());
    stage.design (second.den, second.num);
    // Designing the same polynomials at 96000 Hz on the stage and on the reference must give
    // identical coefficients.
    reference.setSampleRate (96000.0f);
    reference.design (second.den, second.num);
    EXPECT_EQ (stage.getCoefficients(), reference.getCoefficients());
    EXPECT_NE (stage.getA (1), Stage4s().getA (1));
}

TEST (SZBaseProcess, StereoSharesOneGlideStepAndKeepsChannelsApart)
{
    GlidingForms::forEach ([]<typename Stage>() {
        SCOPED_TRACE (testing::Message() << "order " << Stage::n);
        Stage stereo, monoLeft, monoRight;
        for (Stage* s : { &stereo, &monoLeft, &monoRight })
            startGlide (*s, 0);
        for (int i = 0; i < 3000; ++i)
        {
            double left = std::sin (0.01 * i), right = (i % 7) * 0.1 - 0.3;
            double expectedLeft = left, expectedRight = right;
            stereo.processStereo (&left, &right);
            monoLeft.process (&expectedLeft);
            monoRight.process (&expectedRight);
            // Exact equality holds because each channel runs the same arithmetic with the shared
            // glide step.
            ASSERT_EQ (left, expectedLeft) << i;
            ASSERT_EQ (right, expectedRight) << i;
        }
    });
}

TEST (SZBaseProcess, FreshAndResetFiltersAreSilent)
{
    AllForms::forEach ([]<typename Stage>() {
        SCOPED_TRACE (testing::Message() << "order " << Stage::n);
        const Design d = designOfOrder (Stage::n, 0.0);
        Stage stage;
        // Before any design, non-zero input gives zero output.
        double left = 1.0, right = -1.0;
        stage.processStereo (&left, &right);
        EXPECT_EQ (left, 0.0);
        EXPECT_EQ (right, 0.0);

        stage.design (d.den, d.num);
        for (int i = 0; i < 100; ++i)
        {
            left = 0.5;
            right = -0.5;
            stage.processStereo (&left, &right);
        }
        EXPECT_NE (left, 0.0);
        // After reset the stage again gives zero for non-zero input, as a fresh one does.
        stage.reset();
        for (int i = 0; i < 100; ++i)
        {
            left = 0.5;
            right = -0.5;
            stage.processStereo (&left, &right);
            ASSERT_EQ (left, 0.0);
            ASSERT_EQ (right, 0.0);
        }

        // The first design after a reset applies on the very next sample, and the
        // glide that it starts has nothing to move.
        const Design second = designOfOrder (Stage::n, 0.9);
        Stage reference;
        // The reference is a fresh stage that has only processed input, so matching it shows reset
        // left no history behind.
        for (int i = 0; i < 100; ++i)
        {
            double l = 0.5, r = -0.5;
            reference.processStereo (&l, &r);
        }
        reference.design (second.den, second.num);
        stage.design (second.den, second.num);
        const auto designed = stage.getCoefficients();
        // The coefficients stay at the design for all 3000 samples, so the first design after
        // reset is applied in full and nothing glides.
        for (int i = 0; i < 3000; ++i)
        {
            double x = 1.0, expected = 1.0;
            stage.process (&x);
            reference.process (&expected);
            ASSERT_EQ (x, expected);
            ASSERT_EQ (stage.getCoefficients(), designed);
        }
        double x = 1.0;
        stage.process (&x);
        EXPECT_NE (x, 0.0);
    });
}

TEST (SZBaseProcess, DirectFormFlushesTinyValuesToZero)
{
    // (y − 1e-20) + 1e-20 rounds to a multiple of the spacing of doubles near
    // 1e-20, so outputs below about 1e-36 become 0 and none is ever subnormal.
    const double spacing = std::nextafter (1e-20, 1.0) - 1e-20;

    DirectForms::forEach ([spacing]<typename Stage>() {
        SCOPED_TRACE (testing::Message() << "order " << Stage::n);
        const Design d = designOfOrder (Stage::n, 0.0);
        Stage stage;
        // With numerator = denominator the filter passes a first sample through.
        for (double input : { 1e-37, -4e-37, 1e-300, 1e-30 })
        {
            stage.reset();
            // The first outputs are compared with inputs of 1e-37 and −4e-37, which must flush to
            // 0; 1e-300 is also flushed, while 1e-30 must survive within one spacing.
            stage.design (d.den, d.den);
            double x = input;
            stage.process (&x);
            if (std::abs (input) < 1e-36)
            {
                EXPECT_EQ (x, 0.0) << input;
            }
            else
            {
                // The spacing near 1e-20 is 2^-119 ≈ 1.5e-36, so anything under half of that
                // rounds to 0 and larger values keep at most that error.
                EXPECT_NEAR (x, input, spacing) << input;
            }
        }

        stage.reset();
        stage.design (d.den, d.num);
        double x = 1.0;
        stage.process (&x);
        for (int i = 0; i < 20000; ++i)
        {
            x = 0.0;
            stage.process (&x);
            // A 20000-sample decay from an impulse must never produce a subnormal, and its tiny
            // values lie on the spacing grid.
            ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL) << i;
            if (std::abs (x) < 1e-30)
            {
                ASSERT_EQ (std::fmod (x, spacing), 0.0) << i;
            }
        }
    });

    // A decay by more than half per sample steps below the spacing and ends in
    // exact zeros. (A slower one may settle on ± one spacing instead.)
    Stage1x fast;
    fast.setSampleRate (44100.0f);
    // tau = 1e-5 at 44100 Hz gives 2·fs·tau = 0.882 and |a1| = 0.118 / 1.882 ≈ 0.063, a decay of
    // about 1.2 decades per sample.
    fast.design ({ 1.0, 1e-5 }, { 1.0, 0.0 });
    ASSERT_LT (std::abs (fast.getA (1)), 0.5);
    double x = 1.0;
    fast.process (&x);
    int firstZero = -1;
    for (int i = 0; i < 200; ++i)
    {
        x = 0.0;
        fast.process (&x);
        if (x == 0.0 && firstZero < 0)
            firstZero = i;
        if (firstZero >= 0)
        {
            ASSERT_EQ (x, 0.0) << i;
        }
    }
    // At that rate the output reaches the 1e-36 region after about 30 samples, so a zero before
    // sample 10 would point to the filter rather than the flush.
    EXPECT_GT (firstZero, 10);
}

TEST (SZBaseProcess, TransposedFormHasNoFloor)
{
    const Design d = designOfOrder (6, 0.0);
    Stage6 stage;
    stage.design (d.den, d.den);
    double x = 1e-37;
    stage.process (&x);
    // The transposed form passes 1e-37 through almost unchanged, where a direct form would give 0.
    EXPECT_NEAR (x, 1e-37, 1e-45);

    stage.reset();
    stage.design (d.den, d.num);
    x = 1.0;
    stage.process (&x);
    bool sawTinyNonZero = false;
    for (int i = 0; i < 20000 && ! sawTinyNonZero; ++i)
    {
        x = 0.0;
        stage.process (&x);
        // A decay that shows any non-zero value below 1e-36 proves the transposed form has no
        // flush.
        sawTinyNonZero = x != 0.0 && std::abs (x) < 1e-36;
    }
    EXPECT_TRUE (sawTinyNonZero);
}

TEST (SZBaseDesign, NonFiniteDesignKeepsThePreviousCoefficients)
{
    AllForms::forEach ([]<typename Stage>() {
        SCOPED_TRACE (testing::Message() << "order " << Stage::n);
        const Design d = designOfOrder (Stage::n, 0.0);
        const Design next = designOfOrder (Stage::n, 0.9);
        Stage stage, reference;
        stage.design (d.den, d.num);
        reference.design (next.den, next.num);
        const auto before = stage.getCoefficients();

        std::vector<double> zero (d.den.size(), 0.0);
        std::vector<double> withNaN = d.num;
        withNaN[0] = std::nan ("");
        // An all-zero denominator and a NaN numerator both give non-finite coefficients, and each
        // is rejected so the old design stays.
        stage.design (zero, d.num);
        stage.design (d.den, withNaN);
        EXPECT_EQ (stage.getCoefficients(), before);

        // A later good design glides (or jumps) to its values as usual.
        stage.design (next.den, next.num);
        double x = 0.0;
        // 2048 samples at the default rate finish a glide; the static form has already jumped.
        for (int i = 0; i < 2048; ++i)
            stage.process (&x);
        for (size_t c = 0; c < before.size(); ++c)
            EXPECT_NEAR (stage.getCoefficients()[c], reference.getCoefficients()[c], 1e-12 + 1e-12 * std::abs (before[c]));
    });
}

TEST (SZBaseGlide, ShorterLengthMidGlideStopsWhereTheGlideIs)
{
    // A rate change alone does not restart a glide; a glide already past the new
    // length stops with the coefficients it has reached.
    GlidingForms::forEach ([]<typename Stage>() {
        SCOPED_TRACE (testing::Message() << "order " << Stage::n);
        Stage stage;
        // 1500 steps into a 2048-step glide.
        startGlide (stage, 1500);
        double x = 0.1;
        const auto reached = stage.getCoefficients();
        // At 32000 Hz the length is 1024, already passed, so the glide ends where it is rather
        // than jumping to the target.
        stage.setSampleRate (32000.0f);
        EXPECT_FALSE (stage.isGliding());
        EXPECT_EQ (stage.getCoefficients(), reached);
        stage.process (&x);
        EXPECT_EQ (stage.getCoefficients(), reached);
    });
}

TEST (SZBaseGlide, SamplePathUsesTheCoefficientsOfItsStep)
{
    // With silent histories an impulse at sample k comes out as b0·x, with b0
    // at step k of the glide: one step on the first sample, the target on the N-th.
    GlidingForms::forEach ([]<typename Stage>() {
        SCOPED_TRACE (testing::Message() << "order " << Stage::n);
        Stage reference;
        startGlide (reference, 0);
        // Read before any sample, so the glide has not yet moved b0 from the first design.
        const double startB0 = reference.getB (0); // the first design's
        for (int k : { 1, 2, 1024, 2047, 2048, 2049 })
        {
            Stage stage, target;
            startGlide (stage, 0);
            const Design second = designOfOrder (Stage::n, 0.9);
            target.design (second.den, second.num);
            // The default rate's glide of 2048 steps, each moving b0 by one 2048th of the way.
            const double step = (target.getB (0) - startB0) / 2048.0;
            for (int i = 1; i < k; ++i)
            {
                double silence = 0.0;
                stage.processStereo (&silence, &silence);
            }
            double left = 1.0, right = -3.0;
            stage.processStereo (&left, &right);
            // For example, k = 1024 gives b0 halfway, and k = 2049 stays at the target, since the
            // glide has ended.
            const double expected = startB0 + step * std::min (k, 2048);
            EXPECT_NEAR (left, expected, 1e-12 * std::abs (expected)) << k;
            // The right channel, fed −3, gets the same b0 on the same sample as the left.
            EXPECT_NEAR (right, -3.0 * expected, 3e-12 * std::abs (expected)) << k;
        }
    });
}
