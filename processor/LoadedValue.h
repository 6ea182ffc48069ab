#pragma once

#include "processor/ParamIndex.h"

#include <algorithm>
#include <cmath>

// A parameter value on its way into the program bank, from a document, chunk,
// preset file or the host. Every consumer assumes 0..1, so a value outside it,
// infinite ones and those beyond the single-precision range included, is held
// at the nearer end (a file keeps what it stores); one that is not a number
// has no nearer end and would poison every consumer, so it becomes the
// parameter's default.
class LoadedValue
{
public:
    // Values already in 0..1 pass unchanged, bit for bit.
    static float inRange (float value) noexcept
    {
        return std::clamp (value, 0.0f, 1.0f);
    }

    static float orDefault (int index, float value) noexcept
    {
        return std::isnan (value) ? parameterInfos[(size_t) index].defaultValue : inRange (value);
    }
};
