#pragma once

#include "dsp/cabinet/WavReader.h"
#include "dsp/convolution/ZeroLatencyConvolver.h"
#include "dsp/effects/FxBase.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

// Convolves the signal with the user's impulse response: a WAV file, optionally
// resampled to the host rate (a file at that rate is used as it is), cut to
// 4096 taps (below 68000 Hz) or 8192, and shaped by a Hamming window centred on
// its peak. The output is 0.2 times the convolution, with no dry signal.
//
// The convolution engine (about 1.3 MB below 68000 Hz, 2.4 MB above) exists only
// while a response is loaded; without one the stage gives silence, as an all-zero
// response would.
//
// Loading (parametersChanged) runs on the message thread: it builds a new engine
// holding the response, or none, and stages it; the audio thread adopts it at the
// start of its next block, so the new response starts from silence. Engines cross
// between the threads through two pointers, without locks:
//   pending  the builder puts a new engine, or the request for none, there; the
//            audio thread takes it, and the builder takes back one not yet taken;
//   retired  the audio thread puts the engine it stopped using there; the builder
//            frees it (at the next load, in freeRetiredEngine, or at destruction).
// The audio thread adopts only while retired is empty, so it never holds more
// than one engine to give back; every load empties retired after staging.
class IRLoader2 final : public FxBase
{
public:
    static constexpr int lowRateMaxTaps = ZeroLatencyConvolver::lowRateIrLengthTaps;
    static constexpr int highRateMaxTaps = ZeroLatencyConvolver::maxIrLengthTaps;

    IRLoader2();
    // Frees every engine: the audio thread must have stopped.
    ~IRLoader2() override;

    IRLoader2 (const IRLoader2&) = delete;
    IRLoader2& operator= (const IRLoader2&) = delete;

    // Sets the taps kept and the mode of the engines built from now on; the
    // response is not reloaded.
    void setSampleRate (float rate) override;
    // The signal state is cleared when the next loaded response is adopted.
    void clearState() override {}
    // Withdraws (and frees) a staged response not yet adopted; the active
    // response keeps playing, and getStagedIr gives silence.
    void resetCoefficients() override;
    // Loads the file at the path into a new engine, or into none when the path is
    // empty or the file refused, and stages that.
    void parametersChanged() override;
    void setParameter (int index, float value) override;

    void processStereoDouble (double*, double*, int) override {}
    void processMonoDouble (double*, int) override {}
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // Audio thread, at the start of every block: adopts a staged engine (or the
    // lack of one) and puts the engine it replaces aside. Never waits or frees.
    void adoptStagedIr() noexcept;

    // Non-audio thread: frees the engine that the audio thread has put aside.
    void freeRetiredEngine() noexcept;

    // The engines held: in use, staged and put aside. For tests and diagnostics,
    // not while the audio thread runs.
    int getNumEngines() const noexcept;

    // An empty path means no response.
    void setPath (const juce::String& newPath) { path = newPath; }
    const juce::String& getPath() const noexcept { return path; }
    void setAutoResample (bool shouldResample) noexcept { autoResample = shouldResample; }
    bool getAutoResample() const noexcept { return autoResample; }

    // Channels of the loaded response, 1 or 2; safe to read on the audio thread.
    int getNumChannels() const noexcept { return numChannels.load(); }
    int getMaxLength() const noexcept { return maxLength; }

    // Whether the last load took its response from the file at the path.
    bool tookResponseFromFile() const noexcept { return responseFromFile; }

    // Whether a load at the current rate, with or without resampling, would take
    // the file. Message thread; the staging is not touched.
    bool acceptsFile (const juce::String& file, bool withResampling) const;

    // The response of channel 0 or 1 (maxIrLengthTaps taps) that the last load
    // staged, all zero without one; for inspection on the message thread.
    const double* getStagedIr (int channel) const noexcept;
    const WavReader& getReader() const noexcept { return reader; }

private:
    // A new engine holding the response from the file at the path, or null when
    // the path is empty or the file is refused: when the reader refuses it, or
    // when a sample of the frames decoded for the kept taps is not finite or
    // beyond +120 dBFS. Sets the channels (1 without a response).
    std::unique_ptr<ZeroLatencyConvolver> loadImpulseResponse();
    // Hands the engine (null for none) to the audio thread, taking back a staged
    // one that it has not adopted.
    void stage (std::unique_ptr<ZeroLatencyConvolver> engine) noexcept;

    static bool resamples (bool withResampling, int fileRate, int hostRate) noexcept;
    // Decodes the leading frames that the kept taps are made of; false, with
    // nothing loaded, when the file is refused.
    bool decode (WavReader& wavReader, const juce::String& file, bool withResampling) const;

    std::array<float, 1> paramValues {};
    juce::String path;
    bool autoResample = false;
    int maxLength = lowRateMaxTaps;
    bool lowRateMode = true;
    WavReader reader;

    // The audio thread's engine, null without a response.
    ZeroLatencyConvolver* active = nullptr;
    // Null when nothing is staged; otherwise a new engine or noEngineRequest().
    std::atomic<ZeroLatencyConvolver*> pending { nullptr };
    std::atomic<ZeroLatencyConvolver*> retired { nullptr };
    // Builder side: the engine of the last load, for getStagedIr only. It is
    // freed only after a later load has replaced it here.
    const ZeroLatencyConvolver* lastStaged = nullptr;

    std::atomic<int> numChannels { 1 };
    bool responseFromFile = false;
};
