#pragma once

#include "CabinetTableFigures.h"
#include "dsp/cabinet/SaffrelCabinet.h"

#include <memory>

// The normalised parameter values that pick one table response: slot 1 alone,
// mono, the cabinet, microphone and angle of the entry, the position
// (0.5 cap, 0.75 middle, 1 edge, as a = |2v - 1|) and the distance. A selector
// n of ceilf(steps × v + 1) is given half a step below n, safe from rounding.
struct TableEntrySettings
{
    float cabinet, microphone, angle, position, distance;

    static float selector (int n, float steps) noexcept { return n == 1 ? 0.0f : ((float) n - 1.5f) / steps; }

    explicit TableEntrySettings (const TableEntry& e) noexcept
        : cabinet (selector (e.cabinet, 4.0f)),
          microphone (selector (e.microphone, 3.0f)),
          angle ((float) (e.angle - 1)),
          position (0.5f + 0.25f * (float) e.position()),
          distance (e.isClose() ? 0.0f : 1.0f)
    {
    }

    // The host rate at which the chain uses the entry's family.
    static double chainRateHz (int family) noexcept { return family == 0 ? 44100.0 : 48000.0; }
};

// Renders table entries through the cabinet stage at 44.1 kHz (family 0) or
// 48 kHz (family 1): what the whole chain plays with the amplifier, effects,
// gate and limiter off, one slot and a mono mix, apart from its fixed gains.
class CabinetChainSource
{
public:
    CabinetChainSource() : cabinet (std::make_unique<SaffrelCabinet>()) {}

    CabinetTableFigures::Rendered operator() (const TableEntry& e)
    {
        const TableEntrySettings s (e);
        const double rate = TableEntrySettings::chainRateHz (e.family);
        cabinet->setSampleRate ((float) rate);
        cabinet->setCabinetParam (SaffrelCabinet::cabIrType, 0.0f);
        cabinet->setCabinetParam (SaffrelCabinet::cabOn1, 1.0f);
        cabinet->setCabinetParam (SaffrelCabinet::cabOn2, 0.0f);
        cabinet->setCabinetParam (SaffrelCabinet::micPhase1, 0.0f);
        cabinet->setCabinetParam (SaffrelCabinet::cabType1, s.cabinet);
        cabinet->setCabinetParam (SaffrelCabinet::micType1, s.microphone);
        cabinet->setCabinetParam (SaffrelCabinet::micAngle1, s.angle);
        cabinet->setCabinetParam (SaffrelCabinet::mixAxis1, s.position);
        cabinet->setCabinetParam (SaffrelCabinet::micDistance1, s.distance);
        cabinet->parametersChanged();

        // Below 68 kHz the response is converted into the first half of the taps.
        const auto staged = cabinet->getStagedIr (0);
        return { { staged.begin(), staged.begin() + SaffrelCabinet::irLengthTaps / 2 }, rate };
    }

private:
    std::unique_ptr<SaffrelCabinet> cabinet;
};
