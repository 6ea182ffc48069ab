#include "resources/CabinetIrTable.h"

#include "dsp/convolution/RealFft.h"
#include "tools/cabplot/CabinetChainSource.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <vector>

namespace
{
constexpr int taps = CabinetIrTable::tapsPerResponse;
constexpr double familyRateHz[] { 88200.0, 96000.0 };

enum Cabinet { blackTolex2x12 = 1, redTolex1x12, blondeVintage1x10, ironGrill1x10, clothGrill1x8 };
enum Microphone { dynamic57 = 1, dynamic441, condenser, ribbon };
enum Response { closeCap, closeMiddle, closeEdge, farCap, farMiddle, farEdge };

// Power spectrum of one response, zero-padded for finer bins, read as the
// level of the continuous response it samples (divided by the rate).
class ResponseSpectrum
{
public:
    static constexpr int length = 2 * taps;

    ResponseSpectrum (const double* response, double rateHz) : rate (rateHz), power ((size_t) length / 2 + 1)
    {
        static RealFft fft (length);
        std::vector<double> buffer ((size_t) length, 0.0);
        std::copy (response, response + taps, buffer.begin());
        fft.forward (buffer.data(), buffer.data());
        for (int k = 0; k <= length / 2; ++k)
        {
            const double re = buffer[(size_t) k] / rate;
            const double im = k == 0 || k == length / 2 ? 0.0 : buffer[(size_t) (length / 2 + k)] / rate;
            power[(size_t) k] = (float) (re * re + im * im);
        }
    }

    // Mean power over [lowHz, highHz], in dB.
    double bandDb (double lowHz, double highHz) const
    {
        const auto first = (int) std::ceil (lowHz * length / rate);
        const auto last = (int) std::floor (highHz * length / rate);
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += power[(size_t) k];
        return 10.0 * std::log10 (sum / (last - first + 1));
    }

    // Relative to the midrange, which takes out each response's normalisation.
    double relativeDb (double lowHz, double highHz) const { return bandDb (lowHz, highHz) - bandDb (700.0, 1400.0); }

private:
    double rate;
    std::vector<float> power;
};

// Level in dB at one exact frequency, of the continuous response (divided by the rate).
double levelDbAt (const double* response, double rateHz, double hz)
{
    const std::complex<double> step = std::polar (1.0, -2.0 * std::numbers::pi * hz / rateHz);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (int i = 0; i < taps; ++i, phasor *= step)
        sum += response[i] * phasor;
    return 20.0 * std::log10 (std::abs (sum) / rateHz);
}

std::string describe (const TableEntry& e)
{
    std::ostringstream s;
    s << "cabinet " << e.cabinet << ", microphone " << e.microphone << ", angle " << e.angle << ", family " << e.family
      << ", response " << e.response;
    return s.str();
}

struct Placement : TableEntry
{
    const double* values() const { return CabinetIrTable::data() + (size_t) index() * taps; }

    // Computed once for all tests.
    const ResponseSpectrum& spectrum() const
    {
        static const auto all = []
        {
            std::vector<ResponseSpectrum> spectra;
            for (int i = 0; i < CabinetIrTable::numSets * CabinetIrTable::responsesPerSet; ++i)
                spectra.emplace_back (CabinetIrTable::data() + (size_t) i * taps, familyRateHz[i / CabinetIrTable::responsesPerSet / CabinetIrTable::placementsPerFamily % CabinetIrTable::numFamilies]);
            return spectra;
        }();
        return all[(size_t) index()];
    }

    std::string describe() const { return ::describe (*this); }
};

// Calls check for every cabinet, microphone, angle, family and response.
template <typename Check>
void forEveryPlacement (Check check)
{
    for (int c = 1; c <= 5; ++c)
        for (int m = 1; m <= 4; ++m)
            for (int g = 1; g <= 2; ++g)
                for (int f = 0; f < 2; ++f)
                    for (int k = 0; k < 6; ++k)
                        check (Placement { c, m, g, f, k });
}

// A character difference between two placements, the first expected to exceed
// the second by at least marginDb in the band, relative to the midrange.
struct Contrast
{
    const char* what;
    double lowHz, highHz, marginDb;
    Placement (*more) (Placement);
    Placement (*less) (Placement);
};
}

TEST (CabinetIrTable, IsEmbeddedWhole)
{
    EXPECT_EQ (CabinetIrTable::numValues, 3932160u);
    EXPECT_EQ (CabinetIrTable::embeddedBytes(), CabinetIrTable::numValues * sizeof (double));
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (CabinetIrTable::data()) % alignof (double), 0u);
    EXPECT_EQ (CabinetIrTable::response (79, 5) + taps, CabinetIrTable::data() + CabinetIrTable::numValues);
}

TEST (CabinetIrTable, EveryResponseKeepsItsEnvelope)
{
    int faults = 0;
    for (int set = 0; set < CabinetIrTable::numSets; ++set)
        for (int k = 0; k < CabinetIrTable::responsesPerSet; ++k)
        {
            const double* r = CabinetIrTable::response (set, k);
            const auto peakAt = (int) (std::max_element (r, r + taps, [] (double a, double b) { return std::abs (a) < std::abs (b); }) - r);
            double sum = 0.0, late = 0.0;
            bool finite = true;
            for (int i = 0; i < taps; ++i)
            {
                finite = finite && std::isfinite (r[i]);
                sum += r[i];
                if (i >= 4096)
                    late = std::max (late, std::abs (r[i]));
            }

            const bool ok = finite && std::abs (r[peakAt]) >= 0.87 && std::abs (r[peakAt]) <= 0.91 && peakAt >= 28
                         && peakAt <= 43 && late < 0.013 && sum >= -0.55 && sum <= 0.17 && r[taps - 1] != 0.0;
            if (! ok && ++faults <= 5)
                ADD_FAILURE() << "set " << set << ", response " << k << ": peak " << r[peakAt] << " at " << peakAt
                              << ", late " << late << ", sum " << sum << ", last " << r[taps - 1];
        }
    EXPECT_EQ (faults, 0);
}

// Each contrast holds for every other choice of cabinet, microphone, angle,
// family and position or distance, so a slip in the table's layout (a swapped
// cabinet, microphone, angle or response) shows here.
TEST (CabinetIrTable, PlacementsSoundLikeTheirNames)
{
    const Contrast contrasts[] {
        { "the 2 x 12 is fuller at 80-100 Hz than the 1 x 8", 80.0, 100.0, 12.0,
          [] (Placement p) { p.cabinet = blackTolex2x12; return p; }, [] (Placement p) { p.cabinet = clothGrill1x8; return p; } },
        { "the 2 x 12 is fuller at 80-100 Hz than the 1 x 12", 80.0, 100.0, 6.0,
          [] (Placement p) { p.cabinet = blackTolex2x12; return p; }, [] (Placement p) { p.cabinet = redTolex1x12; return p; } },
        { "the iron grille is brighter at 4.5-6.5 kHz than the cloth", 4500.0, 6500.0, 3.0,
          [] (Placement p) { p.cabinet = ironGrill1x10; return p; }, [] (Placement p) { p.cabinet = clothGrill1x8; return p; } },
        { "the 57 has more presence at 4-6 kHz than the ribbon", 4000.0, 6000.0, 3.0,
          [] (Placement p) { p.microphone = dynamic57; return p; }, [] (Placement p) { p.microphone = ribbon; return p; } },
        { "the condenser reaches lower at 40-60 Hz than the 57", 40.0, 60.0, 4.0,
          [] (Placement p) { p.microphone = condenser; return p; }, [] (Placement p) { p.microphone = dynamic57; return p; } },
        { "straight is brighter at 5-10 kHz than angled", 5000.0, 10000.0, 2.0,
          [] (Placement p) { p.angle = 1; return p; }, [] (Placement p) { p.angle = 2; return p; } },
        { "the cap is brighter at 4-8 kHz than the middle", 4000.0, 8000.0, 0.8,
          [] (Placement p) { p.response = p.response / 3 * 3; return p; }, [] (Placement p) { p.response = p.response / 3 * 3 + 1; return p; } },
        { "the middle is brighter at 4-8 kHz than the edge", 4000.0, 8000.0, 1.0,
          [] (Placement p) { p.response = p.response / 3 * 3 + 1; return p; }, [] (Placement p) { p.response = p.response / 3 * 3 + 2; return p; } },
        { "the edge is fuller at 100-300 Hz than the cap", 100.0, 300.0, 0.8,
          [] (Placement p) { p.response = p.response / 3 * 3 + 2; return p; }, [] (Placement p) { p.response = p.response / 3 * 3; return p; } },
        { "close has more low end at 80-200 Hz than far", 80.0, 200.0, 1.0,
          [] (Placement p) { p.response %= 3; return p; }, [] (Placement p) { p.response = p.response % 3 + 3; return p; } },
    };

    for (const auto& contrast : contrasts)
    {
        double worst = 1e9;
        std::string where;
        forEveryPlacement ([&] (const Placement& p)
        {
            const double more = contrast.more (p).spectrum().relativeDb (contrast.lowHz, contrast.highHz);
            const double less = contrast.less (p).spectrum().relativeDb (contrast.lowHz, contrast.highHz);
            if (more - less < worst)
            {
                worst = more - less;
                where = p.describe();
            }
        });
        EXPECT_GE (worst, contrast.marginDb) << contrast.what << ": only " << worst << " dB at " << where;
    }
}

// Both families sample one and the same response: at each family's own rate
// the magnitudes agree, where a family rendered at the other's rate would be
// off by the 8.8 % shift of every resonance.
TEST (CabinetIrTable, FamiliesAgreeAtTheirOwnRates)
{
    double worst = 0.0;
    std::string where;
    forEveryPlacement ([&] (const Placement& p)
    {
        if (p.family != 0)
            return;
        auto other = p;
        other.family = 1;
        for (const double hz : { 100.0, 1000.0, 2500.0, 4000.0, 8000.0 })
            if (const double d = std::abs (levelDbAt (p.values(), familyRateHz[0], hz) - levelDbAt (other.values(), familyRateHz[1], hz)); d > worst)
            {
                worst = d;
                where = p.describe() + " at " + std::to_string (hz) + " Hz";
            }
    });
    EXPECT_LT (worst, 0.35) << where;
}

// The build renders the table afresh; a second rendering must give the same bytes.
TEST (CabinetIrTable, MatchesAFreshRendering)
{
    const juce::TemporaryFile file (".bin");
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { SAFFREL_CABIRGEN_BINARY, "--table", file.getFile().getFullPathName() }));
    child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    ASSERT_EQ (child.getExitCode(), 0u);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.getFile().loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), CabinetIrTable::numValues * sizeof (double));
    EXPECT_EQ (std::memcmp (bytes.getData(), CabinetIrTable::data(), bytes.getSize()), 0);
}

namespace
{
// A figure that every response it applies to keeps within [low, high].
struct FigureBound
{
    const char* what;
    int responses; // how many it applies to
    double low, high;
    // The figure of an entry, or nothing where the bound does not apply.
    std::function<std::optional<double> (const TableEntry&)> figure;
};

constexpr double unbounded = std::numeric_limits<double>::infinity();

void expectWithin (const CabinetTableFigures& figures, const FigureBound& bound)
{
    int count = 0;
    double lowest = unbounded, highest = -unbounded;
    std::string lowestAt, highestAt;
    figures.forEach ([&] (const TableEntry& e, const CabinetTableFigures::ResponseFigures&)
    {
        const auto value = bound.figure (e);
        if (! value)
            return;
        ++count;
        if (*value < lowest)
        {
            lowest = *value;
            lowestAt = describe (e);
        }
        if (*value > highest)
        {
            highest = *value;
            highestAt = describe (e);
        }
    });
    EXPECT_EQ (count, bound.responses) << bound.what;
    EXPECT_GE (lowest, bound.low) << bound.what << " at " << lowestAt;
    EXPECT_LE (highest, bound.high) << bound.what << " at " << highestAt;
}
}

// Measured as the chain plays the table (the cabinet stage at 44.1 kHz for
// family 0 and 48 kHz for family 1, one slot, mono), once for all figures: the
// break-up of every speaker, the steep top of 12" and 10" cones, microphones
// and cone sizes that shape the sound their own way, blends without notches,
// and a low resonance where the box puts it.
TEST (CabinetIrTable, ResponsesSoundLikeMikedSpeakers)
{
    CabinetChainSource source;
    const CabinetTableFigures t (std::ref (source), { 0, 1 });

    auto close57 = [] (const TableEntry& e) { return e.microphone == dynamic57 && e.angle == 1 && e.response == closeCap; };
    auto tenOrTwelve = [] (const TableEntry& e) { return e.cabinet != clothGrill1x8; };
    const FigureBound bounds[] {
        { "ripple of a straight close response (dB)", 120, 1.5, 4.0,
          [&] (const TableEntry& e) -> std::optional<double> { if (e.angle == 1 && e.isClose()) return t[e].rippleDb; return {}; } },
        { "deepest dip below the octave, 57 straight close on the cap (dB)", 10, 6.0, unbounded,
          [&] (const TableEntry& e) -> std::optional<double> { if (close57 (e)) return t[e].deepestDipDb; return {}; } },
        { "8 kHz against the 200 Hz-5 kHz mean, 12\" and 10\" dynamics and ribbon (dB)", 288, -unbounded, -18.0,
          [&] (const TableEntry& e) -> std::optional<double> { if (tenOrTwelve (e) && e.microphone != condenser) return t[e].level8kDb; return {}; } },
        { "8 kHz against the 200 Hz-5 kHz mean, 12\" and 10\" condenser (dB)", 96, -unbounded, -12.0,
          [&] (const TableEntry& e) -> std::optional<double> { if (tenOrTwelve (e) && e.microphone == condenser) return t[e].level8kDb; return {}; } },
        { "fall from 5 to 10 kHz, 12\" and 10\" (dB)", 384, 20.0, unbounded,
          [&] (const TableEntry& e) -> std::optional<double> { if (tenOrTwelve (e)) return t[e].fall5kTo10kDb; return {}; } },
        { "shape difference to the nearest other microphone (dB)", 480, 1.5, unbounded,
          [&] (const TableEntry& e) -> std::optional<double>
          {
              double nearest = unbounded;
              for (int m = dynamic57; m <= ribbon; ++m)
              {
                  auto other = e;
                  other.microphone = m;
                  if (m != e.microphone)
                      nearest = std::min (nearest, CabinetTableFigures::shapeDifferenceDb (t[e], t[other]));
              }
              return nearest;
          } },
        { "angling on a 12\" against angling on the 8\", largest difference 2-8 kHz (dB)", 96, 1.0, unbounded,
          [&] (const TableEntry& e) -> std::optional<double>
          {
              if ((e.cabinet == blackTolex2x12 || e.cabinet == redTolex1x12) && e.angle == 1)
                  return t.angleContrastDb (e, clothGrill1x8);
              return {};
          } },
        { "low resonance, 57 straight close on the cap (Hz)", 10, 70.0, 180.0,
          [&] (const TableEntry& e) -> std::optional<double> { if (close57 (e)) return t[e].resonanceHz; return {}; } },
        { "100 Hz against the 200 Hz-5 kHz mean, 57 straight close on the cap (dB)", 10, -10.0, unbounded,
          [&] (const TableEntry& e) -> std::optional<double> { if (close57 (e)) return t[e].level100Db; return {}; } },
    };
    for (const auto& bound : bounds)
        expectWithin (t, bound);

    // Halfway between positions at both distances, and a quarter, half and three
    // quarters of the way out at each position, in every set.
    ASSERT_EQ (t.blends().size(), 80u * 13u);
    const auto deepest = *std::min_element (t.blends().begin(), t.blends().end(), [] (const auto& a, const auto& b) { return a.notchDb < b.notchDb; });
    EXPECT_GE (deepest.notchDb, -3.0) << "blend of " << describe (deepest.from) << " and response " << deepest.to.response
                                      << " (weight " << deepest.weight << ") at " << deepest.atHz << " Hz";
}

// The measuring itself, on responses whose figures follow by hand: a unit
// impulse is flat (no ripple, no dip, no fall, a flat shape), and blending it
// with itself two samples later at 48 kHz is (1 + w (e^(-2 j w T) - 1)): at
// 12 kHz, half and half cancel, leaving over the 1/12-octave band the mean of
// sin^2 within pi/2 x 2^(+-1/24), about 0.00069 (-31.6 dB); a quarter or three
// quarters leave |1 - 2w| = 0.5 (-6 dB).
TEST (CabinetIrTable, FiguresOfResponsesWithKnownSpectra)
{
    auto source = [] (const TableEntry& e)
    {
        std::vector<double> taps (64, 0.0);
        taps[e.isClose() ? 0 : 2] = 1.0;
        return CabinetTableFigures::Rendered { taps, 48000.0 };
    };
    const CabinetTableFigures t (source, { 1 });

    const auto& flat = t[TableEntry { blackTolex2x12, dynamic57, 1, 1, closeCap }];
    EXPECT_NEAR (flat.rippleDb, 0.0, 1e-9);
    EXPECT_NEAR (flat.deepestDipDb, 0.0, 1e-9);
    EXPECT_NEAR (flat.level8kDb, 0.0, 1e-9);
    EXPECT_NEAR (flat.fall5kTo10kDb, 0.0, 1e-9);
    for (const double band : flat.shapeDb)
        EXPECT_NEAR (band, 0.0, 1e-9);

    for (const auto& blend : t.blends())
    {
        const bool acrossDistance = blend.from.response + 3 == blend.to.response;
        const double expectedDb = ! acrossDistance ? 0.0 : blend.weight == 0.5 ? -31.6 : -6.02;
        EXPECT_NEAR (blend.notchDb, expectedDb, 0.2) << "weight " << blend.weight;
        if (acrossDistance)
        {
            EXPECT_NEAR (blend.atHz, 12000.0, 1.0);
        }
    }
}
