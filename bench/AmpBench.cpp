/*
 * Measures the cost of each amplifier model per host sample and sets it against a loop of bare
 * tanh and exp calls. For every model, registerModel enters a model benchmark and a calls
 * benchmark, each in stereo and mono at 1x and 2x. The model benchmark sets the model up once,
 * then for each 512-sample block does one of two things. At 1x it runs the model in place on a
 * fresh copy of the test signal. At 2x it runs the model at 96 kHz between TwiceRate's upsample
 * and downsample. The calls benchmark takes its per-sample counts from callsOf. All cases report
 * ns_per_sample per host sample and a minimum over repetitions.
 */
#include "dsp/amps/DornAmpClean.h"
#include "dsp/amps/DornAmpLead.h"
#include "dsp/amps/TarqAmpClean.h"
#include "dsp/amps/TarqAmpLead.h"
#include "dsp/amps/YselAmpClean.h"
#include "dsp/amps/YselAmpLead.h"
#include "dsp/filters/OversamplingFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// Each amplifier model per host sample at 48 kHz, stereo and mono, at the host
// rate and at twice the rate between two oversampling filters as the processor
// runs it. Beside each, a loop making the same tanh and exp calls per sample that
// the model's nonlinear stages make, on the same data: the floor the model's cost
// is measured against.
namespace
{
// Host rate of every case; the twice-rate cases run the model and both filters at 96 kHz.
constexpr float hostRateHz = 48000.0f;
// Samples per timed block at the host rate. The per-sample counters divide by this, so twice-rate
// cases still count 512 per block although the model sees 1024.
constexpr int blockSamples = 512;

// Transcendental calls per sample and channel: a tube stage makes one tanh and one
// exp, a power stage two exp.
struct CallCount
{
    int tanhCalls;
    int expCalls;
};
// Only models given a specialisation below have a count, which callsBenchmark reads as a
// compile-time constant.
template <typename Model> constexpr CallCount callsOf;
// By the rule above, {1, 3} is what one tube stage and one power stage add up to. {2, 4} adds one
// more tube stage to that, and {1, 5} one more power stage.
template <> constexpr CallCount callsOf<TarqAmpClean> { 1, 3 };
template <> constexpr CallCount callsOf<TarqAmpLead> { 2, 4 };
template <> constexpr CallCount callsOf<YselAmpClean> { 1, 3 };
template <> constexpr CallCount callsOf<YselAmpLead> { 1, 5 };
template <> constexpr CallCount callsOf<DornAmpClean> { 1, 3 };
template <> constexpr CallCount callsOf<DornAmpLead> { 1, 3 };

// Sum of 110, 331 and 2417 Hz sines with amplitudes 0.4, 0.2 and 0.05, so the peak never passes
// 0.65. The phase shifts only the 110 Hz part, which is how the right channel (0.3) differs from
// the left (0.0). 512 samples cover about 10.7 ms at 48 kHz.
std::vector<float> testSignal (int numSamples, double phase)
{
    std::vector<float> out ((std::size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / static_cast<double> (hostRateHz);
        out[(std::size_t) i] = static_cast<float> (0.4 * std::sin (2.0 * 3.14159265358979 * 110.0 * t + phase)
                                                   + 0.2 * std::sin (2.0 * 3.14159265358979 * 331.0 * t)
                                                   + 0.05 * std::sin (2.0 * 3.14159265358979 * 2417.0 * t));
    }
    return out;
}

// The processor's twice-rate path: zero stuffing with gain 2 through one filter,
// the model at 2n, every second output of the other filter. Both channels run in
// one loop so that their filter recursions overlap.
struct TwiceRate
{
    // Both filters run at twice the host rate because each sees the stuffed stream. The order
    // (rate, mode, coefficients, then clearState) leaves them designed and with empty histories.
    TwiceRate()
    {
        for (auto* f : { &up, &down })
        {
            f->setSampleRate (2.0f * hostRateHz);
            f->setMode (1.0f);
            f->updateCoefficients();
            f->clearState();
        }
    }

    // Writes 2n samples per channel from n inputs. Each input is doubled to make up for the
    // stuffed zero halving the average level, then followed by a zero, and both pass through the
    // up filter. Channel 0 uses the filter's left state and channel 1 its right state, so mono
    // leaves the right state untouched.
    void upsample (const float* const* in, float* const* out, int channels, int n)
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const double x = static_cast<double> (2.0f * in[c][i]);
                out[c][2 * i] = static_cast<float> (c == 0 ? up.processLeft (x) : up.processRight (x));
                out[c][2 * i + 1] = static_cast<float> (c == 0 ? up.processLeft (0.0) : up.processRight (0.0));
            }
    }

    // Feeds both samples of each 2n-rate pair through the down filter, so its recursion advances
    // at the high rate, and keeps only the first result. DoNotOptimize stops the second call,
    // whose result is dropped, from being removed.
    void downsample (const float* const* in, float* const* out, int channels, int n)
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const double a = static_cast<double> (in[c][2 * i]), b = static_cast<double> (in[c][2 * i + 1]);
                out[c][i] = static_cast<float> (c == 0 ? down.processLeft (a) : down.processRight (a));
                benchmark::DoNotOptimize (c == 0 ? down.processLeft (b) : down.processRight (b));
            }
    }

    OversamplingFilter up, down;
};

// The machine may be shared: the fastest repetition is the least disturbed one.
double fastest (const std::vector<double>& v)
{
    // Applied as a statistic over repetitions, so it shows only when a benchmark runs with more
    // than one repetition.
    return *std::min_element (v.begin(), v.end());
}

// kIsRate divides the count by elapsed time and kInvert turns it over, giving seconds per host
// sample, printed with an SI prefix. In stereo a sample means a pair.
void reportPerSample (benchmark::State& state)
{
    state.counters["ns_per_sample"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * blockSamples,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Model>
void modelBenchmark (benchmark::State& state, bool stereo, bool twiceRate)
{
    // The rate is set before reset, and updateCoefficients comes last, after every knob and the on
    // flag. The coefficients therefore reflect the 0.6 settings at the rate the model will run.
    Model model;
    model.setSampleRate (twiceRate ? 2.0f * hostRateHz : hostRateHz);
    model.reset();
    for (auto knob : { AmpKnob::gain, AmpKnob::low, AmpKnob::mid, AmpKnob::high, AmpKnob::presence, AmpKnob::master })
        model.setKnob (knob, 0.6f);
    model.on = true;
    model.updateCoefficients();

    // Built once outside the timing loop.
    const auto inLeft = testSignal (blockSamples, 0.0), inRight = testSignal (blockSamples, 0.3);
    std::vector<float> left (blockSamples), right (blockSamples);
    std::vector<float> wideLeft (2 * blockSamples), wideRight (2 * blockSamples);
    TwiceRate resampler;

    const float* const in[] { inLeft.data(), inRight.data() };
    float* const out[] { left.data(), right.data() };
    float* const wide[] { wideLeft.data(), wideRight.data() };
    // Mono uses only channel 0: the left input, the left output and the filters' left state.
    const int channels = stereo ? 2 : 1;

    for (auto _ : state)
    {
        if (! twiceRate)
        {
            // Copying the input back each block keeps the in-place model from processing its own
            // previous output. The copy is timed along with the model.
            left = inLeft;
            right = inRight;
            if (stereo)
                model.processStereo (left.data(), right.data(), blockSamples);
            else
                model.processMono (left.data(), blockSamples);
        }
        else
        {
            // Upsample reads the untouched input each block, so no copy is needed. The 1x-rate
            // result lands in left and right through out.
            resampler.upsample (in, wide, channels, blockSamples);
            if (stereo)
                model.processStereo (wideLeft.data(), wideRight.data(), 2 * blockSamples);
            else
                model.processMono (wideLeft.data(), 2 * blockSamples);
            resampler.downsample (wide, out, channels, blockSamples);
        }
        // Keeps both result buffers observable so the work cannot be dropped, whatever the channel
        // count.
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state);
}

// The same tanh and exp calls per model sample and channel, on the model's input.
template <typename Model>
void callsBenchmark (benchmark::State& state, bool stereo, bool twiceRate)
{
    // For example, TarqAmpLead has 2 tanh and 4 exp calls, so at 2x it makes 6 calls for each of
    // 1024 samples per channel.
    constexpr CallCount calls = callsOf<Model>;
    const int channels = stereo ? 2 : 1;
    const int modelSamples = twiceRate ? 2 * blockSamples : blockSamples;

    // Upsampled once before timing, so this loop times only the calls and not the filters that the
    // model's 2x figure includes. Both channels are upsampled even in mono.
    std::vector<float> input[2] = { testSignal (blockSamples, 0.0), testSignal (blockSamples, 0.3) };
    if (twiceRate)
    {
        std::vector<float> wide[2] = { std::vector<float> ((std::size_t) modelSamples),
                                       std::vector<float> ((std::size_t) modelSamples) };
        const float* const in[] { input[0].data(), input[1].data() };
        float* const out[] { wide[0].data(), wide[1].data() };
        TwiceRate().upsample (in, out, 2, blockSamples);
        input[0] = wide[0];
        input[1] = wide[1];
    }
    std::vector<float> output ((std::size_t) modelSamples);

    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
        {
            const float* in = input[c].data();
            for (int i = 0; i < modelSamples; ++i)
            {
                // A different scale per call (tanh at 2, 3 and so on, exp at 0.5, 1.5 and so on)
                // keeps the calls distinct so none can be merged. The sum uses every result.
                const double x = static_cast<double> (in[i]);
                double sum = 0.0;
                for (int k = 0; k < calls.tanhCalls; ++k)
                    sum += std::tanh (x * (2.0 + k));
                for (int k = 0; k < calls.expCalls; ++k)
                    sum += std::exp (x * (0.5 + k));
                output[(std::size_t) i] = static_cast<float> (sum);
            }
            // The output buffer is shared by both channels, so it is made observable after each
            // channel before the next one overwrites it.
            benchmark::DoNotOptimize (output.data());
            benchmark::ClobberMemory();
        }
    }
    // Counts 512 host samples per block even at 2x, matching the model benchmark's figure.
    reportPerSample (state);
}

// The twice-rate path's two filters alone, for telling them apart from the model.
void rateConversionBenchmark (benchmark::State& state, bool stereo)
{
    // Same buffers and filters as modelBenchmark's 2x path with the model left out. A 2x model
    // figure minus this one leaves the model's own cost at 96 kHz.
    const auto inLeft = testSignal (blockSamples, 0.0), inRight = testSignal (blockSamples, 0.3);
    std::vector<float> left (blockSamples), right (blockSamples);
    std::vector<float> wideLeft (2 * blockSamples), wideRight (2 * blockSamples);
    const float* const in[] { inLeft.data(), inRight.data() };
    float* const out[] { left.data(), right.data() };
    float* const wide[] { wideLeft.data(), wideRight.data() };
    TwiceRate resampler;

    for (auto _ : state)
    {
        resampler.upsample (in, wide, stereo ? 2 : 1, blockSamples);
        resampler.downsample (wide, out, stereo ? 2 : 1, blockSamples);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state);
}

template <typename Model>
void registerModel (const char* name)
{
    // Four cases per model, each with a model and a calls benchmark, named for example
    // AmpBench/TarqAmpClean/stereo/2x/model.
    for (bool twiceRate : { false, true })
        for (bool stereo : { true, false })
        {
            const std::string base = std::string ("AmpBench/") + name + (stereo ? "/stereo" : "/mono")
                                     + (twiceRate ? "/2x" : "/1x");
            benchmark::RegisterBenchmark ((base + "/model").c_str(), modelBenchmark<Model>, stereo, twiceRate)
                ->ComputeStatistics ("min", fastest);
            benchmark::RegisterBenchmark ((base + "/calls").c_str(), callsBenchmark<Model>, stereo, twiceRate)
                ->ComputeStatistics ("min", fastest);
        }
}

// Runs during static initialisation, before main. It registers 2 filter-only cases and 8 for each
// of the 6 models, 50 in all.
const bool registered = [] {
    for (bool stereo : { true, false })
        benchmark::RegisterBenchmark (stereo ? "AmpBench/TwiceRateFilters/stereo" : "AmpBench/TwiceRateFilters/mono",
                                      rateConversionBenchmark, stereo)
            ->ComputeStatistics ("min", fastest);
    registerModel<TarqAmpClean> ("TarqAmpClean");
    registerModel<TarqAmpLead> ("TarqAmpLead");
    registerModel<YselAmpClean> ("YselAmpClean");
    registerModel<YselAmpLead> ("YselAmpLead");
    registerModel<DornAmpClean> ("DornAmpClean");
    registerModel<DornAmpLead> ("DornAmpLead");
    return true;
}();
} // namespace
