#include "MikedCabinetModel.h"

#include "SplitMix64.h"

#include <array>
#include <cmath>
#include <numbers>

namespace
{
using Section = MagnitudeSection;

struct Bell
{
    double hz, q, gainDb;
};

// The speaker in its box. The low resonance is the cone on its suspension and,
// in a closed box, on the air spring inside; an open back lets the back wave
// round the box, which cancels the front below the frequency whose half
// wavelength is that path. Above the piston range the cone breaks up into its
// own modes (seeded per speaker), and mass and voice-coil inductance together
// roll the top off steeply.
struct CabinetVoicing
{
    double coneRadiusMetres;  // radiating radius, a little under the nominal size
    double resonanceHz, resonanceQ;
    double subsonicHz;        // second-order loss below the resonance (leaks, suspension)
    double backPathMetres;    // open back: the back wave's extra path; 0 when closed
    double baffleEdgeMetres;  // from the cone's centre to the nearest edge of the baffle
    Bell body;                // low-mid weight of the box
    Bell box;                 // a standing wave between the box's walls
    double topHz;             // the cone's roll-off, sixth order
    std::uint64_t speakerSeed; // of its break-up modes
    double grilleShelfHz, grilleShelfDb; // cloth damps the top smoothly
    double grilleLowpassHz;              // 0: none
    Bell grilleRing;                     // a metal grille rings and notches the top
    Bell grilleNotch;
    int speakers;
};

constexpr Bell none { 1000.0, 1.0, 0.0 };

constexpr std::array<CabinetVoicing, 5> cabinets {{
    // 1 "Black Tolex (2 x 12)": large closed back, deep and full.
    { 0.125, 90.0, 1.9, 50.0, 0.0, 0.34, { 170.0, 0.9, 2.0 }, { 620.0, 2.0, -1.5 },
      4600.0, 0x12a1u, 5000.0, -1.0, 0.0, none, none, 2 },
    // 2 "Red Tolex(1 x 12)": open back, tighter low end.
    { 0.125, 104.0, 1.3, 55.0, 0.45, 0.24, { 230.0, 0.9, 1.0 }, { 900.0, 2.0, 0.0 },
      4650.0, 0x12b2u, 5000.0, -1.0, 0.0, none, none, 1 },
    // 3 "Blonde Vintage (1 x 10)": open back, forward mids.
    { 0.105, 118.0, 1.3, 60.0, 0.40, 0.22, { 300.0, 0.9, 1.0 }, { 1000.0, 1.2, 2.0 },
      5300.0, 0x10c3u, 4500.0, -1.5, 0.0, none, none, 1 },
    // 4 "Iron Grill (1 x 10)": closed back; the perforated metal grille rings near
    // 5 kHz and notches the very top.
    { 0.105, 128.0, 1.4, 65.0, 0.0, 0.2, { 250.0, 0.9, 1.0 }, { 1100.0, 1.5, 1.5 },
      5700.0, 0x10d4u, 5000.0, 0.0, 0.0, { 5200.0, 2.5, 5.0 }, { 7800.0, 3.0, -9.0 }, 1 },
    // 5 "Cloth Grill (1 x 8)": small and boxy, behind a heavy cloth.
    { 0.085, 150.0, 1.6, 105.0, 0.0, 0.16, { 300.0, 1.0, 0.0 }, { 650.0, 1.8, 4.0 },
      5800.0, 0x08e5u, 3500.0, -3.0, 9000.0, none, none, 1 },
}};

// The microphone: the share of pressure gradient in its pattern (which sets
// its proximity lift), the low cut that keeps it flat at a normal distance,
// the resonances of its capsule, its top end, and the top its capsule loses to
// sound from off its axis.
struct MicVoicing
{
    double gradientShare;         // 0 pressure (omni), 0.5 cardioid, 1 figure of eight
    double lowCutHz, lowCutQ;     // second order when lowCutQ > 0, else first order
    std::array<Bell, 3> voice;
    double topShelfHz, topShelfDb;
    double topRollHz, topRollQ;
    double offAxisHz, offAxisDb;
    double roomPickup;            // relative pick-up of the room (polar pattern)
};

constexpr std::array<MicVoicing, 4> microphones {{
    // 1 "Dynamic 57": cardioid with a strong bass cut, a small dip at 2.5 kHz
    // and the capsule's presence resonance near 5.5 kHz.
    { 0.5, 140.0, 0.65, {{ { 2500.0, 1.5, -1.5 }, { 5500.0, 1.6, 6.0 }, { 600.0, 0.8, -1.0 } }},
      8000.0, 0.0, 11000.0, 1.0, 5000.0, -2.0, 0.85 },
    // 2 "Dynamic 441": supercardioid, full at the bottom, scooped in the low
    // mids, with a broad lift centred well below the 57's.
    { 0.63, 60.0, 0.7, {{ { 2500.0, 0.8, 5.0 }, { 500.0, 0.9, -2.5 }, { 7500.0, 2.0, -3.0 } }},
      8000.0, 0.0, 12000.0, 0.65, 4500.0, -2.5, 0.9 },
    // 3 "Condenser 1": large-diaphragm cardioid, open at both ends, a broad
    // soft dip in the upper mids and an airy top.
    { 0.5, 30.0, 0.0, {{ { 2000.0, 0.5, -2.5 }, { 12000.0, 1.2, 2.5 }, none }},
      8000.0, 1.0, 21000.0, 0.7, 3000.0, -3.5, 1.1 },
    // 4 "Ribbon 1": figure of eight, the biggest proximity lift (trimmed by its
    // built-in bass cut for close work), dark and soft on top.
    { 1.0, 100.0, 0.6, {{ { 800.0, 0.6, 2.0 }, none, none }},
      3000.0, -5.0, 10000.0, 0.6, 3500.0, -2.0, 1.35 },
}};

// Room reflections of the miking position: delay after the direct sound (ms)
// close and far, and the share of the sound that the surface sends back. The
// gain follows from spreading: the direct path over the reflected one.
struct RoomPath
{
    double closeMs, farMs, reflectivity, absorptionHz;
};

constexpr std::array<RoomPath, 4> roomPaths {{
    { 3.2, 2.6, 0.9, 6000.0 },   // floor
    { 5.0, 4.4, 0.7, 4000.0 },   // side wall
    { 7.3, 6.8, 0.6, 3000.0 },   // ceiling
    { 11.1, 10.2, 0.6, 2500.0 }, // rear wall
}};

constexpr double pi = std::numbers::pi;
constexpr double speedOfSoundMetresPerSecond = 343.0;
constexpr double closeDistanceMetres = 0.025;
constexpr double farDistanceMetres = 0.3;
// Near a cone the microphone hears a source spread over it: its distance from
// the acoustic centre is never less than this share of the cone's radius.
constexpr double acousticCentreShare = 0.8;
constexpr double twinConeSpacingMetres = 0.32;
// The peaks of a set of placements are centred here, well inside the taps
// (28 to 43 at 88.2 and 96 kHz) where every response must peak.
constexpr double directPeakSeconds = 0.38e-3;
// An angled microphone hears the cone this far off its axis (sine of the
// angle); the beaming is (1 + (x / beamingKa)^2)^-1.5 in power, x = ka sin(angle).
constexpr double angledSine = 0.3;
constexpr double beamingKa = 2.2;
constexpr int breakUpModes = 8;
constexpr double breakUpLowHz = 1000.0, breakUpHighHz = 6000.0;
constexpr double tailCloseLevel = 0.0006;
constexpr double tailFarLevel = 0.0025;

double lerp (double a, double b, double t) noexcept { return a + (b - a) * t; }

Section bell (const Bell& b, double gainScale = 1.0) { return Section::peak (b.hz, b.q, b.gainDb * gainScale); }

// The speaker's break-up as heard at the placement: every speaker rings its own
// way. A mode's pressure at the microphone follows its shape across the cone,
// a standing wave whose phase moves on from the cap to the edge, so a mode
// strong at the cap may be weak or reversed at the edge; from further off the
// microphone hears an average of the cone.
ConeBreakUp breakUpOf (const CabinetVoicing& cab, double edge, double distance)
{
    ConeBreakUp modes;
    SplitMix64 random (cab.speakerSeed);
    const double reach = 1.0 - 0.25 * distance;
    for (int i = 0; i < breakUpModes; ++i)
    {
        const double step = (i + 0.2 + 0.6 * random.unit()) / breakUpModes;
        const double hz = breakUpLowHz * std::pow (breakUpHighHz / breakUpLowHz, step);
        const double q = 7.0 + 9.0 * random.unit();
        const double phaseAtCap = 2.0 * pi * random.unit();
        const double phaseToEdge = pi * (0.3 + 0.5 * random.unit());
        modes.add ({ hz, q, 0.8 * reach * std::cos (phaseAtCap + phaseToEdge * edge) });
    }

    // Where the surround moves against the cone, the two cancel: one deep dip.
    const double hz = 1400.0 * std::pow (3.0, random.unit());
    modes.add ({ hz, 6.0 + 4.0 * random.unit(), reach * lerp (-0.82, -0.6, edge) });
    return modes;
}
}

MikedCabinetModel::MikedCabinetModel (const MicPlacement& p)
{
    const auto& cab = cabinets[(size_t) (p.cabinet - 1)];
    const auto& mic = microphones[(size_t) (p.microphone - 1)];
    const bool angled = p.angle == 2;
    const double b = p.distance;

    // From further away the microphone hears the cone more as a whole, so the
    // difference between cap and edge shrinks.
    const double edge = p.position * (1.0 - 0.3 * b);

    // Speaker in its box.
    sections.push_back (Section::highpass2 (cab.resonanceHz, cab.resonanceQ));
    sections.push_back (Section::highpass2 (cab.subsonicHz, 0.6));
    sections.push_back (bell (cab.body));
    sections.push_back (bell (cab.box));
    sections.push_back (Section::lowpass2 (cab.topHz, 0.85));
    sections.push_back (Section::lowpass2 (1.1 * cab.topHz, 0.62));
    sections.push_back (Section::lowpass2 (1.2 * cab.topHz, 0.54));
    breakUp = breakUpOf (cab, edge, b);

    // Grille.
    sections.push_back (Section::highShelf (cab.grilleShelfHz, cab.grilleShelfDb));
    if (cab.grilleLowpassHz > 0.0)
        sections.push_back (Section::lowpass1 (cab.grilleLowpassHz));
    sections.push_back (bell (cab.grilleRing));
    sections.push_back (bell (cab.grilleNotch));

    // Position on the cone: the cap is bright, the edge darker and fuller.
    sections.push_back (Section::highShelf (2000.0, 1.5 - 6.5 * edge));
    sections.push_back (Section::lowpass1 (16000.0 * std::pow (0.4, edge)));
    sections.push_back (Section::lowShelf (300.0, 3.0 * edge));

    // Microphone.
    const double metres = lerp (closeDistanceMetres, farDistanceMetres, b);
    const double fromCentre = std::hypot (metres, acousticCentreShare * cab.coneRadiusMetres);
    proximityHz = mic.gradientShare * speedOfSoundMetresPerSecond / (2.0 * pi * fromCentre);
    sections.push_back (mic.lowCutQ > 0.0 ? Section::highpass2 (mic.lowCutHz, mic.lowCutQ)
                                          : Section::highpass1 (mic.lowCutHz));
    for (const auto& peak : mic.voice)
        sections.push_back (bell (peak, angled ? 0.8 : 1.0));
    sections.push_back (Section::highShelf (mic.topShelfHz, mic.topShelfDb));
    sections.push_back (Section::lowpass2 (mic.topRollHz, mic.topRollQ));
    if (angled)
    {
        sections.push_back (Section::highShelf (mic.offAxisHz, mic.offAxisDb));
        beamingHz = beamingKa * speedOfSoundMetresPerSecond / (2.0 * pi * cab.coneRadiusMetres * angledSine);
    }

    // What arrives after the direct sound.
    arrivalSeconds = directPeakSeconds;
    if (cab.backPathMetres > 0.0)
    {
        // The back wave, out of phase, dulled by the box it travels round.
        const double path = metres + cab.backPathMetres;
        echoes.push_back ({ cab.backPathMetres / speedOfSoundMetresPerSecond, -0.8 * fromCentre / path, 700.0 });
    }
    {
        // The baffle's edge sends back a weaker, inverted copy (diffraction).
        const double path = std::hypot (cab.baffleEdgeMetres, metres);
        echoes.push_back ({ (path + cab.baffleEdgeMetres - metres) / speedOfSoundMetresPerSecond,
                            -0.3 * metres / (path + cab.baffleEdgeMetres), 3000.0 });
    }
    if (cab.speakers == 2)
    {
        // The neighbouring cone, heard from the side.
        const double path = std::hypot (twinConeSpacingMetres, metres);
        echoes.push_back ({ (path - metres) / speedOfSoundMetresPerSecond, 0.35 * metres / path, 1800.0 });
    }

    for (const auto& room : roomPaths)
    {
        const double delaySeconds = 1e-3 * lerp (room.closeMs, room.farMs, b);
        const double gain = room.reflectivity * metres / (metres + speedOfSoundMetresPerSecond * delaySeconds);
        echoes.push_back ({ delaySeconds, mic.roomPickup * gain, room.absorptionHz });
    }

    tailStart = mic.roomPickup * lerp (tailCloseLevel, tailFarLevel, b);
    seed = ((((std::uint64_t) p.cabinet * 8 + (std::uint64_t) p.microphone) * 4 + (std::uint64_t) p.angle) * 1024
            + (std::uint64_t) std::lround (p.position * 16.0)) * 1024 + (std::uint64_t) std::lround (b * 16.0);
}

double MikedCabinetModel::magnitudeSquared (double hz) const noexcept
{
    // Nothing at DC (where the proximity lift would be unbounded).
    if (hz <= 0.0)
        return 0.0;

    double m = breakUp.magnitudeSquared (hz);
    for (const auto& s : sections)
        m *= s.magnitudeSquared (hz);

    const double lift = proximityHz / hz;
    m *= 1.0 + lift * lift;
    if (beamingHz > 0.0)
    {
        const double x2 = (hz / beamingHz) * (hz / beamingHz);
        m /= (1.0 + x2) * std::sqrt (1.0 + x2);
    }
    return m;
}
