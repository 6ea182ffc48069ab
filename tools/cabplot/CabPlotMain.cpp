// Measures the built-in cabinet responses as the chain plays them and plots the
// close ones.
//
//   saffrel-cabplot [--host BINARY | --table FILE] [--check-host BINARY] [--list] [--png FILE]
//
// Without --host every response is rendered through the cabinet stage of this
// build, at 44.1 kHz (family 0) and 48 kHz (family 1). With --host each response
// of the 48 kHz family is rendered instead as an impulse through the whole
// processor of a headless host (any build, so an older table can be measured
// the same way): amplifier, effects, gate and limiter off, one slot, mono.
// --table reads a raw table file at its stored rates, without the chain.
// --list prints every response's own figures.
// --check-host compares the two ways on a few responses. --png draws the 20
// close responses (five cabinets, four microphones; straight, on the cap).

#include "CabinetChainSource.h"
#include "CabinetTableFigures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace
{
// Indexed by panel, which is the cabinet number less one; the order follows TableEntry's cabinets
// 1..5, so cabinets 1 to 4 are the 12" and 10" ones that printFigures groups together.
constexpr const char* cabinetNames[] { "Black Tolex (2 x 12)", "Red Tolex(1 x 12)", "Blonde Vintage (1 x 10)",
                                       "Iron Grill (1 x 10)", "Cloth Grill (1 x 8)" };
// Indexed by microphone number less one, in TableEntry's order 1..4, so index 2 is the condenser.
constexpr const char* microphoneNames[] { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" };
// The host renders at 48 kHz, the rate at which the chain uses family 1, so only that family is
// measured through it.
constexpr double hostRateHz = 48000.0;
// The impulse comes after the processor's gain glides have settled.
constexpr int impulseAtSample = 8192;
// Half the cabinet's taps, the same span CabinetChainSource returns, so host and cabinet-stage
// renders have equal length and can be compared tap by tap.
constexpr int chainTaps = SaffrelCabinet::irLengthTaps / 2;

// Renders an entry through a headless host's processor.
class HostSource
{
public:
    // Writes the input once: a mono 32-bit WAV at 48 kHz of silence with a single unit sample at
    // index 8192; every render reuses it.
    explicit HostSource (juce::File hostBinary) : host (std::move (hostBinary))
    {
        juce::AudioBuffer<float> impulse (1, impulseAtSample + 1);
        impulse.clear();
        impulse.setSample (0, impulseAtSample, 1.0f);
        juce::WavAudioFormat wav;
        // Deleting first makes the writer start an empty file rather than add to whatever the
        // temporary file already holds.
        inFile.getFile().deleteFile();
        // The writer owns the stream; when it goes out of scope at the end of the constructor the
        // file is finished and closed before any render reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (inFile.getFile().createOutputStream().release(), hostRateHz, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples());
    }

    // Runs the host's render command on the impulse file with one --set per parameter, then reads
    // the result back from the output file.
    CabinetTableFigures::Rendered operator() (const TableEntry& e)
    {
        const TableEntrySettings s (e);
        juce::StringArray args { host.getFullPathName(), "render", inFile.getFile().getFullPathName(),
                                 outFile.getFile().getFullPathName(), "--layout", "1x1" };
        // Nine decimals keep selector values such as cabinet 3's (3 - 1.5) / 4 = 0.375 from
        // rounding across a step boundary in the text.
        auto set = [&] (const char* key, float v) { args.addArray ({ "--set", juce::String (key) + "=" + juce::String (v, 9) }); };
        set ("gateOn", 0.0f);
        set ("ampOn", 0.0f);
        set ("fxOn", 0.0f);
        set ("limiterOn", 0.0f);
        // The same parameter values CabinetChainSource sets on the cabinet stage, so --check-host
        // compares like with like.
        set ("cabIrType", 0.0f);
        set ("cabOn1", 1.0f);
        set ("cabOn2", 0.0f);
        set ("micPhase1", 0.0f);
        set ("cabType1", s.cabinet);
        set ("micType1", s.microphone);
        set ("micAngle1", s.angle);
        set ("mixAxis1", s.position);
        set ("micDistance1", s.distance);

        juce::ChildProcess child;
        // Zero-filled so that a failed run still returns silence of the right length and rate, and
        // the measurement goes on.
        std::vector<double> taps ((std::size_t) chainTaps, 0.0);
        // The comma operator makes readAllProcessOutput wait for the child to finish before its
        // exit code is read.
        if (! child.start (args) || (child.readAllProcessOutput(), child.getExitCode() != 0))
        {
            std::fprintf (stderr, "cabplot: the host failed on cabinet %d, microphone %d\n", e.cabinet, e.microphone);
            return { taps, hostRateHz };
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (outFile.getFile().createInputStream().release(), true));
        juce::AudioBuffer<float> out (1, chainTaps);
        // Starts reading at impulseAtSample, so tap 0 is the sample where the impulse entered and
        // the settling period is skipped.
        reader->read (&out, 0, chainTaps, impulseAtSample, true, false);
        for (int i = 0; i < chainTaps; ++i)
            taps[(std::size_t) i] = out.getSample (0, i);
        return { taps, hostRateHz };
    }

private:
    juce::File host;
    juce::TemporaryFile inFile { ".wav" }, outFile { ".wav" };
};

// Reads entries straight from a table file at its stored rate (88.2 or 96 kHz),
// without the chain: quick, and close to the chain's figures below 12 kHz.
class TableFileSource
{
public:
    // If loading fails the block stays empty, which isWhole rejects.
    explicit TableFileSource (const juce::File& file) { file.loadFileAsData (bytes); }

    // Accepts only an exact size: one block of 8192 raw doubles per table entry, in native byte
    // order.
    bool isWhole() const { return bytes.getSize() == (std::size_t) CabinetTableFigures::numEntries * tableTaps * sizeof (double); }

    CabinetTableFigures::Rendered operator() (const TableEntry& e) const
    {
        // Entries lie back to back in index order, 8192 doubles each.
        const auto* values = static_cast<const double*> (bytes.getData()) + (std::size_t) e.index() * tableTaps;
        // The stored rates are twice the chain's: 88.2 kHz for family 0, 96 kHz for family 1.
        return { { values, values + tableTaps }, e.family == 0 ? 88200.0 : 96000.0 };
    }

private:
    static constexpr int tableTaps = 8192;
    juce::MemoryBlock bytes;
};

// Largest difference between two responses, each scaled to its own peak, relative to that peak.
double normalisedDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    // The peak keeps its sign, so dividing by it turns both responses' peaks to +1 even when their
    // polarities differ.
    auto peak = [] (const std::vector<double>& r) { return *std::max_element (r.begin(), r.end(), [] (double x, double y) { return std::abs (x) < std::abs (y); }); };
    const double pa = peak (a), pb = peak (b);
    double largest = 0.0;
    // Walks a's length; b must be at least as long.
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] / pa - b[i] / pb));
    return largest;
}

void checkHost (const juce::File& host)
{
    HostSource viaHost (host);
    CabinetChainSource viaCabinet;
    double worst = 0.0;
    // One entry per cabinet, all of family 1 so both sources render at 48 kHz; fields are cabinet,
    // microphone, angle, family, response, so {2, 2, 2, 1, 4} is cabinet 2, microphone 2, angled,
    // far at the middle.
    for (const TableEntry e : { TableEntry { 1, 1, 1, 1, 0 }, TableEntry { 2, 2, 2, 1, 4 }, TableEntry { 3, 3, 1, 1, 2 },
                                TableEntry { 4, 4, 2, 1, 3 }, TableEntry { 5, 1, 2, 1, 5 } })
        worst = std::max (worst, normalisedDifference (viaHost (e).taps, viaCabinet (e).taps));
    std::printf ("processor against cabinet stage, five responses: largest tap difference %.2e of the peak\n", worst);
}

void printFigures (const CabinetTableFigures& t)
{
    // Extremes are seeded with ±1e9 so the first match replaces them; a category with no match
    // prints its seed.
    double rippleLow = 1e9, rippleHigh = 0.0, level8kSum = 0.0, level8kWorst = -1e9, condenser8kWorst = -1e9, fallWorst = 1e9;
    double resonanceLow = 1e9, resonanceHigh = 0.0, bassWorst = 1e9, dipWorst = 1e9;
    int level8kCount = 0;
    t.forEach ([&] (const TableEntry& e, const CabinetTableFigures::ResponseFigures& r)
    {
        // Ripple is gathered over straight close responses of every measured family.
        if (e.angle == 1 && e.isClose())
        {
            rippleLow = std::min (rippleLow, r.rippleDb);
            rippleHigh = std::max (rippleHigh, r.rippleDb);
        }
        if (e.cabinet <= 4)
        {
            level8kSum += r.level8kDb;
            ++level8kCount;
            // The condenser's worst is kept apart from the other microphones', but its values
            // still enter the mean.
            auto& worst = e.microphone == 3 ? condenser8kWorst : level8kWorst;
            worst = std::max (worst, r.level8kDb);
            fallWorst = std::min (fallWorst, r.fall5kTo10kDb);
        }
        // Microphone 1 straight, close at the cap: the entries the resonance, bass and dip lines
        // report.
        if (e.microphone == 1 && e.angle == 1 && e.response == 0)
        {
            resonanceLow = std::min (resonanceLow, r.resonanceHz);
            resonanceHigh = std::max (resonanceHigh, r.resonanceHz);
            bassWorst = std::min (bassWorst, r.level100Db);
            dipWorst = std::min (dipWorst, r.deepestDipDb);
        }
    });

    double micLow = 1e9, angleLow = 1e9;
    TableEntry micWhere, micOther;
    t.forEach ([&] (const TableEntry& e, const CabinetTableFigures::ResponseFigures& r)
    {
        // Each pair of microphones is compared once, as other starts above e's; o keeps e's
        // family, so it was measured too.
        for (int other = e.microphone + 1; other <= 4; ++other)
        {
            auto o = e;
            o.microphone = other;
            if (const double d = CabinetTableFigures::shapeDifferenceDb (r, t[o]); d < micLow)
            {
                micLow = d;
                micWhere = e;
                micOther = o;
            }
        }
        // Compares cabinets 1 and 2 against cabinet 5; angleContrastDb looks up the angled entries
        // itself from these straight ones.
        if (e.cabinet <= 2 && e.angle == 1)
            angleLow = std::min (angleLow, t.angleContrastDb (e, 5));
    });

    // Each measured set adds 13 blends (four across the speaker, nine from close to far), so the
    // list is never empty here.
    const auto deepest = *std::min_element (t.blends().begin(), t.blends().end(), [] (const auto& a, const auto& b) { return a.notchDb < b.notchDb; });

    std::printf ("ripple, straight close (dB RMS)                 %.2f .. %.2f\n", rippleLow, rippleHigh);
    std::printf ("deepest dip 1-6 kHz, 57 straight cap close     at least %.1f dB on every cabinet\n", dipWorst);
    // The mean takes every 12" and 10" entry, the condenser included.
    std::printf ("8 kHz below 200 Hz-5 kHz mean, 12\" and 10\"     mean %.1f dB; worst %.1f (condenser %.1f)\n",
                 level8kSum / level8kCount, level8kWorst, condenser8kWorst);
    std::printf ("fall 5 -> 10 kHz, 12\" and 10\", smallest         %.1f dB\n", fallWorst);
    std::printf ("smallest microphone difference                  %.2f dB (cabinet %d, microphones %d and %d, angle %d, response %d)\n",
                 micLow, micWhere.cabinet, micWhere.microphone, micOther.microphone, micWhere.angle, micWhere.response);
    std::printf ("angled minus straight, 12\" against 8\", least   %.2f dB\n", angleLow);
    std::printf ("deepest blend notch below the lower neighbour   %.1f dB at %.0f Hz (cabinet %d, microphone %d, angle %d, responses %d-%d, weight %.2f)\n",
                 deepest.notchDb, deepest.atHz, deepest.from.cabinet, deepest.from.microphone, deepest.from.angle,
                 deepest.from.response, deepest.to.response, deepest.weight);
    std::printf ("low resonance, 57 straight cap close            %.0f .. %.0f Hz\n", resonanceLow, resonanceHigh);
    std::printf ("100 Hz against the mean, 57 straight cap close  at least %.1f dB\n", bassWorst);
}

// One row per measured entry, in table order, with the same figures printFigures summarises.
void listFigures (const CabinetTableFigures& t)
{
    std::printf ("cab mic angle family response  ripple   dip@Hz        8k  5-10k  100Hz  resonance\n");
    t.forEach ([] (const TableEntry& e, const CabinetTableFigures::ResponseFigures& r)
    {
        std::printf ("%d %d %d %d %d  %6.2f %5.1f@%-5.0f %6.1f %6.1f %6.1f %6.0f\n", e.cabinet, e.microphone, e.angle, e.family,
                     e.response, r.rippleDb, r.deepestDipDb, r.dipHz, r.level8kDb, r.fall5kTo10kDb, r.level100Db, r.resonanceHz);
    });
}

// Five panels, one per cabinet, each with its four microphones: 1/24-octave
// levels relative to the 200 Hz..5 kHz mean, from 40 Hz to 20 kHz.
bool writePlot (const juce::File& file, const CabinetTableFigures::Source& source)
{
    // Two columns by three rows give six panels: five cabinets and a legend in the last.
    constexpr int panelWidth = 620, panelHeight = 380, columns = 2, margin = 54;
    constexpr double lowHz = 40.0, highHz = 20000.0, topDb = 15.0, bottomDb = -55.0;
    const juce::Colour micColours[] { juce::Colours::crimson, juce::Colours::darkorange, juce::Colours::royalblue, juce::Colours::seagreen };

    // With these sizes the image is 2 × (620 + 54) + 54 = 1402 by 3 × (380 + 54) + 54 = 1356
    // pixels.
    juce::Image image (juce::Image::RGB, columns * (panelWidth + margin) + margin, 3 * (panelHeight + margin) + margin, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    // Finer bins than the figures use, so the bottom octaves draw smoothly.
    RealFft fft (4 * SmoothedSpectrum::figuresFftLength);

    for (int panel = 0; panel < 6; ++panel)
    {
        // Column is panel % 2 and row panel / 2, so panel 3 sits in the right column of the middle
        // row.
        const juce::Rectangle<float> area ((float) (margin + (panel % columns) * (panelWidth + margin)),
                                           (float) (margin + (panel / columns) * (panelHeight + margin)), panelWidth, panelHeight);
        // Logarithmic: 40 Hz at the left edge, 20 kHz at the right, and their geometric mean,
        // about 894 Hz, halfway across.
        auto x = [&] (double hz) { return area.getX() + area.getWidth() * (float) (std::log (hz / lowHz) / std::log (highHz / lowHz)); };
        // 15 dB at the top and −55 dB at the bottom; values are clamped so curves stay inside the
        // frame, and 0 dB lies 15/70 of the way down.
        auto y = [&] (double db) { return area.getY() + area.getHeight() * (float) ((topDb - std::clamp (db, bottomDb, topDb)) / (topDb - bottomDb)); };

        // The sixth panel holds the colour key instead of a cabinet.
        if (panel == 5)
        {
            for (int m = 0; m < 4; ++m)
            {
                g.setColour (micColours[m]);
                g.fillRect (area.getX() + 20.0f, area.getY() + 40.0f + 34.0f * (float) m, 40.0f, 4.0f);
                g.setColour (juce::Colours::black);
                g.setFont (18.0f);
                g.drawText (microphoneNames[m], area.withTrimmedLeft (80.0f).withTrimmedTop (26.0f + 34.0f * (float) m).withHeight (30.0f),
                            juce::Justification::centredLeft);
            }
            g.drawText ("straight, cap, close; 1/24 octave; 0 dB = 200 Hz-5 kHz mean", area.withTrimmedTop (180.0f).withHeight (30.0f),
                        juce::Justification::centredLeft);
            continue;
        }

        g.setFont (13.0f);
        for (const double hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        {
            g.setColour (juce::Colours::lightgrey);
            g.drawVerticalLine ((int) x (hz), area.getY(), area.getBottom());
            g.setColour (juce::Colours::black);
            g.drawText (hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String (hz), juce::Rectangle<float> (x (hz) - 25.0f, area.getBottom() + 2.0f, 50.0f, 16.0f),
                        juce::Justification::centred);
        }
        // Grid every 10 dB; the 0 dB line, the level of the mean, is drawn darker.
        for (int db = -50; db <= 10; db += 10)
        {
            g.setColour (db == 0 ? juce::Colours::grey : juce::Colours::lightgrey);
            g.drawHorizontalLine ((int) y (db), area.getX(), area.getRight());
            g.setColour (juce::Colours::black);
            g.drawText (juce::String (db), juce::Rectangle<float> (area.getX() - 40.0f, y (db) - 8.0f, 34.0f, 16.0f),
                        juce::Justification::centredRight);
        }
        g.setColour (juce::Colours::black);
        g.drawRect (area);
        g.setFont (17.0f);
        g.drawText (cabinetNames[panel], area.withY (area.getY() - 26.0f).withHeight (24.0f), juce::Justification::centredLeft);

        for (int m = 1; m <= 4; ++m)
        {
            // Straight, family 1 (48 kHz), response 0: close at the cap.
            const auto rendered = source ({ panel + 1, m, 1, 1, 0 });
            const SmoothedSpectrum s (rendered.taps, rendered.rateHz, fft);
            double mean = 0.0;
            constexpr int meanPoints = 200;
            // 200 points spaced geometrically from 200 Hz to 5 kHz (200 × 25^(i/199)),
            // third-octave levels averaged, so 0 dB is each curve's own 200 Hz..5 kHz mean.
            for (int i = 0; i < meanPoints; ++i)
                mean += s.levelDb (200.0 * std::pow (25.0, i / (meanPoints - 1.0)), 3.0) / meanPoints;

            juce::Path curve;
            // 901 geometrically spaced points from 40 Hz to 20 kHz, each at 1/24-octave smoothing.
            for (int i = 0; i <= 900; ++i)
            {
                const double hz = lowHz * std::pow (highHz / lowHz, i / 900.0);
                const juce::Point<float> p (x (hz), y (s.levelDb (hz, 24.0) - mean));
                i == 0 ? curve.startNewSubPath (p) : curve.lineTo (p);
            }
            g.setColour (micColours[m - 1]);
            g.strokePath (curve, juce::PathStrokeType (1.6f));
        }
    }

    // Deleted first so the PNG is written to an empty file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // A file that cannot be opened gives a null stream and so a false result.
    return stream != nullptr && juce::PNGImageFormat().writeImageToStream (image, *stream);
}

// Prints the message and returns the status main exits with.
int fail (const char* message)
{
    std::fprintf (stderr, "cabplot: %s\n", message);
    return 1;
}
}

int main (int argc, char* argv[])
{
    // Sets up JUCE's GUI support, which the image, fonts and text drawing in writePlot use.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::optional<juce::File> host, checkAgainst, png, table;
    bool list = false;
    auto file = [] (const char* path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
    // An option whose argument is missing at the end, or any unknown word, ends the run with the
    // usage message.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--host" && i + 1 < argc)
            host = file (argv[++i]);
        else if (arg == "--check-host" && i + 1 < argc)
            checkAgainst = file (argv[++i]);
        else if (arg == "--list")
            list = true;
        else if (arg == "--table" && i + 1 < argc)
            table = file (argv[++i]);
        else if (arg == "--png" && i + 1 < argc)
            png = file (argv[++i]);
        else
            return fail ("usage: saffrel-cabplot [--host BINARY | --table FILE] [--check-host BINARY] [--list] [--png FILE]");
    }

    // --list adds the per-entry table before the summary; the summary is always printed.
    auto report = [list] (const CabinetTableFigures& figures)
    {
        if (list)
            listFigures (figures);
        printFigures (figures);
    };

    // The check runs first and does not end the program; the chosen mode still follows.
    if (checkAgainst)
        checkHost (*checkAgainst);

    // A plot ends the run: --table and --host are then ignored, and the curves always come from
    // this build's cabinet stage.
    if (png)
    {
        CabinetChainSource cabinet;
        if (! writePlot (*png, std::ref (cabinet)))
            return fail ("cannot write the plot");
        std::printf ("wrote %s\n", png->getFullPathName().toRawUTF8());
        return 0;
    }

    // When both are given, --table takes precedence over --host.
    if (table)
    {
        const TableFileSource source (*table);
        if (! source.isWhole())
            return fail ("not a whole table");
        // std::cref lets the Source call the local reader in place instead of a copy of it and its
        // whole table.
        report (CabinetTableFigures (std::cref (source), { 0, 1 }));
    }
    else if (host)
    {
        HostSource source (*host);
        // Only family 1, since the host renders at 48 kHz.
        report (CabinetTableFigures (std::ref (source), { 1 }));
    }
    else
    {
        // Both families, at 44.1 and 48 kHz, through this build's cabinet stage.
        CabinetChainSource source;
        report (CabinetTableFigures (std::ref (source), { 0, 1 }));
    }
    return 0;
}
