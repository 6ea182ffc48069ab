/*
 * Multiplies audio by a pulsing gain whose rate and depth follow the setters' targets through
 * linear glides. The setters store the targets (rate, period in samples and depth) and an active
 * flag. At the start of each block, startGlides compares the targets with the last ones seen and
 * starts a glide for each change. nextGain then steps the glides, advances the sample phase and
 * forms the gain for each sample. snapGlides jumps the current values straight to the targets, on
 * reset and whenever the effect turns inactive.
 */
#include "dsp/effects/Tremolo.h"

#include "dsp/common/SelectorStep.h"
#include "dsp/filters/SampleRateBands.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
}

void Tremolo::setSampleRate (float newRate)
{
    ModuleBase::setSampleRate (newRate);
    glideLength = glideLengthSamples (newRate);
    depthCounter = glideLength;
    // Each glide step covers one glideLength-th of the distance, so a depth change from 0 to 1
    // over 2048 samples moves about 0.000488 per sample.
    glideScale = 1.0f / static_cast<float> (glideLength);
}

void Tremolo::reset()
{
    phase = 0;
    snapGlides();
}

void Tremolo::snapGlides() noexcept
{
    currentRate = rateSeen = rate;
    currentPeriod = period;
    currentDepth = depthSeen = depth;
    rateStep = periodStep = depthStep = 0.0f;
    // With the counters at glideLength, nextGain steps nothing until startGlides sees a new
    // target.
    rateCounter = depthCounter = glideLength;
}

int Tremolo::tempoBin (double speed) noexcept
{
    return SelectorStep::binOf (speed, numTempoBins);
}

void Tremolo::setSpeed (float value)
{
    speed = value;

    if (sync)
    {
        // Example: a bin of 1 beat at 120 bpm and 48000 Hz gives a period of 24000 samples and a
        // rate of 2 Hz.
        const auto beats = static_cast<double> (beatsPerBin[(size_t) tempoBin (value)]);
        period = static_cast<float> (beats * 60.0 * static_cast<double> (sampleRate)
                                     / static_cast<double> (bpm));
        rate = sampleRate / period;
    }
    else
    {
        // Written so that a speed that is not a number falls to the slowest rate.
        rate = value >= minimumFreeSpeed ? value * maximumFreeRateHz : minimumFreeRateHz;
        // Example: speed 0.5 gives 5 Hz, which is a period of 9600 samples at 48000 Hz.
        period = (1.0f / rate) * sampleRate;
    }
}

void Tremolo::setSync (float value)
{
    sync = (value == 1.0f);
    // Recomputes rate and period for the new mode from the stored speed.
    setSpeed (speed);
}

void Tremolo::setTempo (float newBpm)
{
    if (newBpm > 0.0f && std::isfinite (newBpm))
        bpm = newBpm;
    setSpeed (speed);
}

void Tremolo::setOn (float value)
{
    on = (value == 1.0f);
    updateActive();
}

void Tremolo::setDepth (float value)
{
    depthNotZero = (value != 0.0f);
    depth = value;
    updateActive();
}

void Tremolo::updateActive()
{
    if (on && depthNotZero)
    {
        active = true;
        return;
    }

    active = false;
    // While inactive the current values follow the targets, so turning the effect back on does not
    // glide from stale values.
    snapGlides();
}

void Tremolo::startGlides() noexcept
{
    // The target is compared with the last one seen, not with currentDepth, so a new target during
    // a glide restarts it from where currentDepth stands.
    if (depth != depthSeen)
    {
        depthSeen = depth;
        depthCounter = 0;
        depthStep = (depth - currentDepth) * glideScale;
    }

    if (rate != rateSeen)
    {
        rateSeen = rate;
        rateCounter = 0;
        periodStep = (period - currentPeriod) * glideScale;
        rateStep = (rate - currentRate) * glideScale;
    }
}

inline float Tremolo::nextGain() noexcept
{
    if (depthCounter < glideLength)
    {
        ++depthCounter;
        currentDepth += depthStep;
    }

    if (rateCounter < glideLength)
    {
        ++rateCounter;
        currentRate += rateStep;
        currentPeriod += periodStep;
    }

    // Same as phase < (int) currentPeriod for every reachable phase, without the
    // undefined conversion of a huge period.
    phase = static_cast<float> (phase + 1) <= currentPeriod ? phase + 1 : 0;

    // The phase counts samples since the last wrap, so the argument makes one turn per period and
    // sin² peaks twice.
    const float s = std::sin (static_cast<float> (phase) / sampleRate * (currentRate * twoPi));
    // Depth 1 sweeps the gain between 0 and 1, and depth 0.5 sweeps it between 0.5 and 1.
    return currentDepth * (s * s) + (1.0f - currentDepth);
}

void Tremolo::processStereo (float* left, float* right, int numSamples)
{
    if (! active)
        return;

    // Glides start only at block starts, so a setter call takes effect from the next block on.
    startGlides();

    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = nextGain();
        left[i] *= gain;
        right[i] *= gain;
    }
}

void Tremolo::processMono (float* samples, int numSamples)
{
    if (! active)
        return;

    startGlides();

    for (int i = 0; i < numSamples; ++i)
        samples[i] *= nextGain();
}
