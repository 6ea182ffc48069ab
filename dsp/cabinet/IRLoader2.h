#pragma once

#include "dsp/cabinet/WavReader.h"
#include "dsp/convolution/ZeroLatencyConvolver.h"
#include "dsp/effects/FxBase.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Convolves the signal with the user's impulse response: a WAV file, optionally
// resampled to the host rate (a file at that rate is used as it is), cut to
// 4096 taps (below 68000 Hz) or 8192, and shaped by a Hamming window centred on
// its peak. The output is 0.2 times the convolution, with no dry signal.
//
// Loading (parametersChanged) runs on the message thread and stages the new
// response; the audio thread adopts it at the start of its next block and clears
// the convolution state then, so the new response starts from silence.
class IRLoader2 final : public FxBase
{
public:
    static constexpr int lowRateMaxTaps = ZeroLatencyConvolver::lowRateIrLengthTaps;
    static constexpr int highRateMaxTaps = ZeroLatencyConvolver::maxIrLengthTaps;

    IRLoader2();

    // Sets the taps kept and the engine's mode; the response is not reloaded.
    void setSampleRate (float rate) override;
    // The signal state is cleared when the next loaded response is adopted.
    void clearState() override {}
    // Withdraws a staged response not yet adopted and zeroes the staging; the
    // active response keeps playing.
    void resetCoefficients() override;
    // Loads the file at the path and stages it, asking adoption to clear the state.
    void parametersChanged() override;
    void setParameter (int index, float value) override;

    void processStereoDouble (double*, double*, int) override {}
    void processMonoDouble (double*, int) override {}
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // Audio thread, at the start of every block: adopts a staged response.
    void adoptStagedIr() noexcept { engine.swapStagedIr(); }

    // An empty path means no response.
    void setPath (const juce::String& newPath) { path = newPath; }
    const juce::String& getPath() const noexcept { return path; }
    void setAutoResample (bool shouldResample) noexcept { autoResample = shouldResample; }
    bool getAutoResample() const noexcept { return autoResample; }

    // Channels of the loaded response, 1 or 2; safe to read on the audio thread.
    int getNumChannels() const noexcept { return numChannels.load(); }
    int getMaxLength() const noexcept { return maxLength; }

    // Fills the staged response from the file (inside the engine's staging):
    // all zero with one channel when the path is empty or the file is refused.
    // A file is refused when the reader refuses it, or when a sample of the
    // frames decoded for the kept taps is not finite or beyond +120 dBFS.
    void loadImpulseResponse();
    // Whether the last load took its response from the file at the path.
    bool tookResponseFromFile() const noexcept { return responseFromFile; }

    // Whether a load at the current rate, with or without resampling, would take
    // the file. Message thread; the staging is not touched.
    bool acceptsFile (const juce::String& file, bool withResampling) const;

    // The staged response of channel 0 or 1 (maxIrLengthTaps taps), for inspection
    // on the message thread.
    const double* getStagedIr (int channel) noexcept { return engine.getStagedIr (channel); }
    const WavReader& getReader() const noexcept { return reader; }

private:
    static bool resamples (bool withResampling, int fileRate, int hostRate) noexcept;
    // Decodes the leading frames that the kept taps are made of; false, with
    // nothing loaded, when the file is refused.
    bool decode (WavReader& wavReader, const juce::String& file, bool withResampling) const;

    std::array<float, 1> paramValues {};
    juce::String path;
    bool autoResample = false;
    int maxLength = lowRateMaxTaps;
    ZeroLatencyConvolver engine;
    WavReader reader;
    std::atomic<int> numChannels { 1 };
    bool responseFromFile = false;
};
