#include "dsp/cabinet/IRLoader2.h"

#include "dsp/cabinet/IrResampler.h"
#include "dsp/common/IntegerConversion.h"
#include "dsp/common/SampleBounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace
{
    constexpr std::int64_t resampledFramesMargin = 8;

    // The first tap of largest magnitude over the given channels; a later tap must
    // be strictly larger to take its place.
    int peakIndex (const double* left, const double* right, int n) noexcept
    {
        int peak = 0;
        double largest = 0.0;

        for (int j = 0; j < n; ++j)
        {
            double magnitude = std::abs (left[j]);

            if (right != nullptr)
                magnitude = std::max (magnitude, std::abs (right[j]));

            if (magnitude > largest)
            {
                largest = magnitude;
                peak = j;
            }
        }

        return peak;
    }
}

IRLoader2::IRLoader2() : FxBase ("Saffrel IRLoader 2")
{
    params = paramValues;
}

void IRLoader2::setSampleRate (float rate)
{
    sampleRate = rate;
    const bool lowRate = rate < (float) ZeroLatencyConvolver::lowRateLimitHz;
    maxLength = lowRate ? lowRateMaxTaps : highRateMaxTaps;
    engine.setLowRateMode (lowRate);
}

void IRLoader2::resetCoefficients()
{
    engine.beginStaging();
    std::fill_n (engine.getStagedIr (0), ZeroLatencyConvolver::maxIrLengthTaps, 0.0);
    std::fill_n (engine.getStagedIr (1), ZeroLatencyConvolver::maxIrLengthTaps, 0.0);
}

void IRLoader2::parametersChanged()
{
    engine.beginStaging();
    loadImpulseResponse();
    engine.endStaging (true);
}

void IRLoader2::setParameter (int index, float value)
{
    if (index >= 0 && (std::size_t) index < paramValues.size())
        paramValues[(std::size_t) index] = value;
}

void IRLoader2::processStereo (float* left, float* right, int numSamples)
{
    engine.processStereo (left, right, numSamples);
}

void IRLoader2::processMono (float* samples, int numSamples)
{
    engine.processMono (samples, numSamples);
}

bool IRLoader2::resamples (bool withResampling, int fileRate, int hostRate) noexcept
{
    // A file that declares no rate is taken as it is, and so is one at the
    // session's rate: the resampler's filter would colour it.
    return withResampling && fileRate > 0 && hostRate > 0 && fileRate != hostRate;
}

bool IRLoader2::decode (WavReader& wavReader, const juce::String& file, bool withResampling) const
{
    // Only the leading frames that the kept taps are made of are decoded. Resampled,
    // tap j interpolates frames up to floor(j x fileRate / hostRate) + 3; the
    // margin covers that and the rounding of the step. The resampler's filter is
    // causal, so no later frame changes a kept tap.
    const int hostRate = truncateToInt32 (sampleRate);
    const auto framesForTaps = [this, hostRate, withResampling] (const WavReader::Header& header)
    {
        const auto fileRate = (int) header.sampleRate;
        if (! resamples (withResampling, fileRate, hostRate))
            return maxLength;
        const auto frames = (std::int64_t) maxLength * fileRate / hostRate + resampledFramesMargin;
        return (int) std::min<std::int64_t> (frames, std::numeric_limits<int>::max());
    };

    if (file.isEmpty() || ! wavReader.loadFile (file.toRawUTF8(), framesForTaps))
        return false;

    // A sample that is not finite or beyond +120 dBFS is no response: even one
    // such tap would overflow the convolution or flood it for seconds.
    const auto* decoded = wavReader.getSamples();
    if (std::all_of (decoded, decoded + wavReader.getNumSamples(), [] (double x) { return isUsableSample (x); }))
        return true;

    wavReader.unload();
    return false;
}

bool IRLoader2::acceptsFile (const juce::String& file, bool withResampling) const
{
    WavReader wavReader;
    return decode (wavReader, file, withResampling);
}

void IRLoader2::loadImpulseResponse()
{
    responseFromFile = false;
    auto* stagedLeft = engine.getStagedIr (0);
    auto* stagedRight = engine.getStagedIr (1);
    std::fill_n (stagedLeft, ZeroLatencyConvolver::maxIrLengthTaps, 0.0);
    std::fill_n (stagedRight, ZeroLatencyConvolver::maxIrLengthTaps, 0.0);

    if (! decode (reader, path, autoResample))
    {
        numChannels.store (1);
        engine.stageSegments();
        return;
    }

    // A file of more than two channels gives its first two as left and right.
    const int fileChannels = reader.getNumChannels();
    const bool stereo = fileChannels != 1;
    const int frames = reader.getNumSamples() / fileChannels;
    const int fileRate = reader.getSampleRate();
    const auto* samples = reader.getSamples();
    const int hostRate = truncateToInt32 (sampleRate);
    const bool resample = resamples (autoResample, fileRate, hostRate);
    int n = 0;

    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
    {
        const auto* source = samples + channel;
        auto* destination = channel == 0 ? stagedLeft : stagedRight;

        if (resample)
        {
            IrResampler resampler (source, frames, fileRate, hostRate, maxLength, fileChannels);
            const auto* converted = resampler.process();
            n = std::min (resampler.getOutputLength(), maxLength);

            // The interpolated response holds hostRate / fileRate times as many
            // taps, each as large as before: scaling by the inverse keeps its
            // level the same at every host rate.
            const double gain = (double) fileRate / (double) hostRate;
            std::transform (converted, converted + n, destination, [gain] (double x) { return x * gain; });
        }
        else
        {
            n = std::min (frames, maxLength);

            for (int f = 0; f < n; ++f)
                destination[f] = source[(std::size_t) f * (std::size_t) fileChannels];
        }
    }

    reader.unload();

    // A Hamming window of half-length n - p - 1 centred on the peak p: 1 at the
    // peak, 0.08 at the last tap. A peak on the last tap leaves nothing to taper.
    const int p = peakIndex (stagedLeft, stereo ? stagedRight : nullptr, n);

    if (p < n - 1)
    {
        const double span = 2.0 * n - 2.0 * p - 2.0;

        for (int j = 0; j < n; ++j)
        {
            const double w = 0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * (double) (j + n - 2 * p - 1) / span);
            stagedLeft[j] *= w;

            if (stereo)
                stagedRight[j] *= w;
        }
    }

    if (! stereo)
        std::copy_n (stagedLeft, n, stagedRight);

    numChannels.store (stereo ? 2 : 1);
    engine.stageSegments();
    responseFromFile = true;
}
