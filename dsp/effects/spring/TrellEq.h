#pragma once

#include "dsp/filters/CommonBase.h"

#include <array>
#include <cstddef>
#include <cstring>

// Resonant equaliser after the dispersion stages: the two-pole resonator
// y = b (x − x·z^(−2D)) − k1·y·z^(−D) − k2·y·z^(−2D), whose unit delay is stretched
// to D = half a period of the dispersion frequency by allpass fractional delays.
// At low rates D is too short for that, so it is a one-pole low-pass instead.
class TrellEq : public CommonBase
{
public:
    static constexpr float onePoleBelowHz = 34050.0f;

    TrellEq() noexcept { updateCoefficients(); }

    void setSampleRate (float rate) override;
    void reset() override;
    void process (double* sample) override;
    void processStereo (double* left, double* right) noexcept;

    // The left channel (a double) or both (a vector of two lanes), inlined so
    // that vector builds keep their own instruction set.
    template <typename Sample>
    [[gnu::always_inline]] Sample processLanes (Sample input) noexcept
    {
        const Sample out = filter (input, 0);
        index = (index + 1) & lineMask;
        return out;
    }

    void setFrequency (float hz) noexcept;
    void setResonance (float hz) noexcept { resonance = hz; }
    void setBandwidth (float hz) noexcept { bandwidth = hz; }
    void updateCoefficients() noexcept;

    bool isOnePole() const noexcept { return onePoleMode; }
    float getDelay() const noexcept { return delay; }
    int getIntegerDelay() const noexcept { return integerDelay; }
    double getInputGain() const noexcept { return inputGain; }
    double getAllpassCoefficient() const noexcept { return allpassCoefficient; }
    double getFeedback1() const noexcept { return feedback1; }
    double getFeedback2() const noexcept { return feedback2; }
    double getOnePolePole() const noexcept { return -onePolePole; }

private:
    static constexpr int lineLength = 64;
    static constexpr int lineMask = lineLength - 1;

    // Both channels side by side, so that a vector of two lanes runs them at once.
    using Pair = std::array<double, 2>;
    struct State
    {
        std::array<Pair, lineLength> x {}, u {}, y {}, v {};
        // First-order allpasses with an extra unit delay: with the integer part of
        // the history read they delay by d + f samples.
        std::array<Pair, 4> latest {}, previous {};
        Pair onePole {};
    };

    template <typename Sample>
    [[gnu::always_inline]] static Sample get (const Pair& p, std::size_t channel) noexcept
    {
        Sample s;
        std::memcpy (&s, p.data() + channel, sizeof (s));
        return s;
    }

    template <typename Sample>
    [[gnu::always_inline]] static void put (Pair& p, std::size_t channel, const Sample& s) noexcept
    {
        std::memcpy (p.data() + channel, &s, sizeof (s));
    }

    // One sample of one channel (a double) or of both from channel 0 on (a vector
    // of two lanes); the index moves on in the caller.
    template <typename Sample>
    [[gnu::always_inline]] Sample filter (Sample input, std::size_t channel) noexcept
    {
        if (onePoleMode)
        {
            const Sample out = onePoleGain * input - onePolePole * get<Sample> (state.onePole, channel);
            put (state.onePole, channel, out);
            return out;
        }

        const auto n = (std::size_t) index;
        const auto j = (std::size_t) ((index - integerDelay + 1) & lineMask);
        const double p = allpassCoefficient;
        const auto run = [this, p, channel] (std::size_t k, Sample in)
        {
            const Sample latest = get<Sample> (state.latest[k], channel);
            const Sample out = p * latest + get<Sample> (state.previous[k], channel);
            put (state.previous[k], channel, latest);
            put (state.latest[k], channel, in - p * latest);
            return out;
        };

        // The sections read their histories before this sample is stored.
        put (state.u[n], channel, run (0, get<Sample> (state.x[j], channel)));
        const Sample x2 = run (1, get<Sample> (state.u[j], channel));
        put (state.v[n], channel, run (2, get<Sample> (state.y[j], channel)));
        const Sample y2 = run (3, get<Sample> (state.v[j], channel));

        put (state.x[n], channel, input);
        const Sample out = inputGain * (input - x2) - feedback1 * get<Sample> (state.v[n], channel) - feedback2 * y2;
        put (state.y[n], channel, out);
        return out;
    }

    float frequency = 5500.0f;
    float resonance = 10.0f;
    float bandwidth = 2200.0f;
    State state;
    int index = 0;
    double inputGain = 0.0;
    double allpassCoefficient = 0.0;
    double feedback1 = 0.0;
    double feedback2 = 0.0;
    float delay = 5.0f;
    int integerDelay = 4;
    bool onePoleMode = false;
    double onePoleGain = 0.0;
    double onePolePole = 0.0;
};
