#pragma once

#include "dsp/amps/AmpModelBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// What the amplifier model tests share: the knob set, the processor's switch-in
// and a guitar-like test signal.
struct Knobs
{
    float gain = 0.5f, low = 0.5f, mid = 0.5f, high = 0.5f, presence = 0.5f, master = 0.5f;
};

// What the processor does when it makes a model the selected one.
inline void switchIn (AmpModelBase& model, const Knobs& k, float ampOn = 1.0f)
{
    model.reset();
    model.setGain (k.gain);
    model.setLow (k.low);
    model.setMid (k.mid);
    model.setHigh (k.high);
    model.setPresence (k.presence);
    model.setMaster (k.master);
    model.on = ampOn == 1.0f;
    model.updateCoefficients();
}

// Knobs away from their middle, for the stereo and mono comparisons.
inline constexpr Knobs comparisonKnobs { 0.9f, 0.6f, 0.4f, 0.7f, 0.8f, 0.7f };

// Two models of one kind, at 44100 Hz and switched in with comparisonKnobs: one
// to run in stereo, one in mono.
inline void switchInForComparison (AmpModelBase& stereoModel, AmpModelBase& monoModel)
{
    for (AmpModelBase* m : { &stereoModel, &monoModel })
    {
        m->setSampleRate (44100.0f);
        switchIn (*m, comparisonKnobs);
    }
}

inline std::vector<float> guitarLike (int numSamples, unsigned seed, float level = 0.3f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    std::vector<float> out ((std::size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / 44100.0;
        const double decay = std::exp (-3.0 * std::fmod (t, 0.5));
        out[(std::size_t) i] = level * (float) (decay * (std::sin (2.0 * 3.14159265 * 110.0 * t)
                                                          + 0.5 * std::sin (2.0 * 3.14159265 * 330.7 * t)))
                               + noise (random);
    }
    return out;
}

inline float peak (const std::vector<float>& buffer, std::size_t from = 0)
{
    float p = 0.0f;
    for (std::size_t i = from; i < buffer.size(); ++i)
        p = std::max (p, std::abs (buffer[i]));
    return p;
}
