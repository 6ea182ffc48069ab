// Per-sample cost of the filter primitives, on host-style float blocks widened
// to double and narrowed back, as the modules run them.
#include "dsp/filters/OnePole.h"
#include "dsp/filters/OversamplingFilter.h"
#include "dsp/filters/SZBaseForm.h"
#include "dsp/filters/SmoothVolume.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int blockSamples = 512;

// A fixed stereo test block, made once per benchmark.
struct Block
{
    Block() : left (blockSamples), right (blockSamples)
    {
        for (int i = 0; i < blockSamples; ++i)
        {
            left[static_cast<size_t> (i)] = 0.3f * std::sin (0.05f * static_cast<float> (i));
            right[static_cast<size_t> (i)] = 0.2f * std::cos (0.031f * static_cast<float> (i));
        }
    }

    std::vector<float> left, right;
};

// Iterations × 512 samples, divided by time and inverted, gives time per sample. In stereo a
// sample is a pair.
void countSamples (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSamples);
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSamples),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Mildly resonant designs of each order, the way the tone stages look.
template <size_t order>
void makeDesign (double variant, std::array<double, order + 1>& den, std::array<double, order + 1>& num)
{
    // The denominator is the product of (1 + tau (1 + variant) s) over the first order taus, with
    // den[i] collecting the s^i term. For order 2 and variant 0 that is {1, 3.0e-4, 1.89e-8}. The
    // numerator scales even terms by 0.4 and odd terms by -1.3.
    const double taus[] { 2.1e-4, 9.0e-5, 4.3e-4, 1.7e-4, 6.1e-5, 3.3e-4 };
    den = {};
    den[0] = 1.0;
    // The inner loop runs downward, so each den[i - 1] it reads still holds its value from before
    // this factor. The six taus cover orders up to 6.
    for (size_t t = 0; t < order; ++t)
        for (size_t i = t + 1; i >= 1; --i)
            den[i] += den[i - 1] * taus[t] * (1.0 + variant);
    for (size_t i = 0; i < num.size(); ++i)
        num[i] = den[i] * ((i % 2 == 0) ? 0.4 : -1.3);
}

template <typename Form>
class BenchStage : public Form
{
public:
    // Order taken from the form; the design arrays hold order + 1 coefficients each.
    static constexpr size_t n = Form::orderSize;

    // beginCoefficientUpdate precedes setAnalogCoefficients on every redesign, and variant picks
    // which of the two designs is set.
    void computeAnalogCoefficients() override
    {
        this->beginCoefficientUpdate();
        std::array<double, n + 1> den, num;
        makeDesign<n> (variant, den, num);
        this->setAnalogCoefficients (den.data(), num.data());
    }

    double variant = 0.0;
};

// A stage in the settled state, or right at the start of a glide to a second design.
template <typename Stage>
Stage preparedStage (bool gliding)
{
    // Every stage runs at 44.1 kHz, and the first design is always the variant-0 one.
    Stage stage;
    stage.setSampleRate (44100.0f);
    stage.computeAnalogCoefficients();
    // Redesigning with variant 0.5 straight after the first design leaves the stage at the start
    // of a glide to the second design.
    if (gliding)
    {
        stage.variant = 0.5;
        stage.computeAnalogCoefficients();
    }
    else
    {
        // Otherwise zeros run through one glide length, so any glide left by the first design has
        // ended before timing.
        double x = 0.0;
        for (int i = 0; i < stage.getGlideLength(); ++i)
            stage.process (&x);
    }
    return stage;
}

// The per-block loops as a model runs them: on a stage held by value in its
// owner, in a function of its own. In mono the virtual process is called on the
// member itself, which the compiler binds directly.
template <typename Stage>
[[gnu::noinline]] void stereoBlock (Stage& stage, float* l, float* r, int numSamples)
{
    // Widens each float to double, processes the pair and narrows back, as a module's block loop
    // does.
    for (int i = 0; i < numSamples; ++i)
    {
        double left = l[i], right = r[i];
        stage.processStereo (&left, &right);
        l[i] = static_cast<float> (left);
        r[i] = static_cast<float> (right);
    }
}

template <typename Stage>
struct Owner
{
    Stage stage;
};

template <typename Stage>
[[gnu::noinline]] void monoBlock (Owner<Stage>& owner, float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        double x = samples[i];
        owner.stage.process (&x);
        samples[i] = static_cast<float> (x);
    }
}

template <typename Form>
void szStereo (benchmark::State& state)
{
    using Stage = BenchStage<Form>;
    const bool gliding = state.range (0) != 0;
    // glideStart keeps the prepared state. stage is the copy that runs, and it is overwritten from
    // glideStart when its glide ends.
    const auto glideStart = std::make_unique<Stage> (preparedStage<Stage> (gliding));
    const auto stage = std::make_unique<Stage> (*glideStart);
    Block block;
    for (auto _ : state)
    {
        // Back to the start of the glide whenever it ends, so that every
        // measured sample takes a glide step (the copy is a few hundred bytes
        // every few blocks).
        if (gliding && ! stage->isGliding())
            *stage = *glideStart;
        // The block is not refilled, so each iteration filters the previous iteration's output in
        // place.
        stereoBlock (*stage, block.left.data(), block.right.data(), blockSamples);
        benchmark::ClobberMemory();
    }
    countSamples (state);
}

template <typename Form>
void szMono (benchmark::State& state)
{
    using Stage = BenchStage<Form>;
    const bool gliding = state.range (0) != 0;
    const auto glideStart = std::make_unique<Stage> (preparedStage<Stage> (gliding));
    // Same layout as szStereo, with the running stage held inside an Owner.
    const auto owner = std::make_unique<Owner<Stage>> (Owner<Stage> { *glideStart });
    Block block;
    for (auto _ : state)
    {
        if (gliding && ! owner->stage.isGliding())
            owner->stage = *glideStart;
        monoBlock (*owner, block.left.data(), blockSamples);
        benchmark::ClobberMemory();
    }
    countSamples (state);
}

template <typename Form>
void szDesign (benchmark::State& state)
{
    BenchStage<Form> stage;
    for (auto _ : state)
    {
        // Alternating 0 and 0.5 means every call designs coefficients that differ from the
        // previous call's.
        stage.variant = stage.variant == 0.0 ? 0.5 : 0.0;
        stage.computeAnalogCoefficients();
        benchmark::ClobberMemory();
    }
}

// The bare recursions with fixed coefficients: histories in locals, no glide,
// no class. Direct form I keeps the zero guard; the transposed form has none.
template <int order, bool transposed>
struct BareFilter
{
    static constexpr size_t n = order;
    // For n = 2, c[0..2] are b0..b2 and c[3], c[4] are a1, a2, so c[n + k] is a_k.
    std::array<double, 2 * n + 1> c {}; // b0..bn, a1..an

    struct History
    {
        std::array<double, n> x {}, y {};
    };

    double sample (double in, History& h) const noexcept
    {
        if constexpr (transposed)
        {
            // Transposed form: h.x holds the n state values. Each state takes b_k times the input,
            // plus the next state, minus a_k times y; the last state has no next state to add.
            const double y = c[0] * in + h.x[0];
            for (size_t k = 1; k < n; ++k)
                h.x[k - 1] = c[k] * in + h.x[k] - c[n + k] * y;
            h.x[n - 1] = c[n] * in - c[2 * n] * y;
            return y;
        }
        else
        {
            // Direct form I: h.x holds the last n inputs and h.y the last n outputs, newest first.
            double ff = c[0] * in;
            for (size_t k = 1; k <= n; ++k)
                ff += c[k] * h.x[k - 1];
            double fb = c[2 * n] * h.y[n - 1];
            for (size_t k = n - 1; k >= 1; --k)
                fb += c[n + k] * h.y[k - 1];
            // Subtracting then adding 1e-20 flushes tiny values to zero, so the feedback history
            // never holds denormals. A result of 1e-310 becomes -1e-20, then exactly 0, while 0.3
            // comes back as 0.3.
            double y = (ff - fb - 1e-20) + 1e-20;
            // Shifts the histories starting from the oldest slot, so each slot takes its
            // neighbour's value before that neighbour is overwritten. For n = 1 the loop does
            // nothing.
            for (size_t k = n - 1; k >= 1; --k)
            {
                h.x[k] = h.x[k - 1];
                h.y[k] = h.y[k - 1];
            }
            h.x[0] = in;
            h.y[0] = y;
            return y;
        }
    }
};

template <typename Form>
BareFilter<Form::order, Form::transposed> bareFromDesign()
{
    // Coefficients come from a settled stage, so they are the finished variant-0 design rather
    // than values mid-glide.
    const auto stage = preparedStage<BenchStage<Form>> (false);
    BareFilter<Form::order, Form::transposed> bare;
    bare.c = stage.getCoefficients();
    return bare;
}

// Block loops for the bare recursions and the small filters; the per-sample
// work comes in as a lambda, which inlines.
void runStereo (benchmark::State& state, auto&& beforeBlock, auto&& processFrame)
{
    // beforeBlock runs once per block, ahead of the per-sample loop. processFrame gets each pair
    // widened to double, and the block is processed in place with no refill.
    Block block;
    for (auto _ : state)
    {
        beforeBlock();
        float* l = block.left.data();
        float* r = block.right.data();
        for (int i = 0; i < blockSamples; ++i)
        {
            double left = l[i], right = r[i];
            processFrame (left, right);
            l[i] = static_cast<float> (left);
            r[i] = static_cast<float> (right);
        }
        benchmark::ClobberMemory();
    }
    countSamples (state);
}

// Mono counterpart of runStereo, using the left channel only.
void runMono (benchmark::State& state, auto&& beforeBlock, auto&& processSample)
{
    Block block;
    for (auto _ : state)
    {
        beforeBlock();
        float* l = block.left.data();
        for (int i = 0; i < blockSamples; ++i)
        {
            double x = l[i];
            processSample (x);
            l[i] = static_cast<float> (x);
        }
        benchmark::ClobberMemory();
    }
    countSamples (state);
}

// beforeBlock for cases that need no per-block step.
void nothing() {}

template <typename Form>
void bareStereo (benchmark::State& state)
{
    const auto bare = bareFromDesign<Form>();
    // Each channel keeps its own history while sharing one coefficient set.
    typename decltype (bare)::History left, right;
    runStereo (state, nothing, [&] (double& l, double& r) {
        l = bare.sample (l, left);
        r = bare.sample (r, right);
    });
}

template <typename Form>
void bareMono (benchmark::State& state)
{
    const auto bare = bareFromDesign<Form>();
    typename decltype (bare)::History history;
    runMono (state, nothing, [&] (double& x) { x = bare.sample (x, history); });
}

OnePole preparedOnePole()
{
    OnePole filter;
    filter.setCutoff (20.0f);
    return filter;
}

void onePoleStereo (benchmark::State& state)
{
    auto filter = preparedOnePole();
    runStereo (state, nothing, [&] (double& l, double& r) { filter.processStereoHighpass (&l, &r); });
}

void onePoleMono (benchmark::State& state)
{
    auto filter = preparedOnePole();
    runMono (state, nothing, [&] (double& x) { filter.processHighpass (&x); });
}

// A master volume that, when asked to glide, starts a new glide whenever one ends.
struct VolumeUnderTest
{
    // Starts a ramp to 0.5 at once. With keepGliding false the ramp is never restarted, so once it
    // ends every sample is settled.
    explicit VolumeUnderTest (bool keepGliding) : gliding (keepGliding)
    {
        volume.setTarget (target);
        volume.startRamp();
    }

    void beforeBlock()
    {
        if (gliding && ! volume.isGliding())
        {
            // The target swaps between 0.5 and 1.0: 1.5 - 0.5 = 1.0 and 1.5 - 1.0 = 0.5.
            target = 1.5f - target;
            volume.setTarget (target);
            volume.startRamp();
        }
    }

    SmoothVolume volume;
    float target = 0.5f;
    bool gliding;
};

void smoothVolumeStereo (benchmark::State& state)
{
    VolumeUnderTest v (state.range (0) != 0);
    runStereo (state, [&] { v.beforeBlock(); }, [&] (double& l, double& r) { v.volume.processStereo (&l, &r); });
}

void smoothVolumeMono (benchmark::State& state)
{
    VolumeUnderTest v (state.range (0) != 0);
    runMono (state, [&] { v.beforeBlock(); }, [&] (double& x) { v.volume.process (&x); });
}

OversamplingFilter preparedOversampler()
{
    OversamplingFilter filter;
    // 88.2 kHz is twice 44.1 kHz.
    filter.setSampleRate (88200.0f);
    filter.setMode (1.0f);
    filter.updateCoefficients();
    return filter;
}

void oversamplingStereo (benchmark::State& state)
{
    auto filter = preparedOversampler();
    runStereo (state, nothing, [&] (double& l, double& r) {
        l = filter.processLeft (l);
        r = filter.processRight (r);
    });
}

void oversamplingMono (benchmark::State& state)
{
    auto filter = preparedOversampler();
    runMono (state, nothing, [&] (double& x) { x = filter.process (x); });
}

void oversamplingDesign (benchmark::State& state)
{
    OversamplingFilter filter;
    float rate = 44100.0f;
    for (auto _ : state)
    {
        // Alternating rates gives every updateCoefficients call a new rate to design for.
        rate = rate == 44100.0f ? 96000.0f : 44100.0f;
        filter.setSampleRate (rate);
        filter.updateCoefficients();
        benchmark::ClobberMemory();
    }
}

template <typename Form>
void registerForm (const std::string& formName)
{
    const std::string base = "FilterBench/" + formName;
    benchmark::RegisterBenchmark ((base + "/bare/stereo").c_str(), bareStereo<Form>);
    benchmark::RegisterBenchmark ((base + "/stereo/settled").c_str(), szStereo<Form>)->Arg (0);
    benchmark::RegisterBenchmark ((base + "/bare/mono").c_str(), bareMono<Form>);
    benchmark::RegisterBenchmark ((base + "/mono/settled").c_str(), szMono<Form>)->Arg (0);
    // Gliding cases are registered only for forms that glide, so other forms get five benchmarks
    // and gliding forms seven.
    if constexpr (Form::glides)
    {
        benchmark::RegisterBenchmark ((base + "/stereo/gliding").c_str(), szStereo<Form>)->Arg (1);
        benchmark::RegisterBenchmark ((base + "/mono/gliding").c_str(), szMono<Form>)->Arg (1);
    }
    benchmark::RegisterBenchmark ((base + "/design").c_str(), szDesign<Form>);
}

// Runs during static initialisation: six forms plus nine single cases (two one-pole, four volume,
// three oversampling).
const bool registered = [] {
    registerForm<SZBase1x> ("SZBase1x");
    registerForm<SZBase2x> ("SZBase2x");
    registerForm<SZBase3x> ("SZBase3x");
    registerForm<SZBase4x> ("SZBase4x");
    registerForm<SZBase4s> ("SZBase4s");
    registerForm<SZBase6yTII> ("SZBase6yTII");
    benchmark::RegisterBenchmark ("FilterBench/OnePole/stereo", onePoleStereo);
    benchmark::RegisterBenchmark ("FilterBench/OnePole/mono", onePoleMono);
    benchmark::RegisterBenchmark ("FilterBench/SmoothVolume/stereo/settled", smoothVolumeStereo)->Arg (0);
    benchmark::RegisterBenchmark ("FilterBench/SmoothVolume/stereo/gliding", smoothVolumeStereo)->Arg (1);
    benchmark::RegisterBenchmark ("FilterBench/SmoothVolume/mono/settled", smoothVolumeMono)->Arg (0);
    benchmark::RegisterBenchmark ("FilterBench/SmoothVolume/mono/gliding", smoothVolumeMono)->Arg (1);
    benchmark::RegisterBenchmark ("FilterBench/OversamplingFilter/stereo", oversamplingStereo);
    benchmark::RegisterBenchmark ("FilterBench/OversamplingFilter/mono", oversamplingMono);
    benchmark::RegisterBenchmark ("FilterBench/OversamplingFilter/design", oversamplingDesign);
    return true;
}();
} // namespace
