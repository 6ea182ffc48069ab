#pragma once

#include <cstddef>

// The built-in cabinet impulse responses: 80 sets of six responses of 8192 taps,
// one set per cabinet, rate family and microphone placement. Family 0 serves the
// 44.1 kHz family of host rates and is stored at 88200 Hz, family 1 the 48 kHz
// family at 96000 Hz. Within a set, responses 0..2 are at distance 0 and positions
// 0, 0.5 and 1 (cap to edge), responses 3..5 the same positions at distance 1.
class CabinetIrTable
{
public:
    static constexpr int tapsPerResponse = 8192;
    static constexpr int responsesPerSet = 6;
    static constexpr int numCabinets = 5;
    static constexpr int numFamilies = 2;
    static constexpr int placementsPerFamily = 8;
    static constexpr int numSets = numCabinets * numFamilies * placementsPerFamily;
    static constexpr std::size_t numValues = (std::size_t) numSets * responsesPerSet * tapsPerResponse;

    // Placement of a microphone (1 "Dynamic 57", 2 "Dynamic 441", 3 "Condenser 1",
    // 4 "Ribbon 1") and angle (1 straight, 2 angled) within a family.
    static constexpr int placement (int microphone, int angle) noexcept
    {
        constexpr int straightPlacementByMic[] = { 4, 2, 0, 6 };
        return straightPlacementByMic[microphone - 1] + (angle - 1);
    }

    // Cabinet 1..5, family 0..1, placement 0..7.
    static constexpr int setIndex (int cabinet, int family, int placementIndex) noexcept
    {
        return (cabinet - 1) * numFamilies * placementsPerFamily + family * placementsPerFamily + placementIndex;
    }

    // The whole table, read-only and shared by every instance.
    static const double* data() noexcept;

    // Size of the table as built into the plug-in: numValues doubles.
    static std::size_t embeddedBytes() noexcept;

    static const double* response (int set, int k) noexcept
    {
        return data() + ((std::size_t) set * responsesPerSet + (std::size_t) k) * tapsPerResponse;
    }
};
