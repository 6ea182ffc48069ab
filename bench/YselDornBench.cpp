/*
 * Google Benchmark cases in two families. designOnce sweeps one knob of a tone stage and times
 * each redesign. processBlocks times a fully set-up amplifier model running one stereo block per
 * iteration. The block cases are one template instantiated per model and renamed with Name so they
 * read like the design cases.
 */
#include "dsp/amps/DornAmpClean.h"
#include "dsp/amps/DornAmpLead.h"
#include "dsp/amps/DornTS.h"
#include "dsp/amps/YselAmpClean.h"
#include "dsp/amps/YselAmpLead.h"
#include "dsp/amps/YselCleanGainTS.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// One design of each sixth-order stage (the polynomial expansion, the bilinear
// transform and the glide set-up), as a knob change on the audio thread runs it,
// and each Ysel and Dorn model per block of 512 stereo samples at 48 kHz.
namespace
{
constexpr float rateHz = 48000.0f;
constexpr int blockSamples = 512;

template <typename Stage, typename SetKnob>
void designOnce (benchmark::State& state, SetKnob setKnob)
{
    Stage stage;
    stage.setSampleRate (rateHz);
    // Designed once before the loop, so every timed pass is a redesign of an already designed
    // stage.
    stage.computeAnalogCoefficients();
    float knob = 0.0f;
    for (auto _ : state)
    {
        // Steps by 0.01 and wraps to 0 once it reaches 1.0, so consecutive passes design for
        // different knob values, roughly a hundred before repeating.
        knob = knob >= 1.0f ? 0.0f : knob + 0.01f;
        setKnob (stage, knob);
        stage.computeAnalogCoefficients();
        // Keeps the computed coefficients observable so the design is not removed as dead code.
        benchmark::DoNotOptimize (stage.getTargetCoefficients());
    }
}

void BM_YselCleanGainTSDesign (benchmark::State& state)
{
    designOnce<YselCleanGainTS> (state, [] (YselCleanGainTS& s, float k) { s.setLow (k); });
}
BENCHMARK (BM_YselCleanGainTSDesign);

void BM_DornTSDesign (benchmark::State& state)
{
    designOnce<DornTS> (state, [] (DornTS& s, float k) { s.setMid (k); });
}
BENCHMARK (BM_DornTSDesign);

template <typename Model>
void processBlocks (benchmark::State& state)
{
    Model model;
    model.setSampleRate (rateHz);
    model.reset();
    for (AmpKnob knob : { AmpKnob::gain, AmpKnob::low, AmpKnob::mid, AmpKnob::high, AmpKnob::presence, AmpKnob::master })
        model.setKnob (knob, 0.6f);
    // A model that is not on leaves the buffers untouched, so without this the benchmark would
    // time an empty pass.
    model.on = true;
    model.updateCoefficients();

    std::vector<float> input ((std::size_t) blockSamples);
    for (int i = 0; i < blockSamples; ++i)
        input[(std::size_t) i] = static_cast<float> (0.4 * std::sin (2.0 * 3.14159265358979 * 110.0 * i / rateHz));
    std::vector<float> left = input, right = input;
    for (auto _ : state)
    {
        // processStereo works in place, so the input is restored each pass; otherwise each block
        // would process the previous output.
        left = input;
        right = input;
        model.processStereo (left.data(), right.data(), blockSamples);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    // Counts samples per channel, so the report gives samples per second.
    state.SetItemsProcessed (state.iterations() * blockSamples);
}
BENCHMARK (processBlocks<YselAmpClean>)->Name ("BM_YselAmpCleanStereoBlock");
BENCHMARK (processBlocks<YselAmpLead>)->Name ("BM_YselAmpLeadStereoBlock");
BENCHMARK (processBlocks<DornAmpClean>)->Name ("BM_DornAmpCleanStereoBlock");
BENCHMARK (processBlocks<DornAmpLead>)->Name ("BM_DornAmpLeadStereoBlock");
} // namespace
