#pragma once

#include "dsp/amps/AmpSwitcher.h"
#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/SaffrelCabinet.h"
#include "dsp/effects/NoiseGate2.h"
#include "dsp/effects/SaffrelLimiter.h"
#include "dsp/effects/Spring.h"
#include "dsp/effects/Tremolo.h"
#include "processor/GainRamp.h"
#include "processor/ParameterState.h"

#include <atomic>
#include <cmath>

// The signal modules and the order they run in, from the input mode to the
// limiter. It reads the parameter state and applies each change to the module
// that owns it; it knows nothing of the plug-in framework.
//
// Threads: prepare, release and the housekeeping calls run on the host's or the
// message thread (the processor keeps them apart; rendering offline it also runs
// the housekeeping on the processing thread, between blocks); process runs on the
// audio thread and never allocates, locks or waits; parameterSet may run on any
// thread.
class SignalChain
{
public:
    static constexpr int minScratchSamples = 16384;
    static constexpr float meterHalfLifeSeconds = 0.5f;
    static constexpr float clipHoldSeconds = 1.0f;
    static constexpr double defaultSampleRateHz = 44100.0;

    // Finite and above 0; a host may announce anything.
    static bool isUsableSampleRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }

    explicit SignalChain (ParameterState& parameters);

    // Sizes the scratch for blocks of up to max (16384, maxBlock) samples, sets
    // every module's rate and applies every parameter at once, without glides or
    // fades; the cabinet response is built and the user response at irPath loaded.
    // A host tempo above 0 reaches the tremolo. At a rate that is not usable the
    // modules run at the default rate and process gives silence.
    void prepare (double sampleRate, int maxBlock, float hostTempoBpm, const juce::String& irPath);
    void release() noexcept;
    bool isPrepared() const noexcept { return amps.isAllocated(); }

    // The part of setParameter that reaches the modules: glide restarts, the
    // cabinet's own parameters and the limiter request. The caller has stored
    // the live value already.
    void parameterSet (int index, float value) noexcept;

    // Start of every block: the limiter request, and adopting responses built
    // since the last block, whether or not their stage runs.
    void beginBlock() noexcept;
    // The power switch: off passes the audio through unprocessed.
    bool isPoweredOn() const noexcept { return parameters.live (ParamIndex::bypass) != 0.0f; }
    void setHostTempo (float bpm);
    // Runs the chain in place; right is null with one channel. Longer blocks
    // than the scratch run in pieces. What it hands back is always finite.
    void process (float* left, float* right, int numSamples, bool stereoInput, bool stereoOutput);
    // Lets the input meter fall as if silence had been metered.
    void decayMeter (int numSamples) noexcept;

    // Housekeeping (message thread, or between blocks offline): rebuilds the cabinet response after a change
    // while a slot is on; frees the user response's engine that the audio thread
    // has put aside, and reloads the user response when the path or the
    // resampling switch changed.
    void rebuildCabinetIfChanged();
    void followUserIrPath (const juce::String& path);

    // Makes the named model (type 1 to 3, channel 1 to 2) ready to run from the live values.
    void activateAmpModel (int type, int channel);

    //==============================================================================
    float getInputMeterLevel() const noexcept { return inputMeterLevel.load (std::memory_order_relaxed); }
    float getClipLedLevel() const noexcept { return clipLedLevel.load (std::memory_order_relaxed); }
    float getClipTimer() const noexcept { return clipTimer; }

    int getScratchInputSize() const noexcept { return scratchInputSize; }
    int getScratchOversampledSize() const noexcept { return 2 * scratchInputSize; }
    int getRampLength() const noexcept { return inputRamp.length; }
    float getMeterDecay() const noexcept { return meterDecay; }
    float getTempoBpm() const noexcept { return tempoBpm; }
    bool isSampleRateUsable() const noexcept { return sampleRateUsable; }
    const juce::String& getLoadedIrPath() const noexcept { return loadedIrPath; }
    bool isUserIrActive() const noexcept { return userIrActive.load(); }
    bool isCabinetDirty() const noexcept { return cabinetDirty.load(); }

    const AmpSwitcher& getAmps() const noexcept { return amps; }
    const NoiseGate2& getNoiseGate() const noexcept { return noiseGate; }
    const SaffrelCabinet& getCabinet() const noexcept { return cabinet; }
    const IRLoader2& getIrLoader() const noexcept { return irLoader; }
    const SaffrelLimiter& getLimiter() const noexcept { return limiter; }

private:
    // The channels of one piece of a host block, at most the scratch size long.
    struct Segment
    {
        float* left;
        float* right;       // null with a single output and input
        int numSamples;
        bool stereoInput;
        bool stereoOutput;
        bool stereoPath;
    };

    void syncModulesFromParameters (const juce::String& irPath);
    void processSegment (Segment&);
    void applyInputMode (Segment&);
    void applyInputGainAndMeter (Segment&);
    void runGate (Segment&);
    void runAmplifier (Segment&);
    void applyTwiceRateSwitch();
    void applyAmpKnobChanges();
    AmpSwitcher::Settings liveAmpSettings() const noexcept;
    void runEffects (Segment&);
    void runCabinetAndUserIr (Segment&);
    void applyOutputGainAndClip (Segment&);
    void runLimiter (Segment&);
    void writeCabinetParam (int index, float value) noexcept;
    void reloadUserIr();

    ParameterState& parameters;
    double sampleRate = defaultSampleRateHz;
    bool sampleRateUsable = true;
    int scratchInputSize = 0;

    GainRamp inputRamp;
    float meterDecay = 1.0f;
    std::atomic<float> inputMeterLevel { 0.0f };

    NoiseGate2 noiseGate;
    AmpSwitcher amps;

    Tremolo tremolo;
    float tempoBpm = 120.0f;
    Spring spring;

    SaffrelCabinet cabinet;
    std::atomic<bool> cabinetDirty { false };
    IRLoader2 irLoader;
    juce::String loadedIrPath;
    std::atomic<bool> userIrActive { false };

    GainRamp outputRamp;
    std::atomic<float> clipLedLevel { 0.0f };
    float clipTimer = 1.0f;

    SaffrelLimiter limiter;
};
