#pragma once

#include "SmoothedSpectrum.h"
#include "resources/CabinetIrTable.h"

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

// One response of the built-in table: cabinet 1..5, microphone 1..4 (57, 441,
// condenser, ribbon), angle 1 straight or 2 angled, rate family 0 or 1, and
// response 0..5 (close at cap, middle, edge, then far at the same positions).
struct TableEntry
{
    int cabinet = 1, microphone = 1, angle = 1, family = 1, response = 0;

    bool isClose() const noexcept { return response < 3; }
    // Position on the speaker: 0 cap, 1 middle, 2 edge.
    int position() const noexcept { return response % 3; }
    // The entry's place in the table's order.
    int index() const noexcept
    {
        return CabinetIrTable::setIndex (cabinet, family, CabinetIrTable::placement (microphone, angle)) * CabinetIrTable::responsesPerSet
             + response;
    }
};

// The figures by which the built-in responses are judged, measured on what a
// listener hears: each response as the chain plays it (a source renders it, at
// its rate), read through fractional-octave smoothing. Each response takes one
// transform; blends of neighbouring responses are formed from their spectra, as
// the chain's blend and conversion are linear.
class CabinetTableFigures
{
public:
    // The chain's impulse response for an entry, and its sample rate.
    struct Rendered
    {
        std::vector<double> taps;
        double rateHz;
    };
    using Source = std::function<Rendered (const TableEntry&)>;

    static constexpr int numEntries = CabinetIrTable::numSets * CabinetIrTable::responsesPerSet;
    // Third-octave bands 100 Hz × 2^(i/3): i = 0..18 reach 6.4 kHz, 19 is 8 kHz.
    static constexpr int shapeBands = 18 + 1;
    static constexpr int highBands = shapeBands + 1;

    struct ResponseFigures
    {
        double rippleDb = 0.0;     // 1/24 octave minus 1 octave, RMS over 300 Hz..6 kHz
        double deepestDipDb = 0.0; // largest drop of 1/24 octave below 1 octave, 1..6 kHz
        double dipHz = 0.0;
        double level8kDb = 0.0;    // third octave at 8 kHz below the 200 Hz..5 kHz mean (negative)
        double fall5kTo10kDb = 0.0;
        double level100Db = 0.0;   // third octave at 100 Hz relative to the same mean
        double resonanceHz = 0.0;  // highest 1/6-octave level between 40 and 300 Hz
        // Third-octave levels, less their mean over 100 Hz..6.4 kHz.
        std::array<double, highBands> shapeDb {};
    };

    // A blend of two table neighbours (the second weighted by weight), and how
    // far its 1/12-octave level falls below the lower neighbour (40 Hz..12 kHz).
    struct BlendFigures
    {
        TableEntry from, to;
        double weight = 0.0;
        double notchDb = 0.0;
        double atHz = 0.0;
    };

    // Measures the given families (0: 44.1 kHz family, 1: 48 kHz family).
    CabinetTableFigures (const Source& source, std::vector<int> families)
    {
        RealFft fft (SmoothedSpectrum::figuresFftLength);
        for (int c = 1; c <= 5; ++c)
            for (int m = 1; m <= 4; ++m)
                for (int g = 1; g <= 2; ++g)
                    for (const int f : families)
                        measureSet (source, fft, { c, m, g, f, 0 });
    }

    // Every measured entry, in table order.
    void forEach (const std::function<void (const TableEntry&, const ResponseFigures&)>& visit) const
    {
        for (int c = 1; c <= 5; ++c)
            for (int m = 1; m <= 4; ++m)
                for (int g = 1; g <= 2; ++g)
                    for (int f = 0; f < 2; ++f)
                        for (int k = 0; k < 6; ++k)
                            if (const TableEntry e { c, m, g, f, k }; figures[(std::size_t) e.index()])
                                visit (e, *figures[(std::size_t) e.index()]);
    }

    bool has (const TableEntry& e) const { return figures[(std::size_t) e.index()].has_value(); }
    const ResponseFigures& operator[] (const TableEntry& e) const { return *figures[(std::size_t) e.index()]; }
    const std::vector<BlendFigures>& blends() const noexcept { return blendFigures; }

    // RMS difference of two shapes over 100 Hz..6.4 kHz.
    static double shapeDifferenceDb (const ResponseFigures& a, const ResponseFigures& b)
    {
        double sum = 0.0;
        for (int i = 0; i < shapeBands; ++i)
            sum += (a.shapeDb[(std::size_t) i] - b.shapeDb[(std::size_t) i]) * (a.shapeDb[(std::size_t) i] - b.shapeDb[(std::size_t) i]);
        return std::sqrt (sum / shapeBands);
    }

    // Largest difference, over the third octaves from 2 to 8 kHz, between what
    // angling the microphone does on two cabinets (same microphone, family and response).
    double angleContrastDb (TableEntry onA, int cabinetB) const
    {
        auto onB = onA;
        onB.cabinet = cabinetB;
        auto angled = [this] (TableEntry e, int i)
        {
            auto straight = e;
            straight.angle = 1;
            e.angle = 2;
            return (*this)[e].shapeDb[(std::size_t) i] - (*this)[straight].shapeDb[(std::size_t) i];
        };
        double largest = 0.0;
        for (int i = firstAngleBand; i < highBands; ++i)
            largest = std::max (largest, std::abs (angled (onA, i) - angled (onB, i)));
        return largest;
    }

    static double bandHz (int i) { return 100.0 * std::exp2 (i / 3.0); }

private:
    static constexpr int firstAngleBand = 13; // 2 kHz
    static constexpr double gridStepsPerOctave = 48.0;

    // From lowHz up in steps of 1/48 octave, and highHz itself.
    template <typename Visit>
    static void overGrid (double lowHz, double highHz, Visit visit)
    {
        const double octaves = std::log2 (highHz / lowHz);
        const int steps = (int) std::ceil (gridStepsPerOctave * octaves - 1e-9);
        for (int i = 0; i < steps; ++i)
            visit (lowHz * std::exp2 (i / gridStepsPerOctave));
        visit (highHz);
    }

    static ResponseFigures measure (const SmoothedSpectrum& s)
    {
        ResponseFigures r;

        double squares = 0.0;
        int points = 0;
        overGrid (300.0, 6000.0, [&] (double hz)
        {
            const double fine = s.levelDb (hz, 24.0) - s.levelDb (hz, 1.0);
            squares += fine * fine;
            ++points;
            if (hz >= 1000.0 && -fine > r.deepestDipDb)
            {
                r.deepestDipDb = -fine;
                r.dipHz = hz;
            }
        });
        r.rippleDb = std::sqrt (squares / points);

        double sum = 0.0;
        points = 0;
        overGrid (200.0, 5000.0, [&] (double hz) { sum += s.levelDb (hz, 3.0); ++points; });
        const double meanDb = sum / points;
        r.level8kDb = s.levelDb (8000.0, 3.0) - meanDb;
        r.level100Db = s.levelDb (100.0, 3.0) - meanDb;
        r.fall5kTo10kDb = s.levelDb (5000.0, 3.0) - s.levelDb (10000.0, 3.0);

        double highest = -1e9;
        overGrid (40.0, 300.0, [&] (double hz)
        {
            if (const double l = s.levelDb (hz, 6.0); l > highest)
            {
                highest = l;
                r.resonanceHz = hz;
            }
        });

        double shapeMean = 0.0;
        for (int i = 0; i < highBands; ++i)
        {
            r.shapeDb[(std::size_t) i] = s.levelDb (bandHz (i), 3.0);
            if (i < shapeBands)
                shapeMean += r.shapeDb[(std::size_t) i] / shapeBands;
        }
        for (auto& band : r.shapeDb)
            band -= shapeMean;
        return r;
    }

    static BlendFigures measureBlend (const SmoothedSpectrum& a, const SmoothedSpectrum& b, double weight)
    {
        const auto mix = SmoothedSpectrum::blend (a, b, weight);
        BlendFigures f;
        f.notchDb = 1e9;
        overGrid (40.0, 12000.0, [&] (double hz)
        {
            const double below = mix.levelDb (hz, 12.0) - std::min (a.levelDb (hz, 12.0), b.levelDb (hz, 12.0));
            if (below < f.notchDb)
            {
                f.notchDb = below;
                f.atHz = hz;
            }
        });
        f.weight = weight;
        return f;
    }

    void measureSet (const Source& source, RealFft& fft, TableEntry first)
    {
        std::vector<SmoothedSpectrum> spectra;
        for (int k = 0; k < 6; ++k)
        {
            auto e = first;
            e.response = k;
            const auto rendered = source (e);
            spectra.emplace_back (rendered.taps, rendered.rateHz, fft);
            figures[(std::size_t) e.index()] = measure (spectra.back());
        }

        auto blendOf = [&] (int from, int to, double weight)
        {
            auto f = measureBlend (spectra[(std::size_t) from], spectra[(std::size_t) to], weight);
            f.from = f.to = first;
            f.from.response = from;
            f.to.response = to;
            blendFigures.push_back (f);
        };
        // Halfway across the speaker at both distances, and three steps from close to far at each position.
        for (const int k : { 0, 1, 3, 4 })
            blendOf (k, k + 1, 0.5);
        for (int k = 0; k < 3; ++k)
            for (const double b : { 0.25, 0.5, 0.75 })
                blendOf (k, k + 3, b);
    }

    std::vector<std::optional<ResponseFigures>> figures = std::vector<std::optional<ResponseFigures>> ((std::size_t) numEntries);
    std::vector<BlendFigures> blendFigures;
};
