#pragma once

// Glides and gain ramps last longer at higher rates so that they cover about the
// same time. A rate equal to a threshold takes the longer length.
constexpr double glideBandLowHz = 34050.0;
constexpr double glideBandMidHz = 68000.0;
constexpr double glideBandHighHz = 136000.0;

constexpr int glideLengthSamples (double sampleRateHz) noexcept
{
    if (sampleRateHz < glideBandLowHz)  return 1024;
    if (sampleRateHz < glideBandMidHz)  return 2048;
    if (sampleRateHz < glideBandHighHz) return 4096;
    return 8192;
}
