#pragma once

#include "dsp/amps/AmpModelBase.h"
#include "dsp/amps/DornAmpClean.h"
#include "dsp/amps/DornAmpLead.h"
#include "dsp/amps/YselAmpClean.h"
#include "dsp/amps/YselAmpLead.h"
#include "dsp/amps/TarqAmpClean.h"
#include "dsp/amps/TarqAmpLead.h"
#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/SaffrelCabinet.h"
#include "dsp/effects/NoiseGate2.h"
#include "dsp/effects/Spring.h"
#include "dsp/effects/Tremolo.h"
#include "dsp/effects/SaffrelLimiter.h"
#include "dsp/filters/OversamplingFilter.h"
#include "dsp/amps/AmpModelId.h"
#include "processor/EndianSwap.h"
#include "processor/GainRamp.h"
#include "processor/ParamIndex.h"
#include "processor/PresetLoadResult.h"
#include "processor/ProgramSlot.h"
#include "resources/MicImageSet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class HostParameter;

class CorvantaSaffrelAudioProcessor : public juce::AudioProcessor,
                                      private juce::Timer,
                                      public EndianSwap
{
    // The microphone filmstrips for the editor's pads.
    juce::SharedResourcePointer<MicImageSet> micImages;

public:
    static constexpr int numPrograms = 24;
    static constexpr int housekeepingIntervalMs = 50;
    static constexpr int minScratchSamples = 16384;

    CorvantaSaffrelAudioProcessor();
    ~CorvantaSaffrelAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Corvanta Saffrel"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // Host parameters. The framework's wrappers reach them through the
    // HostParameter objects, which forward here.
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    int getNumParameters() override { return numParameters; }
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    float getParameterDefaultValue (int index) override;
    void setParameter (int index, float value) override;

    // The display text of an arbitrary value of parameter `index`.
    juce::String getParameterTextForValue (int index, float value) const;

    // Notifies the host of a value set from the editor.
    void setParameterNotifyingHost (int index, float value);

    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // XML documents: the whole state, or with presetOnly the current program's
    // active channel as a preset file; the program chunk of the current program.
    std::unique_ptr<juce::XmlElement> createStateXml (bool presetOnly);
    std::unique_ptr<juce::XmlElement> createProgramXml();

    // The loaders own and delete the documents they are given.
    PresetLoadResult loadStateXml (std::unique_ptr<juce::XmlElement> xml, bool presetOnly);
    bool loadProgramXml (std::unique_ptr<juce::XmlElement> xml);
    bool isXmlPresetDifferent (std::unique_ptr<juce::XmlElement> xml);

    // An older binary preset or an XML preset file: notPatch, presetLoaded,
    // foreignProduct, newerPresetVersion or legacyPresetLoaded.
    PresetLoadResult loadPresetFile (const juce::String& path);

    // Writes the current program's active channel as a preset file.
    bool savePresetFile (const juce::File& file);

    // The older binary formats.
    bool loadLegacyProgramChunk (const void* data, int size);
    bool loadLegacyStateChunk (const void* data, int size);
    PresetLoadResult loadLegacyPresetFile (const juce::String& path);
    bool isLegacyPresetFileDifferent (const juce::String& path);

    static juce::File getPresetFolder();
    void ensurePresetFolder();

    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    //==============================================================================
    // Accessors of the current program's active channel.
    void setIrPath (const juce::String& path);
    juce::String getIrPath() const;
    void setPresetName (const juce::String& name);
    juce::String getPresetName() const;
    juce::String getChannelIrPath (int channel) const;
    juce::String getChannelPresetName (int channel) const;
    void copyChannel (int from, int to);

    ProgramSlot& getProgram (int index) noexcept { return programs[(size_t) juce::jlimit (0, numPrograms - 1, index)]; }
    ProgramSlot& getCurrentProgramSlot() noexcept { return getProgram (currentProgram.load()); }

    float getLiveValue (int index) const noexcept { return isParameterIndex (index) ? liveValues[(size_t) index].load() : 0.0f; }
    float getPreviousValue (int index) const noexcept { return isParameterIndex (index) ? previousValues[(size_t) index].load() : 0.0f; }

    // Filmstrip 4 x (micType - 1) + 2 x side + angled; a null image outside 0..15.
    const juce::Image& getMicImage (int index) const { return micImages->get (index); }

    float getInputMeterLevel() const noexcept { return inputMeterLevel.load (std::memory_order_relaxed); }
    float getClipLedLevel() const noexcept { return clipLedLevel.load (std::memory_order_relaxed); }

    // Sizes the framework chose in prepareToPlay, for tests and diagnostics.
    int getScratchInputSize() const noexcept { return scratchInputSize; }
    int getScratchOversampledSize() const noexcept { return scratchOversampledSize; }
    int getRampLength() const noexcept { return inputRamp.length; }
    float getMeterDecay() const noexcept { return meterDecay; }
    float getAmpCrossfadeLength() const noexcept { return ampCrossfadeLength; }
    float getTempoBpm() const noexcept { return tempoBpm; }
    const juce::String& getLoadedIrPath() const noexcept { return loadedIrPath; }
    bool isUserIrActive() const noexcept { return userIrActive.load(); }
    bool isCabinetDirty() const noexcept { return cabinetDirtyFlag.load(); }
    const SaffrelCabinet& getCabinet() const noexcept { return cabinet; }
    const IRLoader2& getIrLoader() const noexcept { return irLoader; }

    // Makes the named model (type 1 to 3, channel 1 to 2) ready to run from the live values.
    void activateAmpModel (int type, int channel);

    const NoiseGate2& getNoiseGate() const noexcept { return noiseGate; }
    const SaffrelLimiter& getLimiter() const noexcept { return limiter; }

    AmpModelId getCurrentAmp() const noexcept { return currentAmp; }
    AmpModelId getIncomingAmp() const noexcept { return incomingAmp; }
    bool isAmpFading() const noexcept { return ampFading; }
    float getAmpFadeGain() const noexcept { return ampFadeGain; }
    float getClipTimer() const noexcept { return clipTimer; }

    // The housekeeping tick, public so that a host without a message loop can drive it.
    void runHousekeeping() { timerCallback(); }

    //==============================================================================
    // Change flags: raised here and by the editor, cleared by the editor's timer.
    std::atomic<bool> programLoadedFlag { false };
    std::atomic<bool> parameterChangedFlag { false };
    std::atomic<bool> abChannelChangedFlag { false };
    std::atomic<bool> cab1ChangedFlag { false };
    std::atomic<bool> cab2ChangedFlag { false };
    std::atomic<bool> cabIrTypeChangedFlag { false };
    std::atomic<bool> mic1ChangedFlag { false };
    std::atomic<bool> mic2ChangedFlag { false };
    std::atomic<bool> irPathChangedFlag { false };

    // Whether the editor shows the cabinet panel; not part of any saved state.
    std::atomic<bool> cabSectionVisible { true };

    bool hostIsBigEndian = false;

private:
    void timerCallback() override;
    void initialisePrograms();
    void syncModulesFromParameters();
    void clearChangeFlags();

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

    void processSegment (Segment&);
    void applyInputMode (Segment&);
    void applyInputGainAndMeter (Segment&);
    void runGate (Segment&);
    void runAmplifier (Segment&);
    void applyAmpKnobChanges();
    void applyTwiceRateSwitch();
    void runModel (AmpModelBase&, float* left, float* right, int n, bool stereo,
                   OversamplingFilter& up, OversamplingFilter& down);
    void runAmpCrossfade (Segment&);
    void runEffects (Segment&);
    void runCabinetAndUserIr (Segment&);
    void writeCabinetParam (int index, float value) noexcept;
    void reloadUserIr();
    void applyOutputGainAndClip (Segment&);
    void runLimiter (Segment&);
    void decayMeter (int numSamples) noexcept;
    void readHostTempo();
    void applyLimiterRequest() noexcept;

    AmpModelBase* modelFor (AmpModelId id) const noexcept;
    void setAmpSampleRates (double rate);
    void copyAmpEntries() noexcept;

    bool isChanged (int index) const noexcept;
    // Applies a changed live value (copies it into previousValues) and hands it over.
    bool takeChange (int index, float& value) noexcept;
    void applyPrevious (int index) noexcept { previousValues[(size_t) index].store (liveValues[(size_t) index].load()); }

    //==============================================================================
    std::array<HostParameter*, numParameters> hostParameters {};

    std::atomic<int> currentProgram { 0 };
    std::array<ProgramSlot, numPrograms> programs;

    // Holds a freshly parsed document on its way from an entry point to a loader.
    std::unique_ptr<juce::XmlElement> pendingStateXml;

    std::array<std::atomic<float>, numParameters> liveValues {};
    std::array<std::atomic<float>, numParameters> previousValues {};

    GainRamp inputRamp;
    float meterDecay = 1.0f;
    std::atomic<float> inputMeterLevel { 0.0f };

    NoiseGate2 noiseGate;

    std::array<OversamplingFilter, 4> oversamplers;

    std::unique_ptr<float[]> inputCopyL, inputCopyR, oversampledL, oversampledR;
    int scratchInputSize = 0;
    int scratchOversampledSize = 0;

    YselAmpClean yselClean;
    YselAmpLead yselLead;
    DornAmpClean dornClean;
    DornAmpLead dornLead;
    TarqAmpClean tarqClean;
    TarqAmpLead tarqLead;

    // Indexed by ampModelCode; a null entry passes the signal unchanged.
    std::array<AmpModelBase*, 9> ampModels { &yselClean, &yselLead, nullptr, &dornClean, &dornLead, nullptr,
                                             &tarqClean, &tarqLead, nullptr };

    AmpModelId incomingAmp, currentAmp, targetAmp;
    bool ampFading = false;
    float ampFadeGain = 1.0f;
    float ampFadeStep = 0.0f;
    float ampCrossfadeLength = 0.0f;

    Tremolo tremolo;
    float tempoBpm = 120.0f;
    Spring spring;

    SaffrelCabinet cabinet;
    std::atomic<bool> cabinetDirtyFlag { false };
    IRLoader2 irLoader;
    juce::String loadedIrPath;
    std::atomic<bool> userIrActive { false };

    GainRamp outputRamp;

    SaffrelLimiter limiter;
    // The limiter switch requested by setParameter, carried out by the audio
    // thread at the start of its next block; the last request wins.
    static constexpr int noLimiterRequest = -1;
    std::atomic<int> limiterRequest { noLimiterRequest };

    std::atomic<float> clipLedLevel { 0.0f };
    float clipTimer = 1.0f;

    double currentSampleRate = 44100.0;

    // Keeps prepareToPlay, releaseResources, the state and program entry points,
    // the programs' names and paths and the housekeeping tick apart: hosts call
    // them from different threads. The audio thread never takes it. Recursive
    // because the loaders call back into setCurrentProgram and the accessors.
    mutable std::recursive_mutex lifecycleMutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvantaSaffrelAudioProcessor)
};
