#pragma once

#include "processor/ParamIndex.h"

#include <cmath>

// A parameter value read from a document, chunk or preset file. Values are
// kept unclamped, but one that is not finite would poison every consumer, so
// it becomes the parameter's default.
class LoadedValue
{
public:
    static float orDefault (int index, float value) noexcept
    {
        return std::isfinite (value) ? value : parameterInfos[(size_t) index].defaultValue;
    }
};
