#pragma once

#include "processor/EndianSwap.h"
#include "processor/HousekeepingTimer.h"
#include "processor/ParameterState.h"
#include "processor/PresetLoadResult.h"
#include "processor/ProgramBank.h"
#include "processor/SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class HostParameter;

class CorvantaSaffrelAudioProcessor : public juce::AudioProcessor,
                                      public EndianSwap
{
public:
    static constexpr int numPrograms = ProgramBank::numPrograms;
    static constexpr int housekeepingIntervalMs = 50;
    static constexpr int minScratchSamples = SignalChain::minScratchSamples;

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

    // A change the user made, in the window or by loading a preset file: inside
    // the parameter's open gesture the value alone, otherwise a gesture of its
    // own (begin, value, end), as the framework's parameter attachments send it.
    void setParameterAsGesture (int index, float value);

    // The gesture around a drag. Opening an open one or closing a closed one
    // does nothing, so every gesture the host hears is closed exactly once.
    void beginParameterGesture (int index);
    void endParameterGesture (int index);
    // Closes every open gesture, e.g. a drag cut short by the window closing.
    void endParameterGestures();

    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return programs.getCurrentProgram(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation, telling whether the block was taken: an older
    // chunk, or a document whose root is "orvanePatch". False when the block
    // was refused (cut, not valid UTF-8, no such document) and nothing changed.
    bool restoreState (const void* data, int sizeInBytes);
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

    // Writes the current program's active channel as a preset file, making
    // missing folders. False, with the old file left as it was and no folder
    // made, when the file cannot be written whole or lies outside `within`
    // (by default the folder that holds it; see SafeFileWriter).
    bool savePresetFile (const juce::File& file);
    bool savePresetFile (const juce::File& file, const juce::File& within);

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
    // Whether the response loader, at the prepared rate and with the live
    // "autoResample" switch, would take the file.
    bool isUsableIrFile (const juce::String& path) const;
    void setPresetName (const juce::String& name);
    juce::String getPresetName() const;
    juce::String getChannelIrPath (int channel) const;
    juce::String getChannelPresetName (int channel) const;
    void copyChannel (int from, int to);

    ProgramSlot& getProgram (int index) noexcept { return programs.getProgram (index); }
    ProgramSlot& getCurrentProgramSlot() noexcept { return programs.current(); }

    float getLiveValue (int index) const noexcept { return isParameterIndex (index) ? parameters.live (index) : 0.0f; }
    float getPreviousValue (int index) const noexcept { return isParameterIndex (index) ? parameters.previous (index) : 0.0f; }

    // What changed since the editor last looked; the editor clears the flags.
    ChangeFlags& getChangeFlags() noexcept { return parameters.flags; }

    float getInputMeterLevel() const noexcept { return chain.getInputMeterLevel(); }
    float getClipLedLevel() const noexcept { return chain.getClipLedLevel(); }

    // The signal chain's sizes and modules, for tests and diagnostics.
    const SignalChain& getChain() const noexcept { return chain; }
    int getScratchInputSize() const noexcept { return chain.getScratchInputSize(); }
    int getScratchOversampledSize() const noexcept { return chain.getScratchOversampledSize(); }
    int getRampLength() const noexcept { return chain.getRampLength(); }
    float getMeterDecay() const noexcept { return chain.getMeterDecay(); }
    float getAmpCrossfadeLength() const noexcept { return chain.getAmps().getCrossfadeLength(); }
    float getTempoBpm() const noexcept { return chain.getTempoBpm(); }
    const juce::String& getLoadedIrPath() const noexcept { return chain.getLoadedIrPath(); }
    bool isUserIrActive() const noexcept { return chain.isUserIrActive(); }
    bool isCabinetDirty() const noexcept { return chain.isCabinetDirty(); }
    const SaffrelCabinet& getCabinet() const noexcept { return chain.getCabinet(); }
    const IRLoader2& getIrLoader() const noexcept { return chain.getIrLoader(); }
    const NoiseGate2& getNoiseGate() const noexcept { return chain.getNoiseGate(); }
    const SaffrelLimiter& getLimiter() const noexcept { return chain.getLimiter(); }
    AmpModelId getCurrentAmp() const noexcept { return chain.getAmps().getCurrentAmp(); }
    AmpModelId getIncomingAmp() const noexcept { return chain.getAmps().getIncomingAmp(); }
    bool isAmpFading() const noexcept { return chain.getAmps().isFading(); }
    float getAmpFadeGain() const noexcept { return chain.getAmps().getFadeGain(); }
    float getClipTimer() const noexcept { return chain.getClipTimer(); }
    const HousekeepingTimer& getHousekeepingTimer() const noexcept { return housekeeping; }

    // Makes the named model (type 1 to 3, channel 1 to 2) ready to run from the live values.
    void activateAmpModel (int type, int channel) { chain.activateAmpModel (type, channel); }

    // The housekeeping tick: rebuilds the cabinet response after a change and
    // reloads the user response when its path or the resampling switch changed.
    // The timer runs it every 50 ms on the message thread; rendering offline,
    // every block runs it first (see processBlock). Public so that a host without
    // a message loop can drive it.
    void runHousekeeping();

    // Whether the editor shows the cabinet panel; not part of any saved state.
    std::atomic<bool> cabSectionVisible { true };

    bool hostIsBigEndian = false;

private:
    // An LV2 host learns a value only when the plug-in reports it.
    void tellHostEveryValue();
    // The host's tempo, or 0 without a play head or tempo.
    float hostTempoBpm();

    std::array<HostParameter*, numParameters> hostParameters {};
    // Which parameters are inside a user's gesture; message thread only.
    std::array<bool, numParameters> gestureOpen {};

    ProgramBank programs;
    ParameterState parameters;
    SignalChain chain { parameters };

    // Holds a freshly parsed document on its way from an entry point to a loader.
    std::unique_ptr<juce::XmlElement> pendingStateXml;

    // Keeps prepareToPlay, releaseResources, the state and program entry points,
    // the programs' names and paths and the housekeeping tick apart: hosts call
    // them from different threads. The audio thread never takes it. Recursive
    // because the loaders call back into setCurrentProgram and the accessors.
    mutable std::recursive_mutex lifecycleMutex;

    // Last, so that it goes first: the destructor stops it before anything the
    // housekeeping touches is gone, whichever thread the host destroys us on.
    HousekeepingTimer housekeeping { [this] { runHousekeeping(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvantaSaffrelAudioProcessor)
};
