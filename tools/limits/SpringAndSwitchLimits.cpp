// Measures three limits of the current build and prints each figure with a
// line saying what it is:
//
//  1. the spring reverb's decay time at the usual session rates, from its
//     impulse response, with the loop delays that set it;
//  2. how a render with the reverb depends on what the processor played before
//     it (samples the spring ran since the instance was made, a second
//     preparation, block sizes while idle);
//  3. how an amplifier-model or channel switch depends on the host's block
//     size, with the high-quality mode on and off, and whether renders without
//     a switch are the same to the bit at every block size.
//
// Run: saffrel-spring-limits [decay|idle|switch]... (no argument: all three).

#include "dsp/effects/Spring.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ParamIndex.h"
#include "tools/host/PluckSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
//==============================================================================
// Levels and differences.

double decibels (double ratio)
{
    // Turns an amplitude ratio into decibels, for example 1.0e-3 into -60 dB. A ratio of zero or
    // below gives negative infinity. That happens when a difference is all zeros, and levelText
    // then prints it as bit-identical.
    return ratio > 0.0 ? 20.0 * std::log10 (ratio) : -std::numeric_limits<double>::infinity();
}

std::string levelText (double db)
{
    // Only negative infinity means the renders match to the bit. Any finite level, however low, is
    // printed with one decimal.
    if (std::isinf (db) && db < 0.0)
        return "-inf dB (bit-identical)";
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f dB", db);
    return text;
}

// Both channels are expected to have the same length. size() reads the left one only, and every
// helper below indexes right with the same indices.
struct Stereo
{
    std::vector<float> left, right;

    int size() const noexcept { return (int) left.size(); }
};

// Largest absolute sample over both channels in the half-open range [from, to). An empty range
// gives 0.
double peakOf (const Stereo& s, int from, int to)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max ({ peak, (double) std::abs (s.left[(size_t) i]), (double) std::abs (s.right[(size_t) i]) });
    return peak;
}

// Every sample of both channels counts as one term, so the mean divides by twice the range length;
// 480 samples give 960 terms. An empty range returns 0 instead of dividing by zero.
double rmsOf (const Stereo& s, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) s.left[(size_t) i] * s.left[(size_t) i] + (double) s.right[(size_t) i] * s.right[(size_t) i];
    return to > from ? std::sqrt (sum / (2.0 * (to - from))) : 0.0;
}

// Starts from a copy of a and subtracts b sample by sample over a's length, so b must be at least
// as long as a.
Stereo difference (const Stereo& a, const Stereo& b)
{
    Stereo d { a.left, a.right };
    for (size_t i = 0; i < d.left.size(); ++i)
    {
        d.left[i] -= b.left[i];
        d.right[i] -= b.right[i];
    }
    return d;
}

// Where two renders part, and how far.
struct Comparison
{
    double peakDb = 0.0;            // peak |a - b| over the peak |reference|
    double rmsDb = 0.0;             // RMS (a - b) over RMS (reference), whole render
    int firstDiffering = -1;        // -1: the renders are equal to the bit
    int lastDiffering = -1;
    int lastAboveMinus60 = -1;      // last sample where |a - b| > peak |reference| - 60 dB
    int lastAboveMinus100 = -1;

    bool identical() const noexcept { return firstDiffering < 0; }
};

// Both levels are relative to the reference itself: a difference whose peak equals the reference's
// peak reads 0 dB. The two thresholds are absolute amplitudes derived from that peak.
Comparison compare (const Stereo& a, const Stereo& reference)
{
    Comparison c;
    const Stereo d = difference (a, reference);
    const double referencePeak = peakOf (reference, 0, reference.size());
    c.peakDb = decibels (peakOf (d, 0, d.size()) / referencePeak);
    c.rmsDb = decibels (rmsOf (d, 0, d.size()) / rmsOf (reference, 0, reference.size()));

    // -60 dB of the peak is the peak times 1.0e-3, since 20 x log10 (1.0e-3) = -60. Likewise
    // 1.0e-5 gives -100 dB.
    const double minus60 = referencePeak * 1.0e-3, minus100 = referencePeak * 1.0e-5;
    for (int i = 0; i < d.size(); ++i)
    {
        const double m = std::max (std::abs (d.left[(size_t) i]), std::abs (d.right[(size_t) i]));
        // Any non-zero difference in either channel moves the first and last differing indices,
        // even one a single rounding step away from zero.
        if (m > 0.0)
        {
            if (c.firstDiffering < 0)
                c.firstDiffering = i;
            c.lastDiffering = i;
        }
        if (m > minus60) c.lastAboveMinus60 = i;
        if (m > minus100) c.lastAboveMinus100 = i;
    }
    return c;
}

//==============================================================================
// Driving the processor as a host does: mono in, stereo out, prepare, blocks.

struct ParameterChange
{
    // Sample at which render applies the change. makeProcessor ignores it and applies every entry
    // at once.
    int atSample;
    int index;
    float value;
};

// Fixes the mono-in, stereo-out layout and then sets each parameter in list order, before any
// preparation. When two entries name the same index, the later one wins.
std::unique_ptr<CorvantaSaffrelAudioProcessor> makeProcessor (const std::vector<ParameterChange>& settings)
{
    auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor->setBusesLayout (layout);
    for (const auto& s : settings)
        processor->setParameter (s.index, s.value);
    return processor;
}

// Passes the rate and block size to the processor, then calls prepareToPlay. The idle tests call
// this a second time on a processor that has already run, to see what the second preparation
// resets.
void prepare (CorvantaSaffrelAudioProcessor& processor, double rate, int block)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

// Streams the mono input through in blocks of `block` samples (the last one
// shorter); each change is made between blocks, before the block that starts at
// its sample, which must be a block start.
Stereo render (CorvantaSaffrelAudioProcessor& processor, const std::vector<float>& input, int block,
               const std::vector<ParameterChange>& changes = {})
{
    const int total = (int) input.size();
    // The buffer is processed in place. The mono input goes in channel 0 (left) and channel 1
    // starts at zero, and the processor writes both output channels over them.
    Stereo out { input, std::vector<float> ((size_t) total, 0.0f) };
    juce::MidiBuffer midi;

    // Every change is checked before any audio runs. A change off a block boundary, or at or past
    // the end, stops the program with exit code 2 rather than being applied late.
    for (const auto& change : changes)
        if (change.atSample % block != 0 || change.atSample >= total)
        {
            std::fprintf (stderr, "a change at sample %d is not at a block start of %d\n", change.atSample, block);
            std::exit (2);
        }

    for (int start = 0; start < total; start += block)
    {
        // Several changes at the same start are applied in list order.
        for (const auto& change : changes)
            if (change.atSample == start)
                processor.setParameter (change.index, change.value);

        // Only the final block can be short. For example, 1000 samples in blocks of 480 run as
        // 480, 480 and 40.
        const int n = std::min (block, total - start);
        float* channels[2] { out.left.data() + start, out.right.data() + start };
        // The buffer refers to out's memory through the channel pointers, so processBlock writes
        // straight into out.
        juce::AudioBuffer<float> buffer (channels, 2, n);
        processor.processBlock (buffer, midi);
    }
    return out;
}

// Takes the signal by value and returns it padded with the given number of zero samples.
std::vector<float> withSilenceAfter (std::vector<float> signal, int samples)
{
    signal.resize (signal.size() + (size_t) samples, 0.0f);
    return signal;
}

//==============================================================================
// 1. The spring's decay.

constexpr double decayRenderSeconds = 10.0;
// At 48 kHz a window is 480 samples.
constexpr double envelopeWindowSeconds = 0.010;

struct DecayFigures
{
    double t30Seconds = 0.0;            // Schroeder curve, line through -5..-35 dB, extrapolated to -60
    double t20Seconds = 0.0;            // the same through -5..-25 dB
    double schroeder60Seconds = 0.0;    // Schroeder curve's -60 dB point, from the first wet sample
    double envelope60Seconds = 0.0;     // 10 ms RMS envelope: peak window to the last window above peak - 60 dB
    // Index of the first non-zero wet sample, or -1 if the whole response is zero.
    int firstWetSample = -1;
};

// Least-squares slope (dB per second) of the curve between two levels, from
// where it first falls below `upperDb` to where it first falls below `lowerDb`.
double slopeBetween (const std::vector<double>& curveDb, double rate, double upperDb, double lowerDb)
{
    // On a non-increasing Schroeder curve, from is the first index at or below upperDb and to is
    // the first at or below lowerDb. The fit covers [from, to).
    int from = 0;
    while (from < (int) curveDb.size() && curveDb[(size_t) from] > upperDb) ++from;
    int to = from;
    while (to < (int) curveDb.size() && curveDb[(size_t) to] > lowerDb) ++to;

    // Ordinary least-squares slope: (n Σty − Σt Σy) / (n Σt² − (Σt)²), with t in seconds, so the
    // result is in dB per second.
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    const double n = to - from;
    for (int i = from; i < to; ++i)
    {
        const double t = i / rate, y = curveDb[(size_t) i];
        st += t; sy += y; stt += t * t; sty += t * y;
    }
    return (n * sty - st * sy) / (n * stt - st * st);
}

// The wet part of the spring's impulse response at full mix on the mono path.
std::vector<double> springImpulseResponse (float rate)
{
    // The Spring is switched on at full mix and reset, then fed a unit impulse processed in place
    // in blocks of 512. Whatever is left in the buffer is its response.
    auto spring = std::make_unique<Spring>();
    spring->setSampleRate (rate);
    spring->setOn (1.0f);
    spring->setMix (1.0f);
    spring->reset();

    // For example, 10 s at 48 kHz is 480000 samples.
    const int total = (int) std::lround (decayRenderSeconds * rate);
    std::vector<float> signal ((size_t) total, 0.0f);
    signal[0] = 1.0f;
    constexpr int block = 512;
    for (int start = 0; start < total; start += block)
        spring->processMono (signal.data() + start, std::min (block, total - start));

    std::vector<double> wet (signal.begin(), signal.end());
    // Only sample 0 carries input, so removing 1.0 there leaves output minus dry input, which the
    // report calls wet.
    wet[0] -= 1.0;   // the dry impulse
    return wet;
}

// The impulse response of one dispersion stage as the spring configures it.
std::vector<double> stageImpulseResponse (const TrellLowDS& configured, double rate)
{
    // Works on a copy, so the spring's own stage is left as it was. The copy is reset, and the
    // impulse is run through it one sample at a time, in place.
    auto stage = std::make_unique<TrellLowDS> (configured);
    stage->reset();
    std::vector<double> out ((size_t) std::lround (decayRenderSeconds * rate), 0.0);
    out[0] = 1.0;
    for (auto& x : out)
        stage->process (&x);
    return out;
}

DecayFigures measureDecay (const std::vector<double>& wet, double rate)
{
    DecayFigures f;
    const int total = (int) wet.size();
    // The condition in the loop header ends the search at the first non-zero sample.
    for (int i = 0; i < total && f.firstWetSample < 0; ++i)
        if (wet[(size_t) i] != 0.0)
            f.firstWetSample = i;

    // Schroeder's backward integration of the energy.
    std::vector<double> curve ((size_t) total);
    double energy = 0.0;
    // Summing from the end makes curve[i] the energy from i to the end. curve[0] is the total
    // energy, so after normalising the curve starts at 0 dB.
    for (int i = total - 1; i >= 0; --i)
        curve[(size_t) i] = (energy += wet[(size_t) i] * wet[(size_t) i]);
    const double all = curve[0];
    for (auto& c : curve)
        c = c > 0.0 ? 10.0 * std::log10 (c / all) : -400.0;

    // The decay time is the time needed to fall 60 dB at the fitted slope. A slope of -20 dB/s
    // gives 3 s.
    f.t30Seconds = -60.0 / slopeBetween (curve, rate, -5.0, -35.0);
    f.t20Seconds = -60.0 / slopeBetween (curve, rate, -5.0, -25.0);
    // at60 is the first index at or below -60 dB. Subtracting the first wet sample leaves the
    // delay before the response out of the figure.
    int at60 = 0;
    while (at60 < total && curve[(size_t) at60] > -60.0) ++at60;
    f.schroeder60Seconds = (at60 - f.firstWetSample) / rate;

    const int window = (int) std::lround (envelopeWindowSeconds * rate);
    std::vector<double> envelopeDb;
    // Windows do not overlap, and a partial window at the end is dropped. Each entry is the
    // window's mean power in dB.
    for (int start = 0; start + window <= total; start += window)
    {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i)
            sum += wet[(size_t) i] * wet[(size_t) i];
        envelopeDb.push_back (sum > 0.0 ? 10.0 * std::log10 (sum / window) : -400.0);
    }
    const auto peak = std::max_element (envelopeDb.begin(), envelopeDb.end());
    int last = (int) (peak - envelopeDb.begin());
    // Only windows at or after the peak count. The time is the number of windows between the peak
    // and the last window above peak − 60 dB, times 10 ms: peak at window 3 and last at 153 give
    // 1.5 s.
    for (int w = last; w < (int) envelopeDb.size(); ++w)
        if (envelopeDb[(size_t) w] > *peak - 60.0)
            last = w;
    f.envelope60Seconds = (last - (peak - envelopeDb.begin())) * envelopeWindowSeconds;
    return f;
}

// Prints one table row per rate, then a per-stage table, from freshly made Spring instances. The
// T30 at 48 kHz is kept so it can be divided into the one at 384 kHz.
void reportDecay()
{
    std::printf ("\n== 1. Spring reverb decay (class Spring alone, mono path, mix 1, unit impulse, %.0f s rendered;\n"
                 "      wet = output - dry; Schroeder backward-integrated energy of the wet signal) ==\n",
                 decayRenderSeconds);
    std::printf ("%9s %8s %8s %10s %10s | %6s %12s %12s %9s\n", "rate Hz", "T30 s", "T20 s", "EDC-60 s", "env-60 s",
                 "decim", "loop1 smp", "loop2 smp", "trip1/2 %");

    double t30At48k = 0.0;
    // 48 kHz comes before 384 kHz in this list, so t30At48k is already set when the ratio is
    // printed.
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f })
    {
        const auto f = measureDecay (springImpulseResponse (rate), rate);
        if (rate == 48000.0f)
            t30At48k = f.t30Seconds;

        // The loop lengths set by design (seconds times rate, the cascade's delay
        // included) against the round trip the stage really has: its line delay,
        // the modulated read's mean offset and the cascade's low-frequency delay.
        auto springOwner = std::make_unique<Spring>();
        auto& spring = *springOwner;
        spring.setSampleRate (rate);
        // Round trip in samples is the line delay, plus the modulation depth, plus the cascade
        // delay (1 − a) / (1 + a) x 2 x decimation x stages, truncated to an integer. With a = 0
        // the cascade term is 2 x decimation x stages. The result is that round trip as a
        // percentage of the designed loop length times the rate.
        const auto trip = [rate] (const TrellLowDS& stage, float seconds, int stages)
        {
            const double a = Spring::allpassCoefficientValue;
            const int cascade = (int) ((1.0 - a) / (1.0 + a) * 2.0 * stage.getDecimation() * stages);
            const double actual = stage.getLoopDelay() + stage.getModulationDepth() + cascade;
            return 100.0 * actual / (seconds * rate);
        };
        const auto& d1 = spring.getDispersion1();
        const auto& d2 = spring.getDispersion2();
        // Printed as used/designed. Equal numbers mean the line delay was not clamped.
        const std::string delays1 = std::to_string (d1.getLoopDelay()) + "/" + std::to_string ((int) std::lround (Spring::loopLength1Seconds * rate));
        const std::string delays2 = std::to_string (d2.getLoopDelay()) + "/" + std::to_string ((int) std::lround (Spring::loopLength2Seconds * rate));
        std::printf ("%9.0f %8.3f %8.3f %10.3f %10.3f | %6d %12s %12s %4.0f/%-4.0f\n", (double) rate,
                     f.t30Seconds, f.t20Seconds, f.schroeder60Seconds, f.envelope60Seconds, d1.getDecimation(),
                     delays1.c_str(), delays2.c_str(),
                     trip (d1, Spring::loopLength1Seconds, Spring::numStages1),
                     trip (d2, Spring::loopLength2Seconds, Spring::numStages2));
        if (rate == 384000.0f)
            std::printf ("T30 at 384 kHz relative to 48 kHz: %.2f (ratio of the two T30 figures)\n", f.t30Seconds / t30At48k);
    }

    // Each dispersion stage alone: if its loss per round trip stays the same
    // at every rate, a shorter decay comes from a shorter loop alone.
    std::printf ("each dispersion stage alone (unit impulse, Schroeder T30; loss per trip = 60 dB x round trip / T30):\n");
    std::printf ("%9s %12s %12s %14s %14s\n", "rate Hz", "stage1 T30", "stage2 T30", "stage1 dB/trip", "stage2 dB/trip");
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f })
    {
        auto spring = std::make_unique<Spring>();
        spring->setSampleRate (rate);
        // Loss per trip scales 60 dB by the trip's share of T30. A 0.05 s trip with a T30 of 2 s
        // loses 1.5 dB per trip.
        double t30[2], lossPerTrip[2];
        const TrellLowDS* stages[2] { &spring->getDispersion1(), &spring->getDispersion2() };
        const int numStages[2] { Spring::numStages1, Spring::numStages2 };
        for (int k = 0; k < 2; ++k)
        {
            const auto& stage = *stages[k];
            t30[k] = measureDecay (stageImpulseResponse (stage, rate), rate).t30Seconds;
            const double a = Spring::allpassCoefficientValue;
            const int cascade = (int) ((1.0 - a) / (1.0 + a) * 2.0 * stage.getDecimation() * numStages[k]);
            // Same round-trip formula as the trip lambda above, here in seconds.
            const double tripSeconds = (stage.getLoopDelay() + stage.getModulationDepth() + cascade) / (double) rate;
            lossPerTrip[k] = 60.0 * tripSeconds / t30[k];
        }
        std::printf ("%9.0f %12.3f %12.3f %14.2f %14.2f\n", (double) rate, t30[0], t30[1], lossPerTrip[0], lossPerTrip[1]);
    }
    std::printf ("(loop smp: line delay used / loop length x rate; trip %%: round trip used over designed loop length;\n"
                 " the loop lines hold %d samples, so a delay is clamped to %d - 2 x modulation depth - 2)\n",
                 TrellLowDS::lineLength, TrellLowDS::lineLength);
}

//==============================================================================
// 2. Renders with the reverb after the processor has run idle.

constexpr double phraseRate = PluckSynth::sampleRateHz;
// Silence after the phrase keeps the reverb tail inside every comparison.
constexpr double renderTailSeconds = 3.0;
constexpr int hostBlock = 480;   // 10 ms at 48 kHz: every idle length below is whole blocks
// Read from the parameter table so the bare Spring test uses the processor's default mix.
constexpr float defaultReverbMix = parameterInfos[ParamIndex::fxReverb].defaultValue;

// Builds one report line. Sample indices become seconds by dividing by the rate, and an index of
// -1 prints as never, for example when nothing exceeds -60 dB.
std::string comparisonLine (const Comparison& c, double rate)
{
    if (c.identical())
        return "bit-identical";
    const auto when = [rate] (int sample)
    {
        char text[32];
        if (sample < 0)
            return std::string ("never");
        std::snprintf (text, sizeof (text), "%.3f s", sample / rate);
        return std::string (text);
    };
    char text[240];
    std::snprintf (text, sizeof (text), "peak %s, RMS %s; differs from %s to %s (last above -60 dB: %s, -100 dB: %s)",
                   levelText (c.peakDb).c_str(), levelText (c.rmsDb).c_str(), when (c.firstDiffering).c_str(),
                   when (c.lastDiffering).c_str(), when (c.lastAboveMinus60).c_str(), when (c.lastAboveMinus100).c_str());
    return text;
}

// Each idle length gets its own new processor, so idle runs never add up. The result is compared
// with a render of the same phrase from a processor that was only prepared.
void reportIdle()
{
    const auto phrase = withSilenceAfter (PluckSynth::render(), (int) (renderTailSeconds * phraseRate));
    const int phraseLength = (int) phrase.size();

    std::printf ("\n== 2. Render after idling (processor at 48 kHz, mono in, stereo out, blocks of %d, default settings\n"
                 "      (reverb on, mix 0.355); the %.0f s pluck phrase + %.0f s of silence rendered after N s of silent\n"
                 "      blocks, compared with the same phrase rendered right after preparing; peak = peak |difference| over\n"
                 "      peak |reference|, RMS = RMS of the difference over RMS of the reference, whole %.0f s render) ==\n",
                 hostBlock, PluckSynth::lengthSeconds, renderTailSeconds, PluckSynth::lengthSeconds + renderTailSeconds);

    struct Setting
    {
        const char* name;
        std::vector<ParameterChange> changes;
    };
    // Every change here is at sample 0, so makeProcessor applies it before preparation. render is
    // never given these lists.
    const Setting idleSettings[] {
        { "defaults (fxReverb 0.355)", {} },
        { "fxReverb 0 (spring inactive)", { { 0, ParamIndex::fxReverb, 0.0f } } },
        { "fxReverb 0, ampOn 0", { { 0, ParamIndex::fxReverb, 0.0f }, { 0, ParamIndex::ampOn, 0.0f } } },
    };
    for (const auto& setting : idleSettings)
    {
        const auto& settings = setting.changes;
        auto fresh = makeProcessor (settings);
        prepare (*fresh, phraseRate, hostBlock);
        const Stereo reference = render (*fresh, phrase, hostBlock);

        std::printf ("%s:\n", setting.name);
        for (const double idleSeconds : { 0.5, 1.0, 3.0, 10.0, 60.0 })
        {
            // 0.5 s at 48 kHz is 24000 samples, which is 50 blocks of 480.
            const int idle = (int) std::lround (idleSeconds * phraseRate);
            auto processor = makeProcessor (settings);
            prepare (*processor, phraseRate, hostBlock);
            // The idle render's output is thrown away; only the state it leaves in the processor
            // matters.
            render (*processor, std::vector<float> ((size_t) idle, 0.0f), hostBlock);
            const auto c = compare (render (*processor, phrase, hostBlock), reference);
            std::printf ("  idle %5.1f s before the phrase: %s\n", idleSeconds, comparisonLine (c, phraseRate).c_str());
        }
    }

    // What the modulation counts: samples, blocks or preparations.
    const std::vector<ParameterChange> settings {};
    const int idle = (int) phraseRate;
    const auto afterIdle = [&] (int idleBlock, bool prepareAgain)
    {
        auto processor = makeProcessor (settings);
        prepare (*processor, phraseRate, hostBlock);
        render (*processor, std::vector<float> ((size_t) idle, 0.0f), idleBlock);
        if (prepareAgain)
            prepare (*processor, phraseRate, hostBlock);
        return render (*processor, phrase, hostBlock);
    };
    auto fresh = makeProcessor (settings);
    prepare (*fresh, phraseRate, hostBlock);
    const Stereo reference = render (*fresh, phrase, hostBlock);

    std::printf ("default settings, what the modulation follows:\n");
    // Both sides idle the same 48000 samples, as 1500 blocks of 32 or 100 blocks of 480. Neither
    // side is the fresh reference, so any difference comes from the block count alone.
    std::printf ("  1 s idle in blocks of 32 vs in blocks of %d, same phrase after: %s\n", hostBlock,
                 comparisonLine (compare (afterIdle (32, false), afterIdle (hostBlock, false)), phraseRate).c_str());
    // Shows whether a second prepareToPlay brings back the state of a freshly prepared processor.
    std::printf ("  1 s idle, then prepareToPlay again, vs fresh: %s\n",
                 comparisonLine (compare (afterIdle (hostBlock, true), reference), phraseRate).c_str());

    // Renders the phrase once, prepares again and renders it again. The second render is compared
    // with the first render of a fresh processor.
    auto twice = makeProcessor (settings);
    prepare (*twice, phraseRate, hostBlock);
    render (*twice, phrase, hostBlock);
    prepare (*twice, phraseRate, hostBlock);
    std::printf ("  phrase rendered, prepareToPlay again, phrase rendered again, vs the first render: %s\n",
                 comparisonLine (compare (render (*twice, phrase, hostBlock), reference), phraseRate).c_str());

    // The effects switched off while idle, on as the phrase starts.
    const auto effectsOnAtPhrase = [&] (int idleSamples)
    {
        auto processor = makeProcessor ({ { 0, ParamIndex::fxOn, 0.0f } });
        prepare (*processor, phraseRate, hostBlock);
        render (*processor, std::vector<float> ((size_t) idleSamples, 0.0f), hostBlock);
        return render (*processor, phrase, hostBlock, { { 0, ParamIndex::fxOn, 1.0f } });
    };
    std::printf ("  fxOn 0 during 10 s idle, 1 from the phrase on, vs the same without idle: %s\n",
                 comparisonLine (compare (effectsOnAtPhrase ((int) (10.0 * phraseRate)), effectsOnAtPhrase (0)), phraseRate).c_str());

    // The spring alone: its tail of the idle part is silence, so what differs is
    // only where its modulation stands.
    const auto springAfter = [&phrase, phraseLength] (int idleSamples)
    {
        auto spring = std::make_unique<Spring>();
        spring->setSampleRate ((float) phraseRate);
        spring->setOn (1.0f);
        spring->setMix (defaultReverbMix);
        spring->reset();
        std::vector<float> silence ((size_t) hostBlock, 0.0f);
        for (int done = 0; done < idleSamples; done += hostBlock)
            spring->processMono (silence.data(), hostBlock);
        // The phrase is processed in place on the left channel and then copied to the right, so
        // compare sees the mono result as stereo.
        Stereo out { phrase, phrase };
        for (int start = 0; start < phraseLength; start += hostBlock)
            spring->processMono (out.left.data() + start, std::min (hostBlock, phraseLength - start));
        out.right = out.left;
        return out;
    };
    const Stereo springReference = springAfter (0);
    for (const double idleSeconds : { 1.0, 10.0 })
        std::printf ("  class Spring alone (mix 0.355), idle %4.1f s of silence vs none, on the raw phrase: %s\n", idleSeconds,
                     comparisonLine (compare (springAfter ((int) std::lround (idleSeconds * phraseRate)), springReference), phraseRate).c_str());
}

//==============================================================================
// 3. Model and channel switches at different block sizes.

constexpr int switchSample = 256000;   // 5.333 s at 48 kHz; a multiple of every block size below
// With seven block sizes there are 21 pairs to compare for each case.
constexpr int blockSizes[] { 32, 64, 128, 256, 512, 1000, 2048 };

// The phrase is concatenated with itself, then followed by 4 s of silence.
std::vector<float> twoPhrases()
{
    auto one = PluckSynth::render();
    auto both = one;
    both.insert (both.end(), one.begin(), one.end());
    return withSilenceAfter (both, (int) (4.0 * phraseRate));
}

// Renders every case once per block size, prepared with that block size, and compares all pairs of
// renders. It reports how many pairs match to the bit, and for the loudest pair where and how far
// they differ.
void reportSwitch()
{
    const auto input = twoPhrases();
    const double lengthSeconds = (double) input.size() / phraseRate;

    std::printf ("\n== 3. Block-size dependence (processor at 48 kHz, mono in, stereo out, default settings otherwise;\n"
                 "      the pluck phrase twice + 4 s silence (%.0f s), blocks of 32 64 128 256 512 1000 2048; a switch is set\n"
                 "      between blocks at sample %d (%.3f s). For each case the largest difference over all pairs of\n"
                 "      block sizes: peak |difference| over peak |output|, RMS difference over RMS output (whole render)) ==\n",
                 lengthSeconds, switchSample, switchSample / phraseRate);

    struct Case
    {
        const char* name;
        std::vector<ParameterChange> changes;
    };
    // The last case puts fxReverb 0 at sample 0, so it is split off below as a setting made before
    // preparation.
    const Case cases[] {
        { "no switch", {} },
        { "ampType 1.0 -> 0.5 (model 3 -> 2)", { { switchSample, ParamIndex::ampType, 0.5f } } },
        { "ampChannel 0 -> 1", { { switchSample, ParamIndex::ampChannel, 1.0f } } },
        { "ampType 1.0 -> 0.5, fxReverb 0", { { 0, ParamIndex::fxReverb, 0.0f }, { switchSample, ParamIndex::ampType, 0.5f } } },
    };

    for (const float hq : { 1.0f, 0.0f })
    {
        for (const auto& c : cases)
        {
            std::vector<Stereo> outputs;
            for (const int block : blockSizes)
            {
                // Changes at sample 0 are settings made before the preparation.
                std::vector<ParameterChange> settings { { 0, ParamIndex::hiq, hq } }, during;
                for (const auto& change : c.changes)
                    (change.atSample == 0 ? settings : during).push_back (change);
                auto processor = makeProcessor (settings);
                // Preparing with the render's own block size keeps every block within the size the
                // processor was prepared for.
                prepare (*processor, phraseRate, block);
                outputs.push_back (render (*processor, input, block, during));
            }

            Comparison worst;
            // Starting at negative infinity lets the first differing pair become the worst.
            // Identical pairs are skipped before this and add nothing to the spans below.
            worst.peakDb = -std::numeric_limits<double>::infinity();
            int worstA = 0, worstB = 0, identicalPairs = 0, pairs = 0;
            int lastDiffering = -1, lastAbove60 = -1, lastAbove100 = -1, firstDiffering = -1;
            for (size_t a = 0; a < outputs.size(); ++a)
                for (size_t b = a + 1; b < outputs.size(); ++b)
                {
                    const auto cmp = compare (outputs[a], outputs[b]);
                    ++pairs;
                    if (cmp.identical())
                    {
                        ++identicalPairs;
                        continue;
                    }
                    // The worst pair is chosen by peak only. The RMS printed is that pair's, which
                    // may not be the largest RMS of any pair.
                    if (cmp.peakDb > worst.peakDb)
                    {
                        worst = cmp;
                        worstA = blockSizes[a];
                        worstB = blockSizes[b];
                    }
                    // Spans are merged over all differing pairs: latest last indices and earliest
                    // first difference.
                    lastDiffering = std::max (lastDiffering, cmp.lastDiffering);
                    lastAbove60 = std::max (lastAbove60, cmp.lastAboveMinus60);
                    lastAbove100 = std::max (lastAbove100, cmp.lastAboveMinus100);
                    // An earlier pair can only have set firstDiffering if it differed, so the
                    // first differing pair's index is taken as it stands.
                    firstDiffering = firstDiffering < 0 ? cmp.firstDiffering : std::min (firstDiffering, cmp.firstDiffering);
                }

            // For example, "15 of 21" means six pairs of block sizes differ somewhere in the
            // render.
            std::printf ("HQ %s, %-34s: %d of %d block-size pairs bit-identical", hq > 0.0f ? "on " : "off", c.name, identicalPairs, pairs);
            if (identicalPairs == pairs)
            {
                std::printf ("\n");
                continue;
            }
            std::printf ("\n    largest (blocks %d vs %d): peak %s, RMS %s\n", worstA, worstB,
                         levelText (worst.peakDb).c_str(), levelText (worst.rmsDb).c_str());

            // The second after the switch, where the difference lies.
            const int second = (int) phraseRate;
            // outputs was filled in blockSizes order, so a block size's position in that array is
            // its render's index.
            const Stereo d = difference (outputs[(size_t) std::distance (std::begin (blockSizes), std::find (std::begin (blockSizes), std::end (blockSizes), worstA))],
                                         outputs[(size_t) std::distance (std::begin (blockSizes), std::find (std::begin (blockSizes), std::end (blockSizes), worstB))]);
            // The last render, at 2048-sample blocks, is the level reference for the one-second
            // window.
            const auto& ref = outputs.back();
            std::printf ("    same pair over the 1 s from the switch: peak |difference| over peak |output| there %s, RMS over RMS there %s\n",
                         levelText (decibels (peakOf (d, switchSample, switchSample + second) / peakOf (ref, switchSample, switchSample + second))).c_str(),
                         levelText (decibels (rmsOf (d, switchSample, switchSample + second) / rmsOf (ref, switchSample, switchSample + second))).c_str());
            // The earliest difference can come before the switch, in which case the milliseconds
            // after the switch come out negative.
            std::printf ("    over all pairs: first difference at %.4f s (%.1f ms after the switch); above -60 dB of peak until %.3f s,\n"
                         "    above -100 dB until %.3f s (%.2f s after the switch); last differing sample %.3f s (render ends at %.3f s)\n",
                         firstDiffering / phraseRate, 1000.0 * (firstDiffering - switchSample) / phraseRate,
                         lastAbove60 / phraseRate, lastAbove100 / phraseRate, (lastAbove100 - switchSample) / phraseRate,
                         lastDiffering / phraseRate, lengthSeconds);
        }
    }
}
}

// Each argument is matched by exact name. With no arguments all three reports run; names that
// match none select nothing. Reports always run in the order decay, idle, switch, whatever the
// order of the arguments.
int main (int argc, char* argv[])
{
    // Kept alive for the whole of main so the JUCE objects used by the processor exist while the
    // reports run.
    juce::ScopedJuceInitialiser_GUI juceInit;

    std::vector<std::string> wanted (argv + 1, argv + argc);
    const auto wants = [&wanted] (const char* name)
    {
        return wanted.empty() || std::find (wanted.begin(), wanted.end(), name) != wanted.end();
    };

    if (wants ("decay"))  reportDecay();
    if (wants ("idle"))   reportIdle();
    if (wants ("switch")) reportSwitch();
    return 0;
}
