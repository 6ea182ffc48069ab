#include "dsp/amps/TarqAmpClean.h"
#include "dsp/amps/TarqAmpLead.h"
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
constexpr float hostRateHz = 48000.0f;
constexpr int blockSamples = 512;

// Transcendental calls per sample and channel: a tube stage makes one tanh and one
// exp, a power stage two exp.
struct CallCount
{
    int tanhCalls;
    int expCalls;
};
template <typename Model> constexpr CallCount callsOf;
template <> constexpr CallCount callsOf<TarqAmpClean> { 1, 3 };
template <> constexpr CallCount callsOf<TarqAmpLead> { 2, 4 };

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
// the model at 2n, every second output of the other filter.
struct TwiceRate
{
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

    void upsample (const float* in, float* out, int n, bool right)
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = static_cast<double> (2.0f * in[i]);
            out[2 * i] = static_cast<float> (right ? up.processRight (x) : up.processLeft (x));
            out[2 * i + 1] = static_cast<float> (right ? up.processRight (0.0) : up.processLeft (0.0));
        }
    }

    void downsample (const float* in, float* out, int n, bool right)
    {
        for (int i = 0; i < n; ++i)
        {
            const double a = static_cast<double> (in[2 * i]), b = static_cast<double> (in[2 * i + 1]);
            out[i] = static_cast<float> (right ? down.processRight (a) : down.processLeft (a));
            benchmark::DoNotOptimize (right ? down.processRight (b) : down.processLeft (b));
        }
    }

    OversamplingFilter up, down;
};

void reportPerSample (benchmark::State& state)
{
    state.counters["ns_per_sample"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * blockSamples,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Model>
void modelBenchmark (benchmark::State& state, bool stereo, bool twiceRate)
{
    Model model;
    model.setSampleRate (twiceRate ? 2.0f * hostRateHz : hostRateHz);
    model.reset();
    for (auto knob : { AmpKnob::gain, AmpKnob::low, AmpKnob::mid, AmpKnob::high, AmpKnob::presence, AmpKnob::master })
        model.setKnob (knob, 0.6f);
    model.on = true;
    model.updateCoefficients();

    const auto inLeft = testSignal (blockSamples, 0.0), inRight = testSignal (blockSamples, 0.3);
    std::vector<float> left (blockSamples), right (blockSamples);
    std::vector<float> wideLeft (2 * blockSamples), wideRight (2 * blockSamples);
    TwiceRate resampler;

    for (auto _ : state)
    {
        if (! twiceRate)
        {
            left = inLeft;
            right = inRight;
            if (stereo)
                model.processStereo (left.data(), right.data(), blockSamples);
            else
                model.processMono (left.data(), blockSamples);
        }
        else if (stereo)
        {
            resampler.upsample (inLeft.data(), wideLeft.data(), blockSamples, false);
            resampler.upsample (inRight.data(), wideRight.data(), blockSamples, true);
            model.processStereo (wideLeft.data(), wideRight.data(), 2 * blockSamples);
            resampler.downsample (wideLeft.data(), left.data(), blockSamples, false);
            resampler.downsample (wideRight.data(), right.data(), blockSamples, true);
        }
        else
        {
            resampler.upsample (inLeft.data(), wideLeft.data(), blockSamples, false);
            model.processMono (wideLeft.data(), 2 * blockSamples);
            resampler.downsample (wideLeft.data(), left.data(), blockSamples, false);
        }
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
    constexpr CallCount calls = callsOf<Model>;
    const int channels = stereo ? 2 : 1;
    const int modelSamples = twiceRate ? 2 * blockSamples : blockSamples;

    std::vector<float> input[2] = { testSignal (blockSamples, 0.0), testSignal (blockSamples, 0.3) };
    if (twiceRate)
    {
        TwiceRate resampler;
        for (int c = 0; c < 2; ++c)
        {
            std::vector<float> wide ((std::size_t) modelSamples);
            resampler.upsample (input[c].data(), wide.data(), blockSamples, c == 1);
            input[c] = wide;
        }
    }
    std::vector<float> output ((std::size_t) modelSamples);

    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
        {
            const float* in = input[c].data();
            for (int i = 0; i < modelSamples; ++i)
            {
                const double x = static_cast<double> (in[i]);
                double sum = 0.0;
                for (int k = 0; k < calls.tanhCalls; ++k)
                    sum += std::tanh (x * (2.0 + k));
                for (int k = 0; k < calls.expCalls; ++k)
                    sum += std::exp (x * (0.5 + k));
                output[(std::size_t) i] = static_cast<float> (sum);
            }
            benchmark::DoNotOptimize (output.data());
            benchmark::ClobberMemory();
        }
    }
    reportPerSample (state);
}

template <typename Model>
void registerModel (const char* name)
{
    for (bool twiceRate : { false, true })
        for (bool stereo : { true, false })
        {
            const std::string base = std::string ("AmpBench/") + name + (stereo ? "/stereo" : "/mono")
                                     + (twiceRate ? "/2x" : "/1x");
            // The machine may be shared: the fastest repetition is the least disturbed one.
            const auto fastest = [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); };
            benchmark::RegisterBenchmark ((base + "/model").c_str(), modelBenchmark<Model>, stereo, twiceRate)
                ->ComputeStatistics ("min", fastest);
            benchmark::RegisterBenchmark ((base + "/calls").c_str(), callsBenchmark<Model>, stereo, twiceRate)
                ->ComputeStatistics ("min", fastest);
        }
}

const bool registered = [] {
    registerModel<TarqAmpClean> ("TarqAmpClean");
    registerModel<TarqAmpLead> ("TarqAmpLead");
    return true;
}();
} // namespace
