// Measures how the built-in cabinet and the user impulse-response loader behave
// across host sample rates, for the limits listed in the README.
//
//   saffrel-cabinet-limits [--spectrum RATE]
//
// Without arguments it prints three groups of figures:
//   1. the cabinet at default settings at every supported host rate: the low
//      resonance peak and how far the magnitude response strays from the one
//      played at 44.1 or 48 kHz;
//   2. the level of the cabinet at 44.1 kHz against 48 kHz, at default settings
//      and over every cabinet and microphone;
//   3. the level that the loader's resampling costs a response whose energy
//      sits in its first taps, and where that loss comes from.
// --spectrum RATE prints the default cabinet's magnitude response at that rate.
//
// Every response is taken the way the chain plays it: an impulse through the
// stage's processMono, in blocks, after a rebuild or load at the host rate. The
// magnitude at a frequency is the response's discrete-time Fourier transform
// evaluated there, so that no transform length limits the resolution.

#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/IrResampler.h"
#include "dsp/cabinet/SaffrelCabinet.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ParamIndex.h"
#include "resources/CabinetIrTable.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace
{
using Response = std::vector<double>;

constexpr double fileRateHz = 44100.0;
constexpr int blockSamples = 256;
// Every response of either stage ends within this many taps.
constexpr int renderTaps = ZeroLatencyConvolver::maxIrLengthTaps + 2 * blockSamples;
constexpr std::array<double, 17> hostRatesHz { 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 64000,
                                               88200, 96000, 128000, 176400, 192000, 256000, 352800, 384000 };

constexpr double midBandFromHz = 500.0, midBandToHz = 2000.0;
constexpr double broadFromHz = 100.0, broadToHz = 5000.0;
constexpr double levelPointsPerOctave = 48.0;
// Matching: third-octave centres from 50 Hz to 5 kHz (or 16 kHz), below 0.4 of the host rate.
constexpr double compareFromHz = 50.0, compareToHz = 5000.0, compareWideToHz = 16000.0, compareNyquistShare = 0.4;
constexpr double identicalBelowDb = 0.01, closeBelowDb = 0.2;
// Where the low resonance is looked for (at every rate: shifted, it stays inside).
constexpr double resonanceSearchFromHz = 20.0, resonanceSearchToHz = 700.0;
constexpr double resonanceGridPointsPerOctave = 192.0;

constexpr const char* cabinetNames[] { "Black Tolex 2x12", "Red Tolex 1x12", "Blonde Vintage 1x10",
                                       "Iron Grill 1x10", "Cloth Grill 1x8" };
constexpr const char* microphoneNames[] { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" };

//==============================================================================
std::complex<double> transformAt (std::span<const double> h, double rateHz, double hz)
{
    const auto rotation = std::polar (1.0, -2.0 * std::numbers::pi * hz / rateHz);
    std::complex<double> phasor { 1.0, 0.0 }, sum {};
    for (const double x : h)
    {
        sum += x * phasor;
        phasor *= rotation;
    }
    return sum;
}

double magnitudeDb (std::span<const double> h, double rateHz, double hz)
{
    return 10.0 * std::log10 (std::max (std::norm (transformAt (h, rateHz, hz)), 1e-300));
}

// The mean of |H|² over log-spaced points from `fromHz` to `toHz`, in dB: the
// level of pink noise passed through the response, over that band.
double bandLevelDb (std::span<const double> h, double rateHz, double fromHz, double toHz)
{
    const int points = (int) std::ceil (std::log2 (toHz / fromHz) * levelPointsPerOctave);
    double sum = 0.0;
    for (int i = 0; i <= points; ++i)
        sum += std::norm (transformAt (h, rateHz, fromHz * std::exp2 (i / levelPointsPerOctave)));
    return 10.0 * std::log10 (sum / (points + 1));
}

// The sum of the squared taps in dB: the gain for white noise at the host rate.
double energyDb (std::span<const double> h)
{
    double sum = 0.0;
    for (const double x : h)
        sum += x * x;
    return 10.0 * std::log10 (sum);
}

// The impulse response of a stage, rendered through processMono in blocks.
Response renderImpulse (FxBase& stage, int taps)
{
    std::vector<float> signal ((std::size_t) taps, 0.0f);
    signal[0] = 1.0f;
    for (int start = 0; start < taps; start += blockSamples)
        stage.processMono (signal.data() + start, std::min (blockSamples, taps - start));
    return { signal.begin(), signal.end() };
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Spread { double min, median, max; };

Spread spreadOf (const std::vector<double>& v)
{
    return { *std::min_element (v.begin(), v.end()), median (v), *std::max_element (v.begin(), v.end()) };
}

//==============================================================================
// The cabinet's entries and the processor parameters that feed them; a switch
// parameter reaches the cabinet as ceilf(v), as the chain writes it.
struct CabinetMirror { SaffrelCabinet::CabinetParam entry; ParamIndex parameter; };

constexpr std::array<CabinetMirror, 20> cabinetMirrors { {
    { SaffrelCabinet::cabIrType, cabIrType },       { SaffrelCabinet::cabOn1, cabOn1 },
    { SaffrelCabinet::cabType1, cabType1 },         { SaffrelCabinet::micType1, micType1 },
    { SaffrelCabinet::micPhase1, micPhase1 },       { SaffrelCabinet::micAngle1, micAngle1 },
    { SaffrelCabinet::mixAxis1, mixAxis1 },         { SaffrelCabinet::micDistance1, micDistance1 },
    { SaffrelCabinet::micPan1, micPan1 },           { SaffrelCabinet::micVol1, micVol1 },
    { SaffrelCabinet::cabOn2, cabOn2 },             { SaffrelCabinet::cabType2, cabType2 },
    { SaffrelCabinet::micType2, micType2 },         { SaffrelCabinet::micPhase2, micPhase2 },
    { SaffrelCabinet::micAngle2, micAngle2 },       { SaffrelCabinet::mixAxis2, mixAxis2 },
    { SaffrelCabinet::micDistance2, micDistance2 }, { SaffrelCabinet::micPan2, micPan2 },
    { SaffrelCabinet::micVol2, micVol2 },           { SaffrelCabinet::micRatio, micRatio } } };

void applyDefaults (SaffrelCabinet& cabinet)
{
    for (const auto& m : cabinetMirrors)
    {
        const auto& info = parameterInfos[(std::size_t) m.parameter];
        const float v = info.kind == ParamValueKind::boolean ? std::ceil (info.defaultValue) : info.defaultValue;
        cabinet.setCabinetParam (m.entry, v);
    }
}

// Slot 1 alone at its default position and distance, with the given cabinet,
// microphone and angle (each 1-based), selected half a step below its number.
void selectSingleSlot (SaffrelCabinet& cabinet, int cabinetNumber, int microphone, int angle)
{
    const auto selector = [] (int n, float steps) { return n == 1 ? 0.0f : ((float) n - 1.5f) / steps; };
    applyDefaults (cabinet);
    cabinet.setCabinetParam (SaffrelCabinet::cabOn2, 0.0f);
    cabinet.setCabinetParam (SaffrelCabinet::cabType1, selector (cabinetNumber, 4.0f));
    cabinet.setCabinetParam (SaffrelCabinet::micType1, selector (microphone, 3.0f));
    cabinet.setCabinetParam (SaffrelCabinet::micAngle1, (float) (angle - 1));
}

// The cabinet's response at a host rate, as the chain plays it after a prepare.
template <typename Configure>
Response cabinetResponse (double rateHz, Configure&& configure)
{
    auto cabinet = std::make_unique<SaffrelCabinet>();
    cabinet->setSampleRate ((float) rateHz);
    cabinet->reset();
    configure (*cabinet);
    cabinet->parametersChanged();
    cabinet->adoptStagedIr();
    return renderImpulse (*cabinet, renderTaps);
}

Response defaultCabinetResponse (double rateHz)
{
    return cabinetResponse (rateHz, [] (SaffrelCabinet& c) { applyDefaults (c); });
}

// The stored rate of the family a host rate takes, and that rate after the
// cabinet's decimation or upsampling: the rate at which the converted response
// is exact.
double storedRateHz (double hostRateHz) { return SaffrelCabinet::familyForRate ((float) hostRateHz) == 0 ? 88200.0 : 96000.0; }

double convertedRateHz (double hostRateHz)
{
    switch (SaffrelCabinet::conversionForRate ((float) hostRateHz))
    {
        case SaffrelCabinet::RateConversion::decimate4: return storedRateHz (hostRateHz) / 4.0;
        case SaffrelCabinet::RateConversion::decimate2: return storedRateHz (hostRateHz) / 2.0;
        case SaffrelCabinet::RateConversion::native:    return storedRateHz (hostRateHz);
        case SaffrelCabinet::RateConversion::upsample2: break;
    }
    return storedRateHz (hostRateHz) * 2.0;
}

const char* conversionName (double hostRateHz)
{
    switch (SaffrelCabinet::conversionForRate ((float) hostRateHz))
    {
        case SaffrelCabinet::RateConversion::decimate4: return "decimate 4";
        case SaffrelCabinet::RateConversion::decimate2: return "decimate 2";
        case SaffrelCabinet::RateConversion::native:    return "native";
        case SaffrelCabinet::RateConversion::upsample2: break;
    }
    return "upsample 2";
}

// The low resonance: the highest magnitude between the search limits, refined
// by a parabola through the grid's top three points.
double resonanceHz (std::span<const double> h, double rateHz)
{
    const double from = resonanceSearchFromHz, to = std::min (resonanceSearchToHz, 0.45 * rateHz);
    const int points = (int) std::ceil (std::log2 (to / from) * resonanceGridPointsPerOctave);
    std::vector<double> db ((std::size_t) points + 1);
    for (int i = 0; i <= points; ++i)
        db[(std::size_t) i] = magnitudeDb (h, rateHz, from * std::exp2 (i / resonanceGridPointsPerOctave));

    const auto top = (int) (std::max_element (db.begin(), db.end()) - db.begin());
    double offset = 0.0;
    if (top > 0 && top < points)
    {
        const double a = db[(std::size_t) top - 1], b = db[(std::size_t) top], c = db[(std::size_t) top + 1];
        offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    }
    return from * std::exp2 ((top + offset) / resonanceGridPointsPerOctave);
}

// The largest magnitude difference, in dB, at the third-octave centres that
// both rates can carry, after removing the mean difference (so that a level
// offset alone does not count as a change of shape). Also gives the offset.
struct Deviation { double shapeDb, offsetDb, rawMaxDb; };

Deviation deviationFrom (const Response& h, double rateHz, const Response& reference, double referenceRateHz,
                         double toHz = compareToHz)
{
    const double top = std::min ({ toHz, compareNyquistShare * rateHz, compareNyquistShare * referenceRateHz });
    std::vector<double> differences;
    for (double f = compareFromHz; f <= top * 1.0001; f *= std::exp2 (1.0 / 3.0))
        differences.push_back (magnitudeDb (h, rateHz, f) - magnitudeDb (reference, referenceRateHz, f));

    double mean = 0.0, rawMax = 0.0;
    for (const double d : differences)
    {
        mean += d / (double) differences.size();
        rawMax = std::max (rawMax, std::abs (d));
    }
    double shape = 0.0;
    for (const double d : differences)
        shape = std::max (shape, std::abs (d - mean));
    return { shape, mean, rawMax };
}

//==============================================================================
void printSpectrum (double rateHz)
{
    const auto h = defaultCabinetResponse (rateHz);
    std::printf ("# default cabinet at %.0f Hz: frequency (Hz), magnitude (dB)\n", rateHz);
    for (double f = 20.0; f < 0.5 * rateHz; f *= std::exp2 (1.0 / 24.0))
        std::printf ("%10.2f %8.3f\n", f, magnitudeDb (h, rateHz, f));
}

// Processor with amplifier, effects, gate and limiter off: its response, for a
// check that the cabinet stage alone is what the chain plays.
Response processorResponse (double rateHz)
{
    auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    processor->setBusesLayout (layout);
    for (const int p : { (int) ampOn, (int) fxOn, (int) gateOn, (int) limiterOn })
        processor->setParameter (p, 0.0f);
    processor->setRateAndBufferSizeDetails (rateHz, blockSamples);
    processor->prepareToPlay (rateHz, blockSamples);

    // The impulse comes after the gain glides have settled.
    constexpr int settleSamples = 8192;
    const int total = settleSamples + renderTaps;
    std::vector<double> out;
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSamples)
    {
        juce::AudioBuffer<float> buffer (1, blockSamples);
        buffer.clear();
        if (start == settleSamples)
            buffer.setSample (0, 0, 1.0f);
        processor->processBlock (buffer, midi);
        if (start >= settleSamples)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSamples);
    }
    processor->releaseResources();
    return out;
}

const char* verdictFor (double shapeDb)
{
    return shapeDb < identicalBelowDb ? "same" : shapeDb < closeBelowDb ? "close" : "shifted";
}

void measureCabinetRates()
{
    std::printf ("\n== 1. Built-in cabinet across host rates (default settings: slot 1 Red Tolex / Dynamic 57 straight, slot 2 Iron Grill / Ribbon angled, mono, ratio 0.5) ==\n");
    std::printf ("Magnitude: DTFT of the rendered impulse response. Resonance: largest magnitude in [20, 700] Hz, parabolic refinement on a 1/192-octave grid.\n");
    std::printf ("Deviation: max |dB difference - mean difference| at third-octave centres 50 Hz..min(5 kHz, 0.4 x rate) (shape) or ..min(16 kHz, 0.4 x rate) (wide),\n");
    std::printf ("against the 44.1 kHz response for rates of the 44.1 kHz family, the 48 kHz one otherwise; offset: the mean difference. same < %.2f dB <= close < %.2f dB <= shifted (shape).\n",
                 identicalBelowDb, closeBelowDb);

    const auto ref441 = defaultCabinetResponse (44100.0);
    const auto ref48 = defaultCabinetResponse (48000.0);
    const double resonance441 = resonanceHz (ref441, 44100.0), resonance48 = resonanceHz (ref48, 48000.0);

    std::printf ("%9s %7s %11s %10s %8s %9s %9s %9s %9s %9s %s\n", "rate Hz", "family", "conversion", "plays as", "rate/as", "peak Hz",
                 "peak/ref", "shape dB", "wide dB", "offset dB", "verdict");
    for (const double rate : hostRatesHz)
    {
        const auto h = defaultCabinetResponse (rate);
        const int family = SaffrelCabinet::familyForRate ((float) rate);
        const auto& reference = family == 0 ? ref441 : ref48;
        const double referenceRate = family == 0 ? 44100.0 : 48000.0;
        const double peak = resonanceHz (h, rate);
        const auto d = deviationFrom (h, rate, reference, referenceRate);
        const auto wide = deviationFrom (h, rate, reference, referenceRate, compareWideToHz);
        std::printf ("%9.0f %7s %11s %10.0f %8.4f %9.2f %9.4f %9.3f %9.3f %9.3f %s\n", rate, family == 0 ? "44.1k" : "48k", conversionName (rate),
                     convertedRateHz (rate), rate / convertedRateHz (rate), peak, peak / (family == 0 ? resonance441 : resonance48), d.shapeDb,
                     wide.shapeDb, d.offsetDb, verdictFor (d.shapeDb));
    }
    std::printf ("Low resonance at 44.1 kHz: %.2f Hz; at 48 kHz: %.2f Hz.\n", resonance441, resonance48);

    // Upsampling reads only the first half of the stored taps: the same cut at
    // the stored rate, without any conversion.
    for (const double rate : { 88200.0, 96000.0 })
    {
        const auto full = defaultCabinetResponse (rate);
        const Response cut (full.begin(), full.begin() + SaffrelCabinet::irLengthTaps / 2);
        const auto d = deviationFrom (cut, rate, full, rate);
        std::printf ("Stored response at %.0f Hz cut to its first %d taps, against all of it: shape deviation %.3f dB, peak %.2f Hz\n", rate,
                     SaffrelCabinet::irLengthTaps / 2, d.shapeDb, resonanceHz (cut, rate));
    }

    // The whole processor, amplifier and effects off, against the cabinet stage alone.
    for (const double rate : { 8000.0, 44100.0, 48000.0, 192000.0, 384000.0 })
    {
        const auto chain = processorResponse (rate);
        const auto stage = defaultCabinetResponse (rate);
        const auto d = deviationFrom (chain, rate, stage, rate, compareWideToHz);
        std::printf ("Processor (amp, effects, gate, limiter off) vs cabinet stage at %6.0f Hz: wide deviation %.4f dB, level offset %.3f dB, peak %.2f Hz\n",
                     rate, d.shapeDb, d.offsetDb, resonanceHz (chain, rate));
    }
}

//==============================================================================
struct Levels { double midDb, broadDb, energyDb; };

Levels levelsOf (const Response& h, double rateHz)
{
    return { bandLevelDb (h, rateHz, midBandFromHz, midBandToHz), bandLevelDb (h, rateHz, broadFromHz, broadToHz), energyDb (h) };
}

void measureFamilyLevels()
{
    std::printf ("\n== 2. Cabinet level at 44.1 kHz minus 48 kHz ==\n");
    std::printf ("mid: mean |H|^2 over 500 Hz..2 kHz (48 points/octave, log-spaced); broad: the same over 100 Hz..5 kHz; energy: sum of squared taps (white-noise gain at the host rate).\n");

    const auto a = levelsOf (defaultCabinetResponse (44100.0), 44100.0);
    const auto b = levelsOf (defaultCabinetResponse (48000.0), 48000.0);
    std::printf ("Default settings: mid %+.3f dB, broad %+.3f dB, energy %+.3f dB\n", a.midDb - b.midDb, a.broadDb - b.broadDb,
                 a.energyDb - b.energyDb);

    // Each stored response is scaled to a peak tap of about the same height at
    // either stored rate; a band-limited pulse of a given height carries a gain
    // per hertz proportional to the rate it is sampled at.
    std::vector<double> peakRatios;
    for (int c = 1; c <= CabinetIrTable::numCabinets; ++c)
        for (int placement = 0; placement < CabinetIrTable::placementsPerFamily; ++placement)
            for (int k = 0; k < CabinetIrTable::responsesPerSet; ++k)
            {
                double peaks[2] {};
                for (int family = 0; family < 2; ++family)
                {
                    const auto* r = CabinetIrTable::response (CabinetIrTable::setIndex (c, family, placement), k);
                    for (int i = 0; i < CabinetIrTable::tapsPerResponse; ++i)
                        peaks[family] = std::max (peaks[family], std::abs (r[i]));
                }
                peakRatios.push_back (20.0 * std::log10 (peaks[0] / peaks[1]));
            }
    const auto pr = spreadOf (peakRatios);
    std::printf ("Stored peak tap, 88.2 kHz response over its 96 kHz twin, 240 pairs: min/median/max %+.3f/%+.3f/%+.3f dB; 20 log10 (88200 / 96000) = %+.3f dB\n",
                 pr.min, pr.median, pr.max, 20.0 * std::log10 (88200.0 / 96000.0));

    for (const int angle : { 1, 2 })
    {
        std::vector<double> mid, broad, energy;
        for (int c = 1; c <= 5; ++c)
            for (int m = 1; m <= 4; ++m)
            {
                const auto configure = [c, m, angle] (SaffrelCabinet& cab) { selectSingleSlot (cab, c, m, angle); };
                const auto la = levelsOf (cabinetResponse (44100.0, configure), 44100.0);
                const auto lb = levelsOf (cabinetResponse (48000.0, configure), 48000.0);
                mid.push_back (la.midDb - lb.midDb);
                broad.push_back (la.broadDb - lb.broadDb);
                energy.push_back (la.energyDb - lb.energyDb);
                std::printf ("  %-20s %-12s %-8s mid %+.3f broad %+.3f energy %+.3f dB\n", cabinetNames[c - 1], microphoneNames[m - 1],
                             angle == 1 ? "straight" : "angled", mid.back(), broad.back(), energy.back());
            }
        const auto sm = spreadOf (mid), sb = spreadOf (broad), se = spreadOf (energy);
        std::printf ("Slot 1 alone, %s, default position and distance, 20 responses: mid min/median/max %+.3f/%+.3f/%+.3f dB; broad %+.3f/%+.3f/%+.3f dB; energy %+.3f/%+.3f/%+.3f dB\n",
                     angle == 1 ? "straight" : "angled", sm.min, sm.median, sm.max, sb.min, sb.median, sb.max, se.min, se.median, se.max);
    }
}

//==============================================================================
// A mono 32-bit float WAV file.
void writeFloatWav (const juce::File& file, std::span<const double> samples, double rateHz)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (std::uint32_t) (samples.size() * 4);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);
    out.writeShort (1);
    out.writeInt ((int) rateHz);
    out.writeInt ((int) rateHz * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (const double x : samples)
        out.writeFloat ((float) x);
    if (! file.replaceWithData (out.getData(), out.getDataSize()))
        std::fprintf (stderr, "cabinet-limits: cannot write %s\n", file.getFullPathName().toRawUTF8());
}

// A folder for the response files, removed with this object.
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("saffrel-limits", "");
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
};

// The loader's output for an impulse, the file loaded at the host rate.
Response loaderResponse (const juce::File& file, double hostRateHz, bool autoResample)
{
    auto loader = std::make_unique<IRLoader2>();
    loader->setSampleRate ((float) hostRateHz);
    loader->reset();
    loader->setAutoResample (autoResample);
    loader->setPath (file.getFullPathName());
    loader->parametersChanged();
    if (! loader->tookResponseFromFile())
        std::fprintf (stderr, "cabinet-limits: the loader refused %s\n", file.getFullPathName().toRawUTF8());
    return renderImpulse (*loader, renderTaps);
}

// The response converted to the host rate and scaled as the loader does, with
// neither the cut to the kept taps nor the window: the resampler's own part.
Response resampledOnly (std::span<const double> taps, double hostRateHz)
{
    IrResampler resampler (taps.data(), (int) taps.size(), (int) fileRateHz, (int) hostRateHz);
    const auto* converted = resampler.process();
    Response out (converted, converted + resampler.getOutputLength());
    for (auto& x : out)
        x *= fileRateHz / hostRateHz;
    return out;
}

// The level of a tap at the start of a response after the interpolation, by
// hand: input 0 of the four-point Lagrange stencil at positions 0..3 weighs
// L0(b) = (1 - b)(2 - b)(3 - b) / 6 in the outputs at b = j × step < 1 and
// nothing elsewhere (those outputs would lie before tap 0). The loader then
// scales by step; the low-pass adds nothing in the mid band.
double firstTapGainDb (double hostRateHz, int outputTaps)
{
    const double step = fileRateHz / hostRateHz;
    double sum = 0.0;
    for (int j = 0; j < outputTaps && j * step < 1.0; ++j)
    {
        const double b = j * step;
        sum += (1.0 - b) * (2.0 - b) * (3.0 - b) / 6.0;
    }
    return 20.0 * std::log10 (step * sum);
}

struct LoaderCase
{
    std::string name;
    Response taps;
    // Whether the hand figure applies: the file is long enough for the low-pass
    // to ring out within the resampler's output.
    bool handFigure = false;
};

constexpr std::array<double, 5> loaderRatesHz { 48000, 88200, 96000, 176400, 192000 };

// Prints the mid-band level change of each case at each rate against 44.1 kHz,
// with autoResample on: the loader's total, the resampler's own part, and the
// rest (the cut to the kept taps and the window).
void measureLoaderCases (const std::vector<LoaderCase>& cases, const ScratchFolder& scratch, bool withHandFigure)
{
    std::printf ("%-44s %8s %6s %10s %11s %12s%s\n", "response (44.1 kHz file)", "rate", "taps", "loader dB", "resampler", "cut+window",
                 withHandFigure ? "   by hand dB" : "");
    int fileNumber = 0;
    for (const auto& c : cases)
    {
        const auto file = scratch.folder.getChildFile ("response" + juce::String (fileNumber++) + ".wav");
        writeFloatWav (file, c.taps, fileRateHz);
        Response asStored (c.taps.begin(), c.taps.end());
        for (auto& x : asStored)
            x = (double) (float) x;

        const double loaderRef = bandLevelDb (loaderResponse (file, fileRateHz, true), fileRateHz, midBandFromHz, midBandToHz);
        const double storedRef = bandLevelDb (asStored, fileRateHz, midBandFromHz, midBandToHz);
        for (const double rate : loaderRatesHz)
        {
            const double total = bandLevelDb (loaderResponse (file, rate, true), rate, midBandFromHz, midBandToHz) - loaderRef;
            const double resampler = bandLevelDb (resampledOnly (asStored, rate), rate, midBandFromHz, midBandToHz) - storedRef;
            const int outputTaps = (int) std::floor ((double) c.taps.size() * rate / fileRateHz);
            std::printf ("%-44s %8.0f %6d %+10.3f %+11.3f %+12.3f", c.name.c_str(), rate, outputTaps, total, resampler, total - resampler);
            if (withHandFigure && c.handFigure)
                std::printf ("   %+10.3f", firstTapGainDb (rate, outputTaps));
            else if (withHandFigure)
                std::printf ("   %10s", "n/a");
            std::printf ("\n");
        }
    }
}

// A response trimmed so that its largest tap is tap 0.
Response trimmedToPeak (const Response& h)
{
    const auto peak = std::max_element (h.begin(), h.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
    return { peak, h.end() };
}

Response withLeadingZeros (const Response& h, int zeros)
{
    Response out ((std::size_t) zeros, 0.0);
    out.insert (out.end(), h.begin(), h.end());
    return out;
}

// The cabinet's response at 44.1 kHz as a file would hold it: the converted taps.
Response cabinetAt441 (int cabinetNumber, int microphone, int angle)
{
    auto h = cabinetResponse (fileRateHz, [=] (SaffrelCabinet& c) { selectSingleSlot (c, cabinetNumber, microphone, angle); });
    h.resize ((std::size_t) ZeroLatencyConvolver::lowRateIrLengthTaps);
    return h;
}

void measureLoader()
{
    std::printf ("\n== 3. User impulse responses: autoResample on, 44.1 kHz files, mid-band level (mean |H|^2 over 500 Hz..2 kHz) at the host rate minus at 44.1 kHz ==\n");
    std::printf ("loader: the loader's output for an impulse. resampler: IrResampler with the loader's gain, whole file, no cut or window, against the file's taps. cut+window: the difference.\n");
    ScratchFolder scratch;

    Response oneFrame { 1.0 };
    Response longTap (4096, 0.0);
    longTap[0] = 1.0;
    std::printf ("-- unit tap at index 0; taps: the resampler's output length. By hand: input 0's interpolation weights in the outputs that exist, times the step (without the low-pass; n/a where the output is too short for it) --\n");
    measureLoaderCases ({ { "one frame, 1.0", oneFrame }, { "4096 frames, 1.0 at tap 0", longTap, true } }, scratch, true);

    // The same tap 16 frames later: every output that it reaches exists.
    Response control (4096, 0.0);
    control[16] = 1.0;

    // A decaying resonance starting at its peak: a damped 800 Hz cosine, 5 ms time constant.
    Response resonance (4096);
    for (std::size_t n = 0; n < resonance.size(); ++n)
        resonance[n] = std::exp (-(double) n / (0.005 * fileRateHz)) * std::cos (2.0 * std::numbers::pi * 800.0 * (double) n / fileRateHz);

    const auto cabinet = cabinetAt441 (2, 1, 1);
    std::printf ("-- realistic responses --\n");
    measureLoaderCases ({ { "control: 1.0 at tap 16 of 4096", control },
                          { "damped 800 Hz cosine, tau 5 ms, from its peak", resonance },
                          { "same, 16 zeros before it (control)", withLeadingZeros (resonance, 16) },
                          { "Red Tolex/57 straight at 44.1k, from peak", trimmedToPeak (cabinet) },
                          { "same, untrimmed (peak at its own tap)", cabinet } },
                        scratch, false);

    // Every cabinet and microphone, trimmed at its peak, loader total only.
    std::printf ("-- 40 built-in responses (5 cabinets x 4 microphones x 2 angles, slot 1 at default position), converted to 44.1 kHz and trimmed to start at their peak --\n");
    for (const double rate : loaderRatesHz)
    {
        std::vector<double> losses, untrimmedLosses;
        int fileNumber = 0;
        for (int c = 1; c <= 5; ++c)
            for (int m = 1; m <= 4; ++m)
                for (int angle = 1; angle <= 2; ++angle)
                {
                    const auto full = cabinetAt441 (c, m, angle);
                    for (const bool trim : { true, false })
                    {
                        const auto file = scratch.folder.getChildFile ("cab" + juce::String (fileNumber++) + ".wav");
                        writeFloatWav (file, trim ? trimmedToPeak (full) : full, fileRateHz);
                        const double ref = bandLevelDb (loaderResponse (file, fileRateHz, true), fileRateHz, midBandFromHz, midBandToHz);
                        const double at = bandLevelDb (loaderResponse (file, rate, true), rate, midBandFromHz, midBandToHz);
                        (trim ? losses : untrimmedLosses).push_back (at - ref);
                    }
                }
        const auto s = spreadOf (losses), u = spreadOf (untrimmedLosses);
        std::printf ("Host %6.0f Hz: trimmed min/median/max %+.3f/%+.3f/%+.3f dB; untrimmed %+.3f/%+.3f/%+.3f dB\n", rate, s.min, s.median,
                     s.max, u.min, u.median, u.max);
    }
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (argc == 3 && std::string (argv[1]) == "--spectrum")
    {
        printSpectrum (std::atof (argv[2]));
        return 0;
    }
    if (argc != 1)
    {
        std::fprintf (stderr, "usage: saffrel-cabinet-limits [--spectrum RATE]\n");
        return 2;
    }

    measureCabinetRates();
    measureFamilyLevels();
    measureLoader();
    return 0;
}
