#pragma once

#include "MikedCabinetModel.h"
#include "RadixTwoFft.h"

#include <complex>
#include <vector>

// Renders a miked cabinet as an impulse response at one sample rate: the
// designed magnitude made minimum phase through the folded real cepstrum, then
// delayed, with the reflections and a decaying diffuse tail heard through the
// same speaker and microphone, and normalised to its peak. Every delay and the
// tail are placed in continuous time, so two rates give samples of one and the
// same response.
//
// Placements that are blended are rendered together and share one delay, which
// centres their peaks on the arrival time. Minimum-phase responses that start
// together differ in phase only as much as their magnitudes differ, so their
// blends do not comb; moving each one to put its own peak on the arrival time
// would shift their tops against each other by the differences of their peak
// times (a few hundredths of a millisecond, a notch near 10 kHz).
class ResponseRenderer
{
public:
    static constexpr int taps = 8192;
    static constexpr double peakMagnitude = 0.89;

    explicit ResponseRenderer (double sampleRate);

    // Writes taps values for models[i] to outs[i]; the models share one arrival time.
    void renderAligned (const std::vector<MikedCabinetModel>& models, const std::vector<double*>& outs);

private:
    // Minimum-phase spectrum of the model into spectrum; returns the time of its
    // impulse response's peak in seconds, between samples.
    double designMinimumPhase (const MikedCabinetModel& model, std::vector<std::complex<double>>& spectrum);

    void render (const MikedCabinetModel& model, const std::vector<std::complex<double>>& direct, double delaySeconds, double* out);

    // The diffuse tail from startSeconds on, into work (time domain).
    void writeTail (const MikedCabinetModel& model, double startSeconds);

    double rate;
    RadixTwoFft fft;
    std::vector<std::vector<std::complex<double>>> directs;
    std::vector<std::complex<double>> room, work;
};
