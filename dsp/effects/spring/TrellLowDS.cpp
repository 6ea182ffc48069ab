/*
 * Each channel's input, minus feedback, runs through the high-pass, the anti-alias filter, an
 * allpass cascade run only on every decimation-th sample, and the anti-image filter. That output
 * is both the result and the value written into the channel's loop line, whose modulated read
 * becomes the next feedback. Left and right keep their own allpass states, lines and noise. They
 * share the phase counter, the write index and one random source.
 */
#include "dsp/effects/spring/TrellLowDS.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

TrellLowDS::TrellLowDS() noexcept
{
    recomputeDelays (loopLength);
}

void TrellLowDS::setSampleRate (float rate)
{
    CommonBase::setSampleRate (rate);
    decimation = decimationFor (rate);
    // The decimation phase restarts here, but the loop delays are not recomputed, so they keep the
    // earlier rate's values until recomputeDelays or a setter runs.
    phaseCounter = 0;
    antiAliasFilter.setSampleRate (rate);
    antiImageFilter.setSampleRate (rate);
    highPass.setSampleRate (rate);
    highPass.setFrequency (TrellHP::defaultFrequencyHz);
    highPass.updateCoefficients();
}

void TrellLowDS::reset()
{
    for (auto* c : { &left, &right })
    {
        c->allpassStates.fill (0.0);
        c->delayed = 0.0;
        c->noise = 0.0;
    }
    clearLoopLines();
    phaseCounter = 0;
    loopWriteIndex = 0;
    antiAliasFilter.reset();
    antiImageFilter.reset();
    highPass.reset();
}

void TrellLowDS::clearLoopLines() noexcept
{
    left.loopLine.fill (0.0);
    right.loopLine.fill (0.0);
}

void TrellLowDS::setFrequency (float hz) noexcept
{
    frequency = hz;
    // Example: 22050 / 5500 ≈ 4.01, which recomputeDelays turns into innerDelay1.
    frequencyRatio = sampleRate * 0.5f / hz;
    recomputeDelays (loopLength);
}

void TrellLowDS::setNumStages (int stages) noexcept
{
    numStages = std::clamp (stages, 0, maxStages);
    recomputeDelays (loopLength);
}

void TrellLowDS::setAllpassCoefficient (float a) noexcept
{
    allpassCoefficient = static_cast<double> (a);
    recomputeDelays (loopLength);
}

void TrellLowDS::setTapSpacingFactor (float factor) noexcept
{
    tapSpacingFactor = factor;
    recomputeDelays (loopLength);
}

void TrellLowDS::recomputeDelays (float seconds) noexcept
{
    loopLength = seconds;

    // Low-frequency group delay of the cascade, in full-rate samples.
    const double a = allpassCoefficient;
    // With the defaults a = 0.6, decimation 4 and 50 stages, this is 0.25 · 2 · 4 · 50 = 100
    // samples. It is taken off the loop length so the whole loop keeps its set time.
    const int cascadeDelay = static_cast<int> ((1.0 - a) / (1.0 + a) * 2.0 * decimation * numStages);

    const float t = seconds * sampleRate - static_cast<float> (cascadeDelay);
    const float whole = std::floor (t);
    // Rounds to nearest: 0.056 s at 44100 Hz is 2469.6 samples, minus 100 gives 2369.6, so
    // loopDelay is 2370.
    loopDelay = static_cast<int> (whole) + (t - whole >= 0.5f ? 1 : 0);
    // Keep every tap and the modulated read inside the line.
    loopDelay = std::clamp (loopDelay, 1, lineLength - 2 * modulationDepth - 2);

    innerDelay1 = static_cast<int> (frequencyRatio * 2.0f * tapSpacingFactor);
    innerDelay2 = static_cast<int> (static_cast<float> (loopDelay) / 5.0f);
    // With frequencyRatio 5 and spacing 0.5 this gives innerDelay1 = 5, innerDelay2 = 474 and
    // innerDelay0 = 1891, which add up to loopDelay.
    innerDelay0 = loopDelay - innerDelay2 - innerDelay1;

    clearLoopLines();
}

inline double TrellLowDS::preDecimation (double x, const Channel& c) const noexcept
{
    // Scaling by the decimation factor offsets the 1/decimation gain that comes from keeping one
    // sample in each decimation and zeroing the rest.
    return preDecimate (x, c.delayed, feedback, decimation);
}

inline double TrellLowDS::cascade (double v, Channel& c) const noexcept
{
    const int sections = 2 * numStages;
    double* w1 = c.allpassStates.data();
    for (int s = 0; s < sections; ++s)
        allpassSection (v, w1[s], allpassCoefficient);
    return v;
}

inline void TrellLowDS::loop (double y, Channel& c) noexcept
{
    c.loopLine[(std::size_t) loopWriteIndex] = y;
    c.delayed = runLoop (c.loopLine.data(), 1, loopWriteIndex, getLoopTaps(), random, c.noise);
}

void TrellLowDS::process (double* sample)
{
    double v = preDecimation (*sample, left);
    highPass.process (&v);
    antiAliasFilter.process (&v);
    v = phaseCounter == 0 ? cascade (v, left) : 0.0;
    phaseCounter = (phaseCounter + 1) % decimation;

    antiImageFilter.process (&v);
    *sample = v;
    loop (v, left);
    loopWriteIndex = (loopWriteIndex + 1) & lineMask;
}

void TrellLowDS::processStereo (double* l, double* r) noexcept
{
    double vl = preDecimation (*l, left);
    double vr = preDecimation (*r, right);
    highPass.processStereo (&vl, &vr);
    antiAliasFilter.processStereo (&vl, &vr);

    if (phaseCounter == 0)
    {
        vl = cascade (vl, left);
        vr = cascade (vr, right);
    }
    else
    {
        vl = vr = 0.0;
    }
    phaseCounter = (phaseCounter + 1) % decimation;

    antiImageFilter.processStereo (&vl, &vr);
    *l = vl;
    *r = vr;
    loop (vl, left);
    loop (vr, right);
    // Both channels wrote at the same index, so it advances once per frame, after both loops.
    loopWriteIndex = (loopWriteIndex + 1) & lineMask;
}
