#pragma once

#include "ConeBreakUp.h"
#include "MagnitudeSection.h"

#include <cstdint>
#include <vector>

// Where one microphone stands: cabinet 1..5, microphone 1..4 (57, 441,
// condenser, ribbon), angle 1 straight or 2 angled, position 0 (cap) to 1
// (edge) and distance 0 (on the grille) to 1.
struct MicPlacement
{
    int cabinet = 1;
    int microphone = 1;
    int angle = 1;
    double position = 0.0;
    double distance = 0.0;
};

// The physical description of one miked cabinet, independent of sample rate:
// the magnitude of the speaker in its box, through its grille, as the
// microphone hears it at its place; the sound's arrival time, the same for
// every placement of one cabinet and microphone so that placements blend
// without combing; the few early arrivals after it (the wave from an open
// back, the baffle's edge, the second cone of a 2 x 12, the room's floor and
// walls); and the level and decay of the diffuse room tail.
class MikedCabinetModel
{
public:
    struct Reflection
    {
        double delaySeconds; // after the direct sound
        double gain;         // relative to the direct sound
        double absorptionHz; // first-order loss of top end on the way
    };

    explicit MikedCabinetModel (const MicPlacement& placement);

    double magnitudeSquared (double hz) const noexcept;

    // The time on which the direct sounds' peaks of placements rendered
    // together are centred.
    double peakSeconds() const noexcept { return arrivalSeconds; }

    const std::vector<Reflection>& reflections() const noexcept { return echoes; }

    // Standard deviation of the diffuse tail at its onset, relative to the
    // direct sound's peak, and its shape.
    double tailLevel() const noexcept { return tailStart; }
    static constexpr double tailOnsetSeconds = 0.004;
    static constexpr double tailRiseSeconds = 0.003;
    static constexpr double tailDecaySeconds = 0.018;
    static constexpr double tailAbsorptionHz = 3000.0;

    // Seed of the tail's noise; distinct for every placement.
    std::uint64_t tailSeed() const noexcept { return seed; }

private:
    std::vector<MagnitudeSection> sections;
    ConeBreakUp breakUp;
    // A directional microphone near a source lifts the bass by 1 + (fp / f)^2,
    // fp = gradient share × c / (2 pi × distance from the source).
    double proximityHz = 0.0;
    // Heard off its axis, a cone beams its top away: power (1 + (f / fb)^2)^-1.5,
    // the smoothed envelope of a piston's directivity, fb falling with its
    // radius; 0 on the axis.
    double beamingHz = 0.0;
    std::vector<Reflection> echoes;
    double arrivalSeconds = 0.0;
    double tailStart = 0.0;
    std::uint64_t seed = 0;
};
