#pragma once

#include "dsp/filters/CommonBase.h"

// A linear stage given as an analog transfer function numerator(s)/denominator(s)
// and run as a digital filter of the same order. A stage class holds the knob
// values, and its computeAnalogCoefficients builds both polynomials (ascending
// powers of s, order + 1 values each) and hands them to setAnalogCoefficients.
class SZBase : public CommonBase
{
public:
    virtual void beginCoefficientUpdate() {}
    virtual void computeAnalogCoefficients() = 0;
    virtual void setAnalogCoefficients (const double* denominator, const double* numerator) = 0;
};
