#include "dsp/amps/PowerStage.h"
#include "dsp/amps/TubeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST (PowerStage, ShaperValues)
{
    PowerStage power (0.2, 50.0f);
    power.setSampleRate (44100.0f);
    const double w = power.getOffset();
    EXPECT_NEAR (w, -0.903331113, 1e-9);

    EXPECT_EQ (power.shape (0.0), 0.0);
    // At the bias the limit W + 1 stands in for 0/0.
    EXPECT_EQ (power.shape (0.2), 1.0 - std::exp (-(w + 1.0)));
    EXPECT_NEAR (w + 1.0, 0.0966689, 1e-7);
    EXPECT_NEAR (power.shape (0.2), 0.0921434, 1e-7);
    EXPECT_EQ (power.shape (100.0), 1.0);
    EXPECT_NEAR (power.shape (-100.0), -1.46781, 1e-5);
    EXPECT_NEAR (power.shape (-100.0), 1.0 - std::exp (-w), 1e-12);
    EXPECT_TRUE (std::isnan (power.shape (std::numeric_limits<double>::quiet_NaN())));

    // Near the bias the quotient u / (1 − exp(−u)) would divide by 0 (a few ulps
    // out) or cancel badly; the shaper follows its limit 1 + u/2 there.
    const auto exact = [w] (double u) { return 1.0 - std::exp (-((w + 1.0) + 0.5 * u + u * u / 12.0)); };
    double below = 0.2, above = 0.2;
    for (int ulps = 1; ulps <= 8; ++ulps)
    {
        below = std::nextafter (below, 0.0);
        above = std::nextafter (above, 1.0);
        for (double v : { below, above })
            EXPECT_NEAR (power.shape (v), exact (v - 0.2), 1e-15) << ulps;
    }
    for (double u : { -2e-9, -1e-9, -1e-12, 1e-13, 0.999e-9, 1e-9, 1.001e-9, 1e-7, 1e-5 })
        EXPECT_NEAR (power.shape (0.2 + u), exact (u), 4e-16 / std::abs (u)) << u; // the quotient's cancellation

    PowerStage preamp (2.0, 60.0f);
    preamp.setSampleRate (44100.0f);
    EXPECT_NEAR (preamp.getOffset(), -0.313035285, 1e-9);
    EXPECT_EQ (preamp.shape (0.0), 0.0);
}

TEST (PowerStage, FeedbackIsThePreviousSamplesLowPass)
{
    PowerStage power (0.2, 50.0f);
    power.setSampleRate (44100.0f);
    const double b0 = power.getFeedbackFilter().getB0();
    const double a1 = power.getFeedbackFilter().getA1();

    StereoSample v;
    v[0] = 0.3;
    v[1] = -0.4;
    EXPECT_EQ (power.previousFeedback (v)[0], 0.0);
    power.process (v);
    EXPECT_EQ (v[0], power.shape (0.3));
    EXPECT_EQ (v[1], power.shape (-0.4));
    const StereoSample first = power.previousFeedback (v);
    EXPECT_EQ (first[0], b0 * power.shape (0.3));
    EXPECT_EQ (first[1], b0 * power.shape (-0.4));

    // A new rate clears the feedback values but not the filter's own state.
    power.setSampleRate (44100.0f);
    EXPECT_EQ (power.previousFeedback (v)[0], 0.0);
    MonoSample m;
    m[0] = 0.1;
    power.process (m);
    EXPECT_EQ (power.previousFeedback (m)[0], b0 * power.shape (0.1) - a1 * first[0]);

    power.reset();
    m[0] = 0.1;
    power.process (m);
    EXPECT_EQ (power.previousFeedback (m)[0], b0 * power.shape (0.1));
}

TEST (TubeStage, SmallSignalGainAndSlewLimit)
{
    TubeStage tube (0.25, 10000.0);
    tube.setSampleRate (44100.0f);
    const double m = tube.getM();
    EXPECT_EQ (m, (1.0 - std::exp ((10000.0 / 44100.0) * (-2.0 * std::numbers::pi))) * TubeStage::inverseStateScale);

    MonoSample x;
    for (int i = 0; i < 2000; ++i)
    {
        x[0] = 0.001;
        tube.process (x);
    }
    EXPECT_NEAR (x[0], 0.023875, 0.023875 * 1e-9);

    // A step to 1 from rest: the first sample moves the state by m·tanh(25.00125),
    // no sample by 2·m or more.
    tube.reset();
    double previous = 0.0;
    for (int i = 0; i < 500; ++i)
    {
        x[0] = 1.0;
        tube.process (x);
        if (i == 0)
        {
            EXPECT_EQ (x[0], TubeStage::outputScale * (m * std::tanh (0.25 * TubeStage::inputScale)));
        }
        EXPECT_GT (x[0], previous);
        EXPECT_LT (x[0] - previous, 2.0 * m * TubeStage::outputScale);
        previous = x[0];
    }
    EXPECT_GT (previous, 1.0); // far beyond the small-signal 23.875 · 0.001 scale

    // Stereo runs the channels with their own states.
    tube.reset();
    StereoSample s;
    MonoSample alone;
    TubeStage other (0.25, 10000.0);
    other.setSampleRate (44100.0f);
    for (int i = 0; i < 50; ++i)
    {
        s[0] = 0.5 * std::sin (0.1 * i);
        s[1] = -0.8;
        alone[0] = s[0];
        tube.process (s);
        other.process (alone);
        EXPECT_EQ (s[0], alone[0]);
    }
}
