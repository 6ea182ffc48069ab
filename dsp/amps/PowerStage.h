#pragma once

#include "dsp/amps/ChainSample.h"
#include "dsp/filters/OnePole.h"

#include <cmath>
#include <cstddef>

// An asymmetric exponential shaper through 0 whose low-passed output is fed back
// by the model: the model reads the previous sample's feedback value, forms the
// shaper's input from it and its own signal, and process() shapes that input and
// stores the low-passed result for the next sample.
class PowerStage
{
public:
    PowerStage (double biasValue, float feedbackCutoffHz) noexcept
        : bias (biasValue), feedbackCutoff (feedbackCutoffHz)
    {
    }

    // The feedback filter keeps its state; only the feedback values are cleared.
    void setSampleRate (float rate) noexcept
    {
        offset = bias / (1.0 - std::exp (bias));
        feedbackFilter.setSampleRate (rate);
        feedbackFilter.setCutoff (feedbackCutoff);
        feedback = {};
    }

    void reset() noexcept
    {
        feedbackFilter.reset();
        feedback = {};
    }

    // y = 1 − exp(−X), X = u / (1 − exp(−u)) + offset with u = v − bias, so v = 0
    // gives exactly 0. Close to the bias the quotient cancels badly: within a few
    // ulps 1 − exp(−u) rounds to 0 (and −inf would stick in the feedback filter for
    // good), a little further out it is far off. There X takes its limit, offset + 1,
    // plus the first-order term u/2, which is exact to double precision.
    static constexpr double nearBiasWidth = 1e-9;

    double shape (double v) const noexcept
    {
        const double u = v - bias;
        const double x = std::abs (u) < nearBiasWidth ? (offset + 1.0) + 0.5 * u
                                                      : u / (1.0 - std::exp (-u)) + offset;
        return 1.0 - std::exp (-x);
    }

    // The feedback values of the previous sample for the channels of x.
    template <int n>
    ChainSample<n> previousFeedback (const ChainSample<n>&) const noexcept
    {
        ChainSample<n> previous;
        for (std::size_t c = 0; c < ChainSample<n>::size; ++c)
            previous[c] = feedback[c];
        return previous;
    }

    // Shapes v in place and low-passes the result into the feedback values.
    template <int n>
    void process (ChainSample<n>& v) noexcept
    {
        for (std::size_t c = 0; c < ChainSample<n>::size; ++c)
            v[c] = shape (v[c]);

        ChainSample<n> filtered = v;
        filtered.lowpass (feedbackFilter);
        for (std::size_t c = 0; c < ChainSample<n>::size; ++c)
            feedback[c] = filtered[c];
    }

    // The usual closing of the loop: (v − feedbackGain × previous feedback) × inputGain, shaped.
    template <int n>
    void processWithFeedback (ChainSample<n>& v, double feedbackGain, double inputGain) noexcept
    {
        v = (v - feedbackGain * previousFeedback (v)) * inputGain;
        process (v);
    }

    double getBias() const noexcept { return bias; }
    double getOffset() const noexcept { return offset; }
    const OnePole& getFeedbackFilter() const noexcept { return feedbackFilter; }

private:
    double bias;
    float feedbackCutoff;
    double offset = 0.0;
    OnePole feedbackFilter;
    StereoSample feedback; // left (or only), right
};
