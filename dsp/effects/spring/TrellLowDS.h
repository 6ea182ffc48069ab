#pragma once

#include "dsp/convolution/SimdSupport.h"
#include "dsp/effects/spring/TrellDownSampleFilter.h"
#include "dsp/effects/spring/TrellHP.h"
#include "dsp/filters/CommonBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// One dispersion stage of the spring: a long chain of first-order allpasses run
// at a decimated rate (which keeps its cost the same at every sample rate)
// inside a feedback loop whose delay is modulated by smoothed noise.
class TrellLowDS : public CommonBase
{
public:
    static constexpr int maxStages = 55;
    static constexpr int lineLength = 16384;
    static constexpr int randomSeed = 5778;

    TrellLowDS() noexcept;

    void setSampleRate (float rate) override;
    void reset() override;
    void process (double* sample) override;
    void processStereo (double* left, double* right) noexcept;

    // Each of these recomputes the loop delays and clears the loop lines.
    void setFrequency (float hz) noexcept;
    void setNumStages (int stages) noexcept;
    void setAllpassCoefficient (float a) noexcept;
    void setTapSpacingFactor (float factor) noexcept;
    void recomputeDelays (float seconds) noexcept;

    void setFeedback (float value) noexcept { feedback = static_cast<double> (value); }
    void setModulationDepth (int samples) noexcept { modulationDepth = samples; }
    void setInnerTapGains (float gain1, float gain2) noexcept
    {
        innerTapGain1 = static_cast<double> (gain1);
        innerTapGain2 = static_cast<double> (gain2);
    }

    static constexpr int decimationFor (float rate) noexcept
    {
        if (rate < 34050.0f)  return 2;
        if (rate < 68000.0f)  return 4;
        if (rate < 136000.0f) return 8;
        return 16;
    }

    // Plain linear congruential source of uniform integers 0..32767.
    struct RandomSource
    {
        std::uint32_t state = randomSeed;

        int next() noexcept
        {
            state = state * 1103515245u + 12345u;
            return static_cast<int> ((state >> 16) & 0x7fffu);
        }
    };

    // The feedback loop's positions and gains, shared by both channels.
    struct LoopTaps
    {
        int innerDelay0, innerDelay1, innerDelay2, loopDelay, modulationDepth;
        double innerTapGain1, innerTapGain2, noiseSmoothing;
    };

    // The steps of one channel, on plain doubles or on vectors of lanes; inlined
    // everywhere so that vector builds keep their own instruction set.
    template <typename Sample>
    [[gnu::always_inline]] static Sample preDecimate (Sample x, Sample delayed, double feedbackGain, int factor) noexcept
    {
        return (x - feedbackGain * delayed) * static_cast<double> (factor);
    }

    template <typename Sample>
    [[gnu::always_inline]] static void allpassSection (Sample& v, Sample& state, double a) noexcept
    {
        const Sample w = v - a * state;
        v = a * w + state;
        state = w;
    }

    // With the newest sample already in the line: adds the two inner taps, draws
    // the modulation noise and returns the modulated read. The line holds
    // `stride` channels side by side; Sample is one channel (a double) or a vector
    // of channels from the first on, each with its own draw, in channel order.
    template <typename Sample>
    [[gnu::always_inline]] static Sample runLoop (double* line, int stride, int w, const LoopTaps& t,
                                                  RandomSource& random, Sample& noise) noexcept
    {
        constexpr int channels = SimdSupport::width<Sample>;
        const auto at = [w, stride] (int back) { return (std::size_t) (((w - back) & lineMask) * stride); };
        // line[to] += gain * line[from], on all channels at once.
        const auto addTap = [line] (std::size_t to, std::size_t from, double gain)
        {
            Sample held, tapped;
            SimdSupport::load (held, line + to);
            SimdSupport::load (tapped, line + from);
            SimdSupport::store (line + to, held + gain * tapped);
        };

        const auto tap1 = at (t.innerDelay0 + t.innerDelay2);
        addTap (tap1, at (t.innerDelay0), t.innerTapGain1);
        addTap (at (t.innerDelay0 + t.innerDelay2 + t.innerDelay1), tap1, t.innerTapGain2);

        Sample drawn {};
        for (int c = 0; c < channels; ++c)
        {
            const int r = random.next();
            const float n = (2.0f * 3.0f * 10923.0f * (static_cast<float> (r) / 32768.0f) - 3.0f * 10922.0f) / 32767.0f;
            setChannel (drawn, c, static_cast<double> (n));
        }
        noise = (1.0 - t.noiseSmoothing) * drawn + t.noiseSmoothing * noise;

        Sample near {}, far {}, fraction {};
        for (int c = 0; c < channels; ++c)
        {
            const double m = std::clamp (channelOf (noise, c), -1.0, 1.0);
            const double tau = static_cast<double> (t.loopDelay + t.modulationDepth) + static_cast<double> (t.modulationDepth) * m;
            const double whole = std::floor (tau);
            const int k = static_cast<int> (whole);
            setChannel (fraction, c, tau - whole);
            setChannel (near, c, line[at (k) + (std::size_t) c]);
            setChannel (far, c, line[at (k + 1) + (std::size_t) c]);
        }
        return near + fraction * (far - near);
    }

    LoopTaps getLoopTaps() const noexcept
    {
        return { innerDelay0, innerDelay1, innerDelay2, loopDelay, modulationDepth, innerTapGain1, innerTapGain2, noiseSmoothing };
    }

    int getNumStages() const noexcept { return numStages; }
    double getAllpassCoefficient() const noexcept { return allpassCoefficient; }
    double getFeedback() const noexcept { return feedback; }
    const TrellHP& getHighPass() const noexcept { return highPass; }
    // The anti-alias and anti-image filters share their set.
    const double* getDownSampleCoefficients() const noexcept { return antiAliasFilter.getCoefficients(); }

    int getDecimation() const noexcept { return decimation; }
    int getLoopDelay() const noexcept { return loopDelay; }
    int getInnerDelay0() const noexcept { return innerDelay0; }
    int getInnerDelay1() const noexcept { return innerDelay1; }
    int getInnerDelay2() const noexcept { return innerDelay2; }
    int getModulationDepth() const noexcept { return modulationDepth; }
    // The farthest position the modulated read can reach back.
    int getLongestRead() const noexcept { return loopDelay + 2 * modulationDepth + 1; }

private:
    static constexpr int lineMask = lineLength - 1;

    struct Channel
    {
        std::array<double, 2 * maxStages> allpassStates {};
        double delayed = 0.0;
        double noise = 0.0;
        std::array<double, lineLength> loopLine {};
    };

    template <typename Sample>
    [[gnu::always_inline]] static double channelOf (const Sample& s, [[maybe_unused]] int c) noexcept
    {
        if constexpr (sizeof (Sample) == sizeof (double))
            return s;
        else
            return s[c];
    }

    template <typename Sample>
    [[gnu::always_inline]] static void setChannel (Sample& s, [[maybe_unused]] int c, double value) noexcept
    {
        if constexpr (sizeof (Sample) == sizeof (double))
            s = value;
        else
            s[c] = value;
    }

    double preDecimation (double x, const Channel& c) const noexcept;
    double cascade (double v, Channel& c) const noexcept;
    void loop (double y, Channel& c) noexcept;
    void clearLoopLines() noexcept;

    int numStages = 50;
    double allpassCoefficient = 0.6;
    float frequency = 5500.0f;
    float frequencyRatio = 5.0f;
    TrellDownSampleFilter antiAliasFilter, antiImageFilter;
    int phaseCounter = 0;
    int decimation = 4;
    float loopLength = 0.056f;
    int loopDelay = 0;
    int innerDelay2 = 0, innerDelay1 = 0, innerDelay0 = 0;
    float tapSpacingFactor = 0.5f;
    double innerTapGain2 = 0.1, innerTapGain1 = 0.1;
    int modulationDepth = 4;
    double feedback = -0.64;
    int loopWriteIndex = 0;
    double noiseSmoothing = 0.93;
    TrellHP highPass;
    RandomSource random;
    Channel left, right;
};
