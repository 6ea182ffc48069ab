#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>

// Records the analog polynomials a stage hands to its filter form, then designs
// the filter as usual.
template <typename Stage>
class StageCapture : public Stage
{
public:
    static constexpr std::size_t size = static_cast<std::size_t> (Stage::order) + 1;
    using Polynomial = std::array<double, size>;

    void setAnalogCoefficients (const double* denominator, const double* numerator) override
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            den[i] = denominator[i];
            num[i] = numerator[i];
        }
        ++designs;
        Stage::setAnalogCoefficients (denominator, numerator);
    }

    Polynomial den {};
    Polynomial num {};
    int designs = 0;
};

// Each coefficient within a relative tolerance of its reference; a reference of
// 0 must come out as exactly 0.
template <std::size_t n>
void expectPolynomial (const std::array<double, n>& actual, const std::array<double, n>& expected,
                       double relativeTolerance, const std::string& what)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        if (expected[i] == 0.0)
            EXPECT_EQ (actual[i], 0.0) << what << "[" << i << "]";
        else
            EXPECT_NEAR (actual[i], expected[i], std::abs (expected[i]) * relativeTolerance)
                << what << "[" << i << "]";
    }
}

// The digital filter's value at z = 1 and at z = -1 from its coefficients in use.
template <typename Form>
double gainAtZ (const Form& f, double z)
{
    double b = 0.0, a = 1.0, zk = 1.0;
    for (int k = 0; k <= Form::order; ++k)
    {
        b += f.getB (k) * zk;
        if (k > 0)
            a += f.getA (k) * zk;
        zk /= z;
    }
    return b / a;
}
