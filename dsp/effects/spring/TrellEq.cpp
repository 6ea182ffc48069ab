/*
 * Sets up and runs the resonant equaliser. setFrequency derives the stretched delay D.
 * updateCoefficients must then turn D, bandwidth and resonance into the allpass coefficient,
 * feedbacks, input gain and one-pole values. The sample methods run filter for each channel and
 * then advance the shared history index.
 */
#include "dsp/effects/spring/TrellEq.h"

#include <cmath>
#include <numbers>

void TrellEq::setSampleRate (float rate)
{
    CommonBase::setSampleRate (rate);
    onePoleMode = rate < onePoleBelowHz;
}

void TrellEq::reset()
{
    state = {};
    index = 0;
}

void TrellEq::setFrequency (float hz) noexcept
{
    frequency = hz;
    // Example: 48000 Hz and 5500 Hz give a delay of about 4.36 samples.
    delay = sampleRate * 0.5f / hz;
}

void TrellEq::updateCoefficients() noexcept
{
    constexpr float pi = std::numbers::pi_v<float>;

    const float whole = std::floor (delay);
    // Rounds half up. Example: 4.36 rounds to 4, so integerDelay is 3 and fraction is 1.36, giving
    // an allpass coefficient of about -0.153.
    const int rounded = static_cast<int> (whole) + (delay - whole >= 0.5f ? 1 : 0);
    integerDelay = rounded - 1;
    const float fraction = delay - static_cast<float> (integerDelay);

    const float g = 1.0f - bandwidth * pi * delay / sampleRate;
    feedback2 = static_cast<double> (g * g);

    const float theta = resonance * 2.0f * pi * delay / sampleRate;
    feedback1 = static_cast<double> (std::cos (theta) * ((g * g + 1.0f) / (2.0f * g)) * (-2.0f * g));

    const auto f = static_cast<double> (fraction);
    allpassCoefficient = (1.0 - f) / (1.0 + f);
    inputGain = static_cast<double> ((1.0f - g * g) * 0.5f);

    const float e = std::exp (-2.0f * pi * bandwidth / sampleRate);
    onePolePole = static_cast<double> (-e);
    onePoleGain = static_cast<double> (1.0f - e);
}

void TrellEq::process (double* sample)
{
    *sample = processLanes (*sample);
}

void TrellEq::processStereo (double* l, double* r) noexcept
{
    *l = filter (*l, 0);
    *r = filter (*r, 1);
    // The index moves once after both channels, so left and right use the same history position.
    index = (index + 1) & lineMask;
}
