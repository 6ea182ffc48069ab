#include "dsp/common/SelectorStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Values a host or file writes with a few decimals select the step they name;
// everything else keeps the plain single-precision ceiling.
TEST (SelectorStep, RoundedStepValuesSelectTheirStep)
{
    struct Case { float v; int steps; float position; };
    const Case cases[] {
        // Six-digit scale points: the ceiling alone gives the next step for these.
        { 0.666667f, 3, 2.0f }, { 0.333333f, 3, 1.0f }, { 0.500001f, 2, 1.0f }, { 0.250001f, 4, 1.0f },
        { 0.750001f, 4, 3.0f }, { 1.000001f, 3, 3.0f }, { 0.000001f, 4, 0.0f },
        // Up to 1e-5 above the step, and no further.
        { 0.250009f, 4, 1.0f }, { 0.25002f, 4, 2.0f }, { 0.66668f, 3, 3.0f }, { 0.50002f, 2, 2.0f },
        // Between steps and below them: the ceiling.
        { 0.2f, 3, 1.0f }, { 0.1f, 4, 1.0f }, { 0.26f, 4, 2.0f }, { 0.7f, 2, 2.0f }, { 0.249999f, 4, 1.0f },
        { 0.0f, 3, 0.0f }, { 1.0f, 4, 4.0f }, { -0.2f, 2, 0.0f }, { 3.0f, 2, 6.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SelectorStep::ceilOf (c.v, c.steps), c.position) << c.v << " of " << c.steps;

    // The cabinet numbers its steps from 1.
    EXPECT_EQ (SelectorStep::ceilOf (0.666667f, 3, 1.0f), 3.0f);
    EXPECT_EQ (SelectorStep::ceilOf (0.000005f, 3, 1.0f), 1.0f);
    EXPECT_TRUE (std::isnan (SelectorStep::ceilOf (std::numeric_limits<float>::quiet_NaN(), 3)));
    EXPECT_EQ (SelectorStep::ceilOf (std::numeric_limits<float>::infinity(), 3), std::numeric_limits<float>::infinity());
}

// Exact steps and every value off the allowance keep the plain ceiling bit for
// bit: swept float by float across each step of each selector size, and
// coarsely over the whole range.
TEST (SelectorStep, EverythingElseKeepsThePlainCeiling)
{
    const auto plain = [] (float v, int steps, float offset) { return std::ceil ((float) steps * v + offset); };
    for (int steps : { 1, 2, 3, 4 })
        for (float offset : { 0.0f, 1.0f })
        {
            for (int k = 0; k <= steps; ++k)
            {
                const float exact = (float) k / (float) steps;
                EXPECT_EQ (SelectorStep::ceilOf (exact, steps, offset), (float) k + offset) << k << "/" << steps;
                EXPECT_EQ (plain (exact, steps, offset), (float) k + offset) << k << "/" << steps;

                // 1e-4 on either side, in steps finer than a float's spacing near 1.
                for (int j = -20000; j <= 20000; ++j)
                {
                    const float v = (float) ((double) k / steps + j * 5e-9);
                    const double above = (double) v - (double) k / steps;
                    if (above >= 0.0 && above <= 1e-5)
                        ASSERT_EQ (SelectorStep::ceilOf (v, steps, offset), (float) k + offset) << v;
                    else
                        ASSERT_EQ (SelectorStep::ceilOf (v, steps, offset), plain (v, steps, offset)) << v;
                }
            }
            for (int i = -1000; i <= 3000; ++i)
            {
                const float v = (float) i * 0.000731f;
                const double nearest = std::round ((double) v * steps) / steps;
                if (std::abs ((double) v - nearest) > 2e-5)
                    ASSERT_EQ (SelectorStep::ceilOf (v, steps, offset), plain (v, steps, offset)) << v << " of " << steps;
            }
        }
}

TEST (SelectorStep, BinsStartAtTheirSinglePrecisionBounds)
{
    for (int k = 1; k < 17; ++k)
    {
        const float bound = (float) k / 17.0f;
        EXPECT_EQ (SelectorStep::binOf (bound, 17), k);
        EXPECT_EQ (SelectorStep::binOf (bound + 5e-6f, 17), k);
        EXPECT_EQ (SelectorStep::binOf (std::nextafter (bound, 0.0f), 17), k - 1);
    }
    EXPECT_EQ (SelectorStep::binOf (-1.0, 17), 0);
    EXPECT_EQ (SelectorStep::binOf (0.5, 17), 8);
    EXPECT_EQ (SelectorStep::binOf (1.0, 17), 16);
    EXPECT_EQ (SelectorStep::binOf (std::numeric_limits<double>::quiet_NaN(), 17), 16);
}
