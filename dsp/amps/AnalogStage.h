#pragma once

#include <array>
#include <cstddef>

// An amplifier stage built on one of the s-to-z forms: the stage class supplies
// polynomials() (its analog transfer function from its knob fields, ascending
// powers of s) and this hands them to the form's design.
template <typename Form, typename Stage>
class AnalogStage : public Form
{
public:
    static constexpr std::size_t numTerms = static_cast<std::size_t> (Form::order) + 1;

    struct Polynomials
    {
        std::array<double, numTerms> denominator {};
        std::array<double, numTerms> numerator {};
    };

    void computeAnalogCoefficients() override
    {
        this->beginCoefficientUpdate();
        const Polynomials p = static_cast<const Stage&> (*this).polynomials();
        this->setAnalogCoefficients (p.denominator.data(), p.numerator.data());
    }
};
