#pragma once

#include "MikedCabinetModel.h"
#include "RadixTwoFft.h"

#include <complex>
#include <vector>

// Renders a miked cabinet as an impulse response at one sample rate: the
// designed magnitude made minimum phase through the folded real cepstrum, then
// delayed to its arrival time, with the reflections and a decaying diffuse tail
// heard through the same speaker and microphone, and normalised to its peak.
// Every delay and the tail are placed in continuous time, so two rates give
// samples of one and the same response.
class ResponseRenderer
{
public:
    static constexpr int taps = 8192;
    static constexpr double peakMagnitude = 0.89;

    explicit ResponseRenderer (double sampleRate);

    // Writes taps values to out.
    void render (const MikedCabinetModel& model, double* out);

private:
    // Minimum-phase spectrum of the model into direct; returns the time of its
    // impulse response's peak in seconds, between samples.
    double designMinimumPhase (const MikedCabinetModel& model);

    // The diffuse tail from startSeconds on, into work (time domain).
    void writeTail (const MikedCabinetModel& model, double startSeconds);

    double rate;
    RadixTwoFft fft;
    std::vector<std::complex<double>> direct, room, work;
};
