#include "MikedCabinetModel.h"

#include "SplitMix64.h"

#include <array>
#include <cmath>

namespace
{
using Section = MagnitudeSection;

struct Bell
{
    double hz, q, gainDb;
};

// The speaker in its box. The low resonance is the cone on the air spring of the
// enclosure; an open back adds the front-to-back cancellation below it. The
// break-up peaks are the cone's ringing modes, strongest on the cap; the roll-off
// is cone mass and voice-coil inductance together.
struct CabinetVoicing
{
    double resonanceHz, resonanceQ;
    double subsonicHz;      // first-order loss below the resonance (box leaks, suspension)
    double openBackHz;      // 0 for a closed back
    Bell body;              // low-mid weight of the box
    Bell scoop;
    Bell box;               // a boxy standing wave (small cabinets)
    std::array<Bell, 3> breakUp;
    Bell coneDip;
    double rollOffHz;
    double grilleShelfHz, grilleShelfDb; // cloth damps the top smoothly
    double grilleLowpassHz;              // 0: none
    Bell grilleRing;                     // a metal grille rings and notches the top
    Bell grilleNotch;
    int speakers;
};

constexpr Bell none { 1000.0, 1.0, 0.0 };

constexpr std::array<CabinetVoicing, 5> cabinets {{
    // 1 "Black Tolex (2 x 12)": large closed back, deep and full.
    { 88.0, 1.5, 45.0, 0.0, { 160.0, 0.8, 2.5 }, { 450.0, 1.0, -2.0 }, none,
      {{ { 1500.0, 2.5, 2.5 }, { 2500.0, 3.0, 4.0 }, { 3500.0, 3.5, 3.0 } }}, { 4200.0, 4.0, -5.0 },
      5000.0, 5000.0, -1.0, 0.0, none, none, 2 },
    // 2 "Red Tolex(1 x 12)": open back, tighter low end.
    { 108.0, 1.2, 50.0, 90.0, { 220.0, 0.9, 1.0 }, { 520.0, 1.0, -1.5 }, none,
      {{ { 1200.0, 2.0, 2.0 }, { 2300.0, 3.0, 4.0 }, { 3300.0, 4.0, 3.5 } }}, { 4500.0, 4.0, -4.0 },
      5500.0, 5000.0, -1.0, 0.0, none, none, 1 },
    // 3 "Blonde Vintage (1 x 10)": open back, forward mids, soft break-up.
    { 125.0, 1.1, 60.0, 110.0, { 300.0, 0.9, 1.0 }, { 600.0, 1.2, -0.5 }, { 1000.0, 1.2, 2.5 },
      {{ { 2000.0, 2.5, 2.5 }, { 3000.0, 3.5, 3.0 }, { 4000.0, 4.0, 2.5 } }}, { 4800.0, 4.0, -4.0 },
      5800.0, 4500.0, -1.5, 0.0, none, none, 1 },
    // 4 "Iron Grill (1 x 10)": closed back; the perforated metal grille rings near
    // 5 kHz and notches the very top.
    { 135.0, 1.3, 70.0, 0.0, { 250.0, 0.9, 1.0 }, { 600.0, 1.0, -1.0 }, { 1100.0, 1.5, 1.5 },
      {{ { 1700.0, 3.0, 1.5 }, { 2200.0, 3.0, 3.0 }, { 3400.0, 4.0, 3.5 } }}, { 4000.0, 5.0, -3.0 },
      6000.0, 5000.0, 0.0, 0.0, { 5200.0, 3.0, 4.0 }, { 7800.0, 3.0, -9.0 }, 1 },
    // 5 "Cloth Grill (1 x 8)": small and boxy, behind a heavy cloth.
    { 175.0, 1.6, 90.0, 0.0, { 300.0, 1.0, 0.0 }, { 450.0, 1.0, 0.0 }, { 650.0, 1.8, 5.0 },
      {{ { 1300.0, 2.5, 2.0 }, { 2800.0, 3.0, 3.0 }, { 4200.0, 3.5, 2.5 } }}, { 5000.0, 4.0, -3.0 },
      6400.0, 3500.0, -3.0, 9000.0, none, none, 1 },
}};

// The microphone: its own low cut, the proximity effect that a directional
// capsule adds up close, its presence and top end, and what it loses off axis.
struct MicVoicing
{
    double lowCutHz, lowCutQ;     // second order when lowCutQ > 0, else first order
    double proximityHz, proximityCloseDb, proximityFarDb;
    std::array<Bell, 2> presence;
    double topShelfHz, topShelfDb;
    double topRollHz, topRollQ;
    double offAxisHz, offAxisDb, offAxisRollHz;
    double roomPickup;            // relative pick-up of the room (polar pattern)
};

constexpr std::array<MicVoicing, 4> microphones {{
    // 1 "Dynamic 57": low cut, strong proximity, presence peak near 5 kHz.
    { 100.0, 0.6, 200.0, 6.5, 1.0, {{ { 2200.0, 0.9, 1.5 }, { 5200.0, 1.4, 5.0 } }}, 8000.0, 0.0, 11000.0, 1.0,
      2500.0, -5.0, 9000.0, 0.85 },
    // 2 "Dynamic 441": flatter and smoother, a broad gentle lift.
    { 60.0, 0.0, 170.0, 4.5, 0.8, {{ { 4200.0, 0.5, 2.0 }, none }}, 8000.0, 0.0, 15000.0, 0.65,
      3000.0, -3.5, 12000.0, 0.9 },
    // 3 "Condenser 1": extended both ways, bright on top.
    { 22.0, 0.0, 140.0, 5.0, 0.5, {{ { 10000.0, 0.8, 2.5 }, none }}, 4000.0, 4.0, 21000.0, 0.7,
      4500.0, -3.5, 14000.0, 1.1 },
    // 4 "Ribbon 1": figure of eight, big proximity, dark and soft on top.
    { 28.0, 0.0, 150.0, 8.0, 2.0, {{ none, none }}, 2500.0, -3.5, 7500.0, 0.6,
      3500.0, -2.0, 10000.0, 1.35 },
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

constexpr double speedOfSoundMetresPerSecond = 343.0;
constexpr double closeDistanceMetres = 0.025;
constexpr double farDistanceMetres = 0.15;
constexpr double twinConeSpacingMetres = 0.32;
constexpr double closeArrivalSeconds = 0.345e-3;
constexpr double arrivalSpreadSeconds = 0.05e-3;
constexpr int coneModes = 6;
constexpr double tailCloseLevel = 0.0006;
constexpr double tailFarLevel = 0.0025;

double lerp (double a, double b, double t) noexcept { return a + (b - a) * t; }

Section bell (const Bell& b, double gainScale = 1.0) { return Section::peak (b.hz, b.q, b.gainDb * gainScale); }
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
    const double coneFocus = 1.0 - 0.4 * edge;

    // Speaker in its box.
    sections.push_back (Section::highpass2 (cab.resonanceHz, cab.resonanceQ));
    sections.push_back (Section::highpass1 (cab.subsonicHz));
    if (cab.openBackHz > 0.0)
        sections.push_back (Section::highpass2 (cab.openBackHz, 0.6));
    sections.push_back (bell (cab.body));
    sections.push_back (bell (cab.scoop));
    sections.push_back (bell (cab.box));
    for (const auto& mode : cab.breakUp)
        sections.push_back (bell (mode, coneFocus));
    sections.push_back (bell (cab.coneDip, coneFocus));
    sections.push_back (Section::lowpass2 (cab.rollOffHz, 0.8));
    sections.push_back (Section::lowpass2 (1.4 * cab.rollOffHz, 0.55));

    // Smaller irregular cone modes, each speaker its own; which of them the
    // microphone hears depends on where it points.
    SplitMix64 modes (0x5eedu + (std::uint64_t) p.cabinet);
    for (int i = 0; i < coneModes; ++i)
    {
        const double hz = 600.0 * std::pow (5500.0 / 600.0, modes.unit());
        const double q = 5.0 + 4.0 * modes.unit();
        const double capDb = 3.0 * modes.unit() - 1.5;
        const double edgeDb = 3.0 * modes.unit() - 1.5;
        sections.push_back (Section::peak (hz, q, lerp (capDb, edgeDb, edge)));
    }

    // Grille.
    sections.push_back (Section::highShelf (cab.grilleShelfHz, cab.grilleShelfDb));
    if (cab.grilleLowpassHz > 0.0)
        sections.push_back (Section::lowpass1 (cab.grilleLowpassHz));
    sections.push_back (bell (cab.grilleRing));
    sections.push_back (bell (cab.grilleNotch));

    // Position on the cone: the cap is bright, the edge darker and fuller.
    sections.push_back (Section::highShelf (2000.0, 1.5 - 5.0 * edge));
    sections.push_back (Section::lowpass1 (16000.0 * std::pow (0.25, edge)));
    sections.push_back (Section::lowShelf (300.0, 3.0 * edge));

    // Microphone.
    sections.push_back (mic.lowCutQ > 0.0 ? Section::highpass2 (mic.lowCutHz, mic.lowCutQ)
                                          : Section::highpass1 (mic.lowCutHz));
    sections.push_back (Section::lowShelf (mic.proximityHz, lerp (mic.proximityCloseDb, mic.proximityFarDb, b)));
    for (const auto& peak : mic.presence)
        sections.push_back (bell (peak, angled ? 0.6 : 1.0));
    sections.push_back (Section::highShelf (mic.topShelfHz, mic.topShelfDb));
    sections.push_back (Section::lowpass2 (mic.topRollHz, mic.topRollQ));
    if (angled)
    {
        sections.push_back (Section::highShelf (mic.offAxisHz, mic.offAxisDb));
        sections.push_back (Section::lowpass1 (mic.offAxisRollHz));
    }

    // Arrival and reflections.
    arrivalSeconds = closeArrivalSeconds + arrivalSpreadSeconds * b;
    const double metres = lerp (closeDistanceMetres, farDistanceMetres, b);

    if (cab.speakers == 2)
    {
        // The neighbouring cone, heard from the side.
        const double path = std::sqrt (twinConeSpacingMetres * twinConeSpacingMetres + metres * metres);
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
    double m = 1.0;
    for (const auto& s : sections)
        m *= s.magnitudeSquared (hz);
    return m;
}
