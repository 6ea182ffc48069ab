/*
 * Tests that SmoothVolume's gain moves only when startRamp is called: the first ramp jumps
 * straight to the target, later ramps glide linearly over getRampLength() samples from whatever
 * gain has been reached, and reset silences the output until the next ramp, which jumps again.
 * processOne feeds one sample of 1.0 by default, so the sample it returns is the present gain.
 */
#include "dsp/filters/SmoothVolume.h"

#include <gtest/gtest.h>

namespace
{
double processOne (SmoothVolume& volume, double x = 1.0)
{
    volume.process (&x);
    return x;
}
} // namespace

TEST (SmoothVolume, FirstRampJumps)
{
    SmoothVolume volume;
    EXPECT_EQ (volume.getRampLength(), 2048);
    volume.setTarget (0.7f);
    EXPECT_EQ (processOne (volume), 0.0); // setTarget alone starts nothing
    volume.startRamp();
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (processOne (volume), static_cast<double> (0.7f)) << i;
}

TEST (SmoothVolume, GlideTakesExactlyTheRampLength)
{
    SmoothVolume volume;
    volume.setSampleRate (32000.0f);
    ASSERT_EQ (volume.getRampLength(), 1024);
    volume.setTarget (1.0f);
    volume.startRamp();
    // The first startRamp jumped to 1.0, so this second one glides from 1.0 down to 0.
    volume.setTarget (0.0f);
    volume.startRamp();
    for (int k = 1; k <= 3000; ++k)
    {
        double left = 1.0, right = -0.5;
        volume.processStereo (&left, &right);
        // At 32 kHz the ramp is 1024 samples, so after k samples the gain is 1 - k/1024 (0.5 at k
        // = 512) and it rests at 0 from k = 1024, where isGliding turns false.
        const double expected = k < 1024 ? 1.0 - k / 1024.0 : 0.0;
        ASSERT_NEAR (left, expected, 1e-12) << k;
        // The right sample gets exactly the same gain as the left.
        ASSERT_EQ (right, -0.5 * left);
        ASSERT_EQ (volume.isGliding(), k < 1024);
    }
}

TEST (SmoothVolume, RestartMidGlideGoesFromThePresentGain)
{
    SmoothVolume volume;
    volume.setTarget (0.0f);
    volume.startRamp();
    volume.setTarget (1.0f);
    volume.startRamp();
    for (int i = 0; i < 1000; ++i)
        processOne (volume);
    const double reached = volume.getGain();
    // 1000 of 2048 steps from 0 to 1 reach about 0.488.
    ASSERT_NEAR (reached, 1000.0 / 2048.0, 1e-12);

    volume.setTarget (0.25f);
    volume.startRamp();
    for (int k = 1; k <= 2048; ++k)
    {
        const double gain = processOne (volume);
        // The new glide starts from the reached gain, not from the old target, and still takes the
        // full 2048 samples.
        ASSERT_NEAR (gain, reached + (0.25 - reached) * k / 2048.0, 1e-12) << k;
        ASSERT_GE (gain, 0.25 - 1e-12);
    }
    EXPECT_NEAR (processOne (volume), 0.25, 1e-12);

    // A rate change sets the next glide's length; owners start a ramp after it.
    volume.setSampleRate (192000.0f);
    EXPECT_EQ (volume.getRampLength(), 8192);
    // The rate change alters only the ramp length, not the present gain.
    EXPECT_NEAR (volume.getGain(), 0.25, 1e-12);
    volume.setTarget (1.0f);
    volume.startRamp();
    for (int k = 1; k <= 8192; ++k)
        processOne (volume);
    EXPECT_NEAR (volume.getGain(), 1.0, 1e-12);
    EXPECT_FALSE (volume.isGliding());
}

TEST (SmoothVolume, ResetSilencesUntilTheNextRampJumps)
{
    SmoothVolume volume;
    volume.setTarget (0.5f);
    volume.startRamp();
    volume.setTarget (0.8f);
    volume.startRamp();
    processOne (volume);
    volume.reset();
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (processOne (volume), 0.0);
    // reset keeps the target, so a startRamp with no new setTarget jumps straight to 0.8.
    EXPECT_EQ (volume.getTarget(), static_cast<double> (0.8f));
    volume.startRamp();
    EXPECT_EQ (processOne (volume), static_cast<double> (0.8f));
}
