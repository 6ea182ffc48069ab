#include "dsp/cabinet/IRLoader2.h"

#include "dsp/cabinet/IrResampler.h"
#include "dsp/common/IntegerConversion.h"
#include "files/PathText.h"
#include "dsp/common/SampleBounds.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace
{
    constexpr std::int64_t resampledFramesMargin = 8;

    // What getStagedIr gives without a response.
    constexpr std::array<double, ZeroLatencyConvolver::maxIrLengthTaps> silentResponse {};

    // The value of `pending` that asks the audio thread to drop its engine. Only
    // its address is used.
    alignas (ZeroLatencyConvolver) constinit std::byte noEngineMarker {};

    ZeroLatencyConvolver* noEngineRequest() noexcept
    {
        return reinterpret_cast<ZeroLatencyConvolver*> (&noEngineMarker);
    }

    void deleteEngine (ZeroLatencyConvolver* engine) noexcept
    {
        if (engine != noEngineRequest())
            delete engine;
    }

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

IRLoader2::~IRLoader2()
{
    deleteEngine (pending.exchange (nullptr));
    deleteEngine (retired.exchange (nullptr));
    delete active;
}

void IRLoader2::setSampleRate (float rate)
{
    sampleRate = rate;
    lowRateMode = rate < (float) ZeroLatencyConvolver::lowRateLimitHz;
    maxLength = lowRateMode ? lowRateMaxTaps : highRateMaxTaps;
}

void IRLoader2::resetCoefficients()
{
    deleteEngine (pending.exchange (nullptr, std::memory_order_acq_rel));
    lastStaged = nullptr;
    freeRetiredEngine();
}

void IRLoader2::parametersChanged()
{
    // The engine put aside is freed before the next one is built, so that no
    // more than three exist at once (in use, staged, being built).
    freeRetiredEngine();
    stage (loadImpulseResponse());
}

void IRLoader2::stage (std::unique_ptr<ZeroLatencyConvolver> engine) noexcept
{
    lastStaged = engine.get();
    deleteEngine (pending.exchange (engine != nullptr ? engine.release() : noEngineRequest(), std::memory_order_acq_rel));

    // The audio thread may have put an engine aside just before the exchange,
    // which stops it adopting the new one until that is freed.
    freeRetiredEngine();
}

void IRLoader2::freeRetiredEngine() noexcept
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void IRLoader2::adoptStagedIr() noexcept
{
    if (pending.load (std::memory_order_relaxed) == nullptr || retired.load (std::memory_order_acquire) != nullptr)
        return;

    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;

    auto* previous = std::exchange (active, next != noEngineRequest() ? next : nullptr);
    if (previous != nullptr)
        retired.store (previous, std::memory_order_release);
}

int IRLoader2::getNumEngines() const noexcept
{
    const auto* staged = pending.load();
    return (active != nullptr ? 1 : 0) + (staged != nullptr && staged != noEngineRequest() ? 1 : 0)
         + (retired.load() != nullptr ? 1 : 0);
}

const double* IRLoader2::getStagedIr (int channel) const noexcept
{
    return lastStaged != nullptr ? lastStaged->getStagedIr (channel) : silentResponse.data();
}

void IRLoader2::setParameter (int index, float value)
{
    if (index >= 0 && (std::size_t) index < paramValues.size())
        paramValues[(std::size_t) index] = value;
}

// Without an engine the output is what an all-zero response gives: +0 on the
// channels that the engine would write.
void IRLoader2::processStereo (float* left, float* right, int numSamples)
{
    adoptStagedIr();

    if (active != nullptr)
        active->processStereo (left, right, numSamples);
    else if (numSamples > 0 && left != nullptr && right != nullptr)
    {
        std::fill_n (left, numSamples, 0.0f);
        std::fill_n (right, numSamples, 0.0f);
    }
}

void IRLoader2::processMono (float* samples, int numSamples)
{
    adoptStagedIr();

    if (active != nullptr)
        active->processMono (samples, numSamples);
    else if (numSamples > 0 && samples != nullptr)
        std::fill_n (samples, numSamples, 0.0f);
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

    // A path that is not valid UTF-8 would be saved with the channel as
    // another path, and the project would reopen without its response: it
    // gives none now, and the window refuses it.
    if (file.isEmpty() || ! PathText::isValidUtf8 (file) || ! wavReader.loadFile (file.toRawUTF8(), framesForTaps))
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

std::unique_ptr<ZeroLatencyConvolver> IRLoader2::loadImpulseResponse()
{
    responseFromFile = false;

    if (! decode (reader, path, autoResample))
    {
        numChannels.store (1);
        return nullptr;
    }

    // A new engine starts with an all-zero response and a clear signal state.
    auto engine = std::make_unique<ZeroLatencyConvolver> (lowRateMode);
    auto* stagedLeft = engine->getStagedIr (0);
    auto* stagedRight = engine->getStagedIr (1);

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

    // The engine is not shared yet: it adopts its own response here.
    engine->stageSegments();
    engine->endStaging (false);
    engine->swapStagedIr();
    responseFromFile = true;
    return engine;
}
