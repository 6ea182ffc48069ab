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
    left = {};
    right = {};
    index = 0;
}

void TrellEq::setFrequency (float hz) noexcept
{
    frequency = hz;
    delay = sampleRate * 0.5f / hz;
}

void TrellEq::updateCoefficients() noexcept
{
    constexpr float pi = std::numbers::pi_v<float>;

    const float whole = std::floor (delay);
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

double TrellEq::filter (double input, Channel& c) noexcept
{
    if (onePoleMode)
    {
        c.onePoleState = onePoleGain * input - onePolePole * c.onePoleState;
        return c.onePoleState;
    }

    const int n = index;
    const int j = (n - integerDelay + 1) & lineMask;
    const double p = allpassCoefficient;

    // The sections read their histories before this sample is stored.
    c.u[(std::size_t) n] = c.sections[0].run (c.x[(std::size_t) j], p);
    const double x2 = c.sections[1].run (c.u[(std::size_t) j], p);
    c.v[(std::size_t) n] = c.sections[2].run (c.y[(std::size_t) j], p);
    const double y2 = c.sections[3].run (c.v[(std::size_t) j], p);

    c.x[(std::size_t) n] = input;
    const double out = inputGain * (input - x2) - feedback1 * c.v[(std::size_t) n] - feedback2 * y2;
    c.y[(std::size_t) n] = out;
    return out;
}

void TrellEq::process (double* sample)
{
    *sample = filter (*sample, left);
    index = (index + 1) & lineMask;
}

void TrellEq::processStereo (double* l, double* r) noexcept
{
    *l = filter (*l, left);
    *r = filter (*r, right);
    index = (index + 1) & lineMask;
}
