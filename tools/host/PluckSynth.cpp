/*
 * Renders the phrase table into one mono buffer of sampleRateHz × lengthSeconds samples (192000)
 * by plucked-string synthesis. Each note fills a delay line one period long with noise scaled by
 * its velocity, then recirculates it with averaging and damping, adding it at 0.3 gain from its
 * start to the buffer's end. The generator starts from the same seed on every call and runs on
 * through the notes in order, so each call returns identical samples.
 */
#include "tools/host/PluckSynth.h"

#include <cmath>
#include <cstdint>

namespace
{
struct Note
{
    double startSeconds;
    double frequencyHz;
    float velocity;
};

// An E minor riff followed by an open chord strum.
constexpr Note phrase[] {
    { 0.00, 82.41, 0.9f }, { 0.25, 164.81, 0.7f }, { 0.50, 196.00, 0.7f }, { 0.75, 246.94, 0.8f },
    { 1.00, 82.41, 0.9f }, { 1.25, 220.00, 0.7f }, { 1.50, 196.00, 0.7f }, { 1.75, 164.81, 0.8f },
    { 2.00, 82.41, 1.0f }, { 2.02, 123.47, 0.9f }, { 2.04, 164.81, 0.9f }, { 2.06, 196.00, 0.8f },
    { 2.08, 246.94, 0.8f }, { 2.10, 329.63, 0.8f },
};

// A small deterministic generator for the excitation noise.
struct Lcg
{
    std::uint32_t state = 12345u;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state, scaled to a value in [-1, 1).
        return static_cast<float> (state >> 8) / static_cast<float> (1u << 24) * 2.0f - 1.0f;
    }
};
}

std::vector<float> PluckSynth::render()
{
    const auto total = static_cast<size_t> (sampleRateHz * lengthSeconds);
    std::vector<float> out (total, 0.0f);
    Lcg noise;

    for (const auto& note : phrase)
    {
        // The period is rounded to whole samples: 48000 / 82.41 is about 582.45, giving 582 and a
        // pitch near 82.47 Hz.
        const auto period = static_cast<size_t> (std::lround (sampleRateHz / note.frequencyHz));
        std::vector<float> line (period);
        for (auto& s : line)
            s = noise.next() * note.velocity;

        const auto start = static_cast<size_t> (note.startSeconds * sampleRateHz);
        float previous = 0.0f;
        // No note is stopped: each rings on, decaying, to the end of the buffer and sums with the
        // later ones.
        for (size_t i = start, k = 0; i < total; ++i, ++k)
        {
            const size_t pos = k % period;
            const float current = line[pos];
            // Averaging two neighbours is the string's loss; 0.996 its damping.
            line[pos] = 0.996f * 0.5f * (current + previous);
            previous = current;
            out[i] += 0.3f * current;
        }
    }

    return out;
}
