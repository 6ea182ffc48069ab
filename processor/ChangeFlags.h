#pragma once

#include "processor/ParamIndex.h"

#include <atomic>

// What changed since the editor last looked: raised by the processor and the
// editor, cleared by the editor's refresh timer. Any thread may raise a flag.
struct ChangeFlags
{
    std::atomic<bool> programLoaded { false };
    std::atomic<bool> parameterChanged { false };
    std::atomic<bool> abChannelChanged { false };
    std::atomic<bool> cab1Changed { false };
    std::atomic<bool> cab2Changed { false };
    std::atomic<bool> cabIrTypeChanged { false };
    std::atomic<bool> mic1Changed { false };
    std::atomic<bool> mic2Changed { false };
    std::atomic<bool> irPathChanged { false };

    void clear() noexcept
    {
        for (auto* flag : { &programLoaded, &parameterChanged, &abChannelChanged, &cab1Changed, &cab2Changed,
                            &cabIrTypeChanged, &mic1Changed, &mic2Changed, &irPathChanged })
            flag->store (false);
    }

    // A stored parameter value: the general flag, and the one of the cabinet
    // panel's control that shows it, if any.
    void raiseForParameter (int index) noexcept
    {
        parameterChanged.store (true);
        switch (index)
        {
            case ParamIndex::cabIrType:                               cabIrTypeChanged.store (true); break;
            case ParamIndex::cabOn1: case ParamIndex::cabType1:       cab1Changed.store (true); break;
            case ParamIndex::micType1: case ParamIndex::micAngle1:    mic1Changed.store (true); break;
            case ParamIndex::cabOn2: case ParamIndex::cabType2:       cab2Changed.store (true); break;
            case ParamIndex::micType2: case ParamIndex::micAngle2:    mic2Changed.store (true); break;
            default: break;
        }
    }
};
