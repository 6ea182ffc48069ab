#pragma once

#include <vector>

// A short guitar phrase from a Karplus-Strong plucked-string model, so that the
// demo and the tests need no audio file.
class PluckSynth
{
public:
    static constexpr double sampleRateHz = 48000.0;
    static constexpr double lengthSeconds = 4.0;

    static std::vector<float> render();
};
