/*
 * Limits a mono or stereo block with look-ahead. Each input goes into a delay ring. The louder
 * channel's peak, raised by the compensation, enters peakRing, and the window maximum of that ring
 * is smoothed into envelopeRing. The output is the delayed sample divided by the mean of the
 * newest window envelope values when that mean exceeds 1, then scaled by the ceiling.
 * resetCoefficients derives every coefficient from windowLength and sampleRate. startOnOffFade
 * clears the rings when fading in.
 */
#include "dsp/effects/SaffrelLimiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

SaffrelLimiter::SaffrelLimiter() : FxBase ("Saffrel Compressor 3")
{
    params = paramValues;
    clearState();
    resetCoefficients();
    resetFade();
}

void SaffrelLimiter::setSampleRate (float rate)
{
    sampleRate = rate;
    // The window must be set before resetCoefficients, which derives every coefficient from it; at
    // 44.1 kHz it is 22 samples.
    windowLength = windowLengthSamples (rate);
    fade.setSampleRate (rate);
    resetCoefficients();
}

void SaffrelLimiter::reset()
{
    clearState();
    resetCoefficients();
    resetFade();
}

void SaffrelLimiter::clearState()
{
    delayRingLeft.fill (0.0);
    delayRingRight.fill (0.0);
    envelopeRing.fill (0.0);
    peakRing.fill (0.0);
    // An age past any window makes the next windowMaximum call rescan instead of trusting a stale
    // maximum.
    maxAge = rescanAge;
    average = 0.0;
    writeIndex = 0;
}

void SaffrelLimiter::resetCoefficients()
{
    const int window = windowLength;
    ceiling = std::exp (ceilingExponent);

    // The envelope closes all but 1/101 of a step within the window and one sample.
    const double pole = std::exp (std::log (envelopeSpan) / (window + 1));
    // With window 22, pole is about 0.818 (0.818^23 = 1/101) and attackCoefficient about 0.182;
    // processBlock uses it as the weight of the previous envelope value.
    attackCoefficient = 1.0 - pole;

    // The mean share of a step that the envelope still lacks over the window,
    // which the peak compensation adds back in advance.
    double sum = 0.0;
    for (int k = window + 1; k >= 2; --k)
        sum += std::pow (1.0 - attackCoefficient, k);
    // For window 22 the sum of pole^k over k = 2..23 is about 3.64, so compensation is about
    // 0.165.
    compensation = (1.0 / window) * sum;

    // The product rate x 0.1 s is taken in float: 4410 samples at 44.1 kHz, giving about 0.99977
    // per sample.
    releaseCoefficient = std::exp (-1.0 / static_cast<double> (sampleRate * releaseTimeSeconds));
}

void SaffrelLimiter::setParameter (int index, float value)
{
    // Any index other than the on switch is ignored and stores nothing.
    if (index != onParam)
        return;
    paramValues[onParam] = value;
    setOn (value);
}

void SaffrelLimiter::startOnOffFade() noexcept
{
    // Only a fade toward on clears the rings; while off, processBlock returns early, so the rings
    // hold stale audio.
    if (fade.start())
    {
        resetCoefficients();
        clearState();
    }
}

double SaffrelLimiter::windowMaximum (int index) noexcept
{
    double maximum;
    if (maxAge > windowLength - 1)
    {
        // The last maximum has left the window: scan it, the oldest of equals winning.
        maximum = peakRing[(std::size_t) index];
        // The scan runs from the newest peak back to age windowLength - 1; with >= a tie settles
        // on the oldest equal.
        maxAge = 0;
        for (int age = 1; age < windowLength; ++age)
        {
            const double peak = peakRing[(std::size_t) ((index - age) & ringMask)];
            if (peak >= maximum)
            {
                maximum = peak;
                maxAge = age;
            }
        }
    }
    else
    {
        maximum = peakRing[(std::size_t) ((index - maxAge) & ringMask)];
        // While the kept maximum is inside the window, only the incoming peak can beat it; on a
        // tie the newer one wins.
        if (peakRing[(std::size_t) index] >= maximum)
        {
            maximum = peakRing[(std::size_t) index];
            maxAge = 0;
        }
    }
    // Ageing here keeps maxAge relative to the next call's index: with window 22 a maximum at age
    // 21 becomes 22 and forces a rescan.
    ++maxAge;
    return maximum;
}

template <typename Sample, bool stereo>
void SaffrelLimiter::processBlock (Sample* left, [[maybe_unused]] Sample* right, int numSamples) noexcept
{
    // When off, the buffer is left as it is and no ring advances.
    if (! fade.isOn())
        return;

    // Keeps silence away from denormals and the gain finite.
    constexpr auto offset = static_cast<Sample> (1e-20);

    const double attack = attackCoefficient;
    const double release = releaseCoefficient;
    const double comp = compensation;
    const double outputCeiling = ceiling;
    const int window = windowLength;
    const double windowDouble = window;

    for (int n = 0; n < numSamples; ++n)
    {
        writeIndex &= ringMask;
        const auto i = (std::size_t) writeIndex;

        const double dryLeft = left[n];
        delayRingLeft[i] = static_cast<double> (left[n] + offset);
        double peak = std::abs (delayRingLeft[i]);
        [[maybe_unused]] double dryRight = 0.0;
        if constexpr (stereo)
        {
            dryRight = right[n];
            delayRingRight[i] = static_cast<double> (right[n] + offset);
            peak = std::max (peak, std::abs (delayRingRight[i]));
        }

        // A NaN or infinite sample would stay in the envelope for good; the detector
        // ignores it (the sample itself still passes).
        if (! (peak <= std::numeric_limits<double>::max()))
            peak = 0.0;

        // Raise the peak by what the lagging average will not yet have caught up.
        const double compensated = (peak - comp * average) / (1.0 - comp);
        // Example: comp 0.165, average 0.5 and peak 1.0 give (1 - 0.0825) / 0.835, about 1.099;
        // the max never stores less than the raw peak.
        peakRing[i] = std::max (peak, compensated);

        const double maximum = windowMaximum (writeIndex);

        // A rising maximum takes the attack weight, about 0.182 of the old value at 44.1 kHz;
        // falling or equal takes release, which keeps nearly all of it.
        const double weight = maximum > average ? attack : release;
        envelopeRing[i] = weight * envelopeRing[(std::size_t) ((writeIndex - 1) & ringMask)] + (1.0 - weight) * maximum;

        double sum = 0.0;
        for (int age = 0; age < window; ++age)
            sum += envelopeRing[(std::size_t) ((writeIndex - age) & ringMask)];
        average = sum / windowDouble;

        // Never amplifies; an empty window gives unity.
        const double gain = average > 1.0 ? 1.0 / average : 1.0;

        // This reads the sample written window - 1 samples ago; the ceiling scales it even when
        // the gain is 1.
        const auto delayed = (std::size_t) ((writeIndex - window + 1) & ringMask);
        left[n] = static_cast<Sample> (gain * delayRingLeft[delayed] * outputCeiling);
        if constexpr (stereo)
            right[n] = static_cast<Sample> (gain * delayRingRight[delayed] * outputCeiling);

        if (fade.isFading())
        {
            // The fade advances before blending, so the first faded sample already carries one
            // step; dry is the undelayed input.
            fade.advance (n == numSamples - 1);
            left[n] = fade.blend (dryLeft, left[n]);
            if constexpr (stereo)
                right[n] = fade.blend (dryRight, right[n]);
        }

        ++writeIndex;
    }
}

void SaffrelLimiter::processStereoDouble (double* left, double* right, int numSamples)
{
    processBlock<double, true> (left, right, numSamples);
}

void SaffrelLimiter::processMonoDouble (double* samples, int numSamples)
{
    processBlock<double, false> (samples, nullptr, numSamples);
}

void SaffrelLimiter::processStereo (float* left, float* right, int numSamples)
{
    processBlock<float, true> (left, right, numSamples);
}

void SaffrelLimiter::processMono (float* samples, int numSamples)
{
    processBlock<float, false> (samples, nullptr, numSamples);
}
