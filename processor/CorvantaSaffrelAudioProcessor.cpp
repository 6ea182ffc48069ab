#include "processor/CorvantaSaffrelAudioProcessor.h"

#include "dsp/filters/SampleRateBands.h"
#include "processor/HostParameter.h"
#include "dsp/common/IntegerConversion.h"
#include "processor/LegacyFormatReader.h"
#include "processor/ParameterText.h"
#include "processor/PatchXmlParser.h"
#include "processor/PatchXmlReader.h"
#include "processor/PatchXmlWriter.h"
#include "processor/PresetFiles.h"

#include <cmath>

namespace
{
constexpr float meterFloor = 2.0e-8f;
constexpr float meterHalfLifeSeconds = 0.5f;
constexpr float crossfadeSeconds = 0.025f;
const juce::String defaultPresetName { "Clean Reverb.csp" };

}

//==============================================================================
CorvantaSaffrelAudioProcessor::CorvantaSaffrelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (int i = 0; i < numParameters; ++i)
    {
        auto parameter = std::make_unique<HostParameter> (*this, i);
        hostParameters[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }

    clearChangeFlags();
    initialisePrograms();

    inputRamp.restartPending.store (false);
    outputRamp.restartPending.store (false);
    inputMeterLevel.store (0.0f);
    clipLedLevel.store (0.0f);
    tempoBpm = 120.0f;
    cabinetDirtyFlag.store (false);
    userIrActive.store (false);

    for (auto& filter : oversamplers)
    {
        filter.setSampleRate (static_cast<float> (currentSampleRate));
        filter.clearState();
        filter.setMode (1.0f);
    }

    hostIsBigEndian = machineIsBigEndian();

    startTimer (housekeepingIntervalMs);
}

CorvantaSaffrelAudioProcessor::~CorvantaSaffrelAudioProcessor()
{
    stopTimer();
    releaseResources();
}

void CorvantaSaffrelAudioProcessor::clearChangeFlags()
{
    for (auto* flag : { &programLoadedFlag, &parameterChangedFlag, &abChannelChangedFlag,
                        &cab1ChangedFlag, &cab2ChangedFlag, &cabIrTypeChangedFlag,
                        &mic1ChangedFlag, &mic2ChangedFlag, &irPathChangedFlag })
        flag->store (false);
}

void CorvantaSaffrelAudioProcessor::initialisePrograms()
{
    currentProgram.store (0);
    cabSectionVisible.store (true);

    for (auto& program : programs)
    {
        program.activeChannel.store (0);
        for (int c = 0; c < ProgramSlot::numChannels; ++c)
        {
            program.presetName[(size_t) c] = defaultPresetName;
            auto& channel = program.channel[(size_t) c];
            for (int i = 0; i < numParameters; ++i)
            {
                const float value = getParameterDefaultValue (i);
                channel.value[(size_t) i].store (value);
                liveValues[(size_t) i].store (value);
                previousValues[(size_t) i].store (value);
            }
            channel.irPath = {};
        }
    }

    loadedIrPath = {};
}

//==============================================================================
bool CorvantaSaffrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return (in == 2 && out == 2) || (in == 1 && out == 2) || (in == 1 && out == 1);
}

juce::AudioProcessorEditor* CorvantaSaffrelAudioProcessor::createEditor()
{
    return nullptr;
}

bool CorvantaSaffrelAudioProcessor::hasEditor() const
{
    return false;
}

//==============================================================================
const juce::String CorvantaSaffrelAudioProcessor::getParameterName (int index)
{
    return isParameterIndex (index) ? juce::String (parameterSpecs[(size_t) index].key.data(),
                                                    parameterSpecs[(size_t) index].key.size())
                                    : juce::String();
}

float CorvantaSaffrelAudioProcessor::getParameterDefaultValue (int index)
{
    return isParameterIndex (index) ? parameterSpecs[(size_t) index].defaultValue : 0.0f;
}

float CorvantaSaffrelAudioProcessor::getParameter (int index)
{
    if (! isParameterIndex (index))
        return 0.0f;
    return getCurrentProgramSlot().active().value[(size_t) index].load();
}

const juce::String CorvantaSaffrelAudioProcessor::getParameterText (int index)
{
    return isParameterIndex (index) ? getParameterTextForValue (index, liveValues[(size_t) index].load())
                                    : juce::String();
}

juce::String CorvantaSaffrelAudioProcessor::getParameterTextForValue (int index, float value) const
{
    return ParameterText::format (index, value, liveValues[(size_t) ParamIndex::fxSync].load());
}

bool CorvantaSaffrelAudioProcessor::takeChange (int index, float& value) noexcept
{
    if (! isChanged (index))
        return false;
    applyPrevious (index);
    value = previousValues[(size_t) index].load();
    return true;
}

bool CorvantaSaffrelAudioProcessor::isChanged (int index) const noexcept
{
    // A comparison involving NaN is false, so NaN counts as changed.
    return ! (liveValues[(size_t) index].load() == previousValues[(size_t) index].load());
}

void CorvantaSaffrelAudioProcessor::setParameter (int index, float value)
{
    // A value that is not finite would reach the selectors as an undefined
    // conversion and the signal as NaN, so it is refused.
    if (! isParameterIndex (index) || ! std::isfinite (value))
        return;

    getCurrentProgramSlot().active().value[(size_t) index].store (value);
    liveValues[(size_t) index].store (value);
    parameterChangedFlag.store (true);

    switch (index)
    {
        case ParamIndex::cabIrType:                               cabIrTypeChangedFlag.store (true); break;
        case ParamIndex::cabOn1: case ParamIndex::cabType1:       cab1ChangedFlag.store (true); break;
        case ParamIndex::micType1: case ParamIndex::micAngle1:    mic1ChangedFlag.store (true); break;
        case ParamIndex::cabOn2: case ParamIndex::cabType2:       cab2ChangedFlag.store (true); break;
        case ParamIndex::micType2: case ParamIndex::micAngle2:    mic2ChangedFlag.store (true); break;
        default: break;
    }

    if (! isChanged (index))
        return;

    if (index == ParamIndex::inputVol)
    {
        applyPrevious (index);
        inputRamp.restartPending.store (true);
    }
    else if (index >= ParamIndex::cabIrType && index <= ParamIndex::micRatio)
    {
        writeCabinetParam (index, value);
        applyPrevious (index);
        cabinetDirtyFlag.store (true);
    }
    else if (index == ParamIndex::outputVol)
    {
        applyPrevious (index);
        outputRamp.restartPending.store (true);
    }
    else if (index == ParamIndex::limiterOn)
    {
        applyPrevious (index);
        limiterRequest.store (value > 0.0f ? 1 : 0, std::memory_order_release);
    }
}

void CorvantaSaffrelAudioProcessor::writeCabinetParam (int index, float value) noexcept
{
    // The cabinet's own entry for each of the parameters 22..41, and whether the
    // entry takes the switch value ceilf(v) rather than v.
    using C = SaffrelCabinet;
    struct CabinetEntry { C::CabinetParam k; bool ceil; };
    static constexpr std::array<CabinetEntry, ParamIndex::micRatio - ParamIndex::cabIrType + 1> entries { {
        { C::cabIrType, true },    { C::cabOn1, true },       { C::cabType1, false },   { C::micType1, false },
        { C::micAngle1, true },    { C::mixAxis1, false },    { C::micDistance1, false }, { C::micPhase1, true },
        { C::micVol1, false },     { C::micPan1, false },     { C::cabOn2, true },      { C::cabType2, false },
        { C::micType2, false },    { C::micAngle2, true },    { C::mixAxis2, false },   { C::micDistance2, false },
        { C::micPhase2, true },    { C::micVol2, false },     { C::micPan2, false },    { C::micRatio, false } } };

    const auto& entry = entries[(size_t) (index - ParamIndex::cabIrType)];
    cabinet.setCabinetParam (entry.k, entry.ceil ? std::ceil (value) : value);
}

void CorvantaSaffrelAudioProcessor::setParameterNotifyingHost (int index, float value)
{
    if (isParameterIndex (index))
        hostParameters[(size_t) index]->setValueNotifyingHost (value);
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= numPrograms)
        return;

    const std::scoped_lock lock (lifecycleMutex);

    currentProgram.store (index);
    auto& channel = getCurrentProgramSlot().active();

    for (int i = 0; i < numParameters; ++i)
    {
        const float value = channel.value[(size_t) i].load();
        setParameter (i, value);
        hostParameters[(size_t) i]->sendValueChangedMessageToListeners (value);
    }

    setIrPath (channel.irPath);

    irPathChangedFlag.store (true);
    parameterChangedFlag.store (true);
    abChannelChangedFlag.store (true);
    programLoadedFlag.store (true);
}

const juce::String CorvantaSaffrelAudioProcessor::getProgramName (int index)
{
    if (index < 0 || index >= numPrograms)
        return {};
    const std::scoped_lock lock (lifecycleMutex);
    const auto& program = programs[(size_t) index];
    return juce::File::createFileWithoutCheckingPath (program.presetName[(size_t) (program.activeChannel.load() == 1 ? 1 : 0)])
        .getFileNameWithoutExtension();
}

void CorvantaSaffrelAudioProcessor::setIrPath (const juce::String& path)
{
    const std::scoped_lock lock (lifecycleMutex);
    getCurrentProgramSlot().active().irPath = path;
}
juce::String CorvantaSaffrelAudioProcessor::getIrPath() const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs[(size_t) currentProgram.load()].active().irPath;
}
void CorvantaSaffrelAudioProcessor::setPresetName (const juce::String& name)
{
    const std::scoped_lock lock (lifecycleMutex);
    auto& program = getCurrentProgramSlot();
    program.presetName[(size_t) (program.activeChannel.load() == 1 ? 1 : 0)] = name;
}
juce::String CorvantaSaffrelAudioProcessor::getPresetName() const
{
    const std::scoped_lock lock (lifecycleMutex);
    const auto& program = programs[(size_t) currentProgram.load()];
    return program.presetName[(size_t) (program.activeChannel.load() == 1 ? 1 : 0)];
}
juce::String CorvantaSaffrelAudioProcessor::getChannelIrPath (int channel) const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs[(size_t) currentProgram.load()].channel[(size_t) (channel == 1 ? 1 : 0)].irPath;
}
juce::String CorvantaSaffrelAudioProcessor::getChannelPresetName (int channel) const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs[(size_t) currentProgram.load()].presetName[(size_t) (channel == 1 ? 1 : 0)];
}

void CorvantaSaffrelAudioProcessor::copyChannel (int from, int to)
{
    if ((from != 0 && from != 1) || (to != 0 && to != 1) || from == to)
        return;
    const std::scoped_lock lock (lifecycleMutex);
    auto& program = getCurrentProgramSlot();
    program.channel[(size_t) to].copyFrom (program.channel[(size_t) from]);
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const std::scoped_lock lock (lifecycleMutex);
    PatchXmlWriter::packChunk (*createStateXml (false), destData);
}

void CorvantaSaffrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const std::scoped_lock lock (lifecycleMutex);
    if (loadLegacyStateChunk (data, sizeInBytes))
        return;

    pendingStateXml = PatchXmlParser::unpackChunk (data, sizeInBytes);
    if (pendingStateXml != nullptr)
        loadStateXml (std::move (pendingStateXml), false);
}

void CorvantaSaffrelAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    const std::scoped_lock lock (lifecycleMutex);
    PatchXmlWriter::packChunk (*createProgramXml(), destData);
}

void CorvantaSaffrelAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    const std::scoped_lock lock (lifecycleMutex);
    if (loadLegacyProgramChunk (data, sizeInBytes))
        return;

    pendingStateXml = PatchXmlParser::unpackChunk (data, sizeInBytes);
    if (pendingStateXml != nullptr)
        loadProgramXml (std::move (pendingStateXml));
}

std::unique_ptr<juce::XmlElement> CorvantaSaffrelAudioProcessor::createStateXml (bool presetOnly)
{
    return PatchXmlWriter::createStateXml (*this, presetOnly);
}

std::unique_ptr<juce::XmlElement> CorvantaSaffrelAudioProcessor::createProgramXml()
{
    return PatchXmlWriter::createProgramXml (*this);
}

PresetLoadResult CorvantaSaffrelAudioProcessor::loadStateXml (std::unique_ptr<juce::XmlElement> xml, bool presetOnly)
{
    return PatchXmlReader::loadStateXml (*this, std::move (xml), presetOnly);
}

bool CorvantaSaffrelAudioProcessor::loadProgramXml (std::unique_ptr<juce::XmlElement> xml)
{
    return PatchXmlReader::loadProgramXml (*this, std::move (xml));
}

bool CorvantaSaffrelAudioProcessor::isXmlPresetDifferent (std::unique_ptr<juce::XmlElement> xml)
{
    return PatchXmlReader::isXmlPresetDifferent (*this, std::move (xml));
}

PresetLoadResult CorvantaSaffrelAudioProcessor::loadPresetFile (const juce::String& path)
{
    const std::scoped_lock lock (lifecycleMutex);
    const auto legacy = loadLegacyPresetFile (path);
    if (legacy != PresetLoadResult::notLegacyPreset)
        return legacy;

    pendingStateXml = PatchXmlParser::parseFile (PresetFiles::fileForPath (path));
    return loadStateXml (std::move (pendingStateXml), true);
}

bool CorvantaSaffrelAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto xml = createStateXml (true);
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    return file.getParentDirectory().createDirectory() && xml->writeTo (file, format);
}

bool CorvantaSaffrelAudioProcessor::loadLegacyProgramChunk (const void* data, int size)
{
    return LegacyFormatReader::loadLegacyProgramChunk (*this, data, size);
}

bool CorvantaSaffrelAudioProcessor::loadLegacyStateChunk (const void* data, int size)
{
    return LegacyFormatReader::loadLegacyStateChunk (*this, data, size);
}

PresetLoadResult CorvantaSaffrelAudioProcessor::loadLegacyPresetFile (const juce::String& path)
{
    return LegacyFormatReader::loadLegacyPresetFile (*this, path);
}

bool CorvantaSaffrelAudioProcessor::isLegacyPresetFileDifferent (const juce::String& path)
{
    return LegacyFormatReader::isLegacyPresetFileDifferent (*this, path);
}

juce::File CorvantaSaffrelAudioProcessor::getPresetFolder() { return PresetFiles::presetFolder(); }
void CorvantaSaffrelAudioProcessor::ensurePresetFolder() { PresetFiles::ensurePresetFolder(); }

//==============================================================================
void CorvantaSaffrelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const std::scoped_lock lock (lifecycleMutex);
    currentSampleRate = sampleRate;

    const int rampLength = glideLengthSamples (sampleRate);
    inputRamp.setLength (rampLength);
    outputRamp.setLength (rampLength);

    releaseResources();
    scratchInputSize = juce::jmax (minScratchSamples, samplesPerBlock);
    scratchOversampledSize = juce::jmax (2 * minScratchSamples, 2 * samplesPerBlock);
    inputCopyL = std::make_unique<float[]> ((size_t) scratchInputSize);
    inputCopyR = std::make_unique<float[]> ((size_t) scratchInputSize);
    oversampledL = std::make_unique<float[]> ((size_t) scratchOversampledSize);
    oversampledR = std::make_unique<float[]> ((size_t) scratchOversampledSize);

    meterDecay = std::pow (0.5f, 1.0f / (meterHalfLifeSeconds * static_cast<float> (sampleRate)));
    inputMeterLevel.store (0.0f);

    noiseGate.setSampleRate (static_cast<float> (sampleRate));

    for (auto& filter : oversamplers)
        filter.setSampleRate (static_cast<float> (2.0 * sampleRate));

    setAmpSampleRates (sampleRate);

    ampCrossfadeLength = std::floor (crossfadeSeconds * static_cast<float> (sampleRate));

    tremolo.setSampleRate (static_cast<float> (sampleRate));

    readHostTempo();

    spring.setSampleRate (static_cast<float> (sampleRate));
    cabinet.setSampleRate (static_cast<float> (sampleRate));
    irLoader.setSampleRate (static_cast<float> (sampleRate));
    limiter.setSampleRate (static_cast<float> (sampleRate));

    syncModulesFromParameters();
}

void CorvantaSaffrelAudioProcessor::syncModulesFromParameters()
{
    for (int i : { (int) ParamIndex::bypass, (int) ParamIndex::inChannel, (int) ParamIndex::inputVol })
        applyPrevious (i);
    inputRamp.jumpTo (2.0f * liveValues[ParamIndex::inputVol].load());

    noiseGate.reset();
    noiseGate.setOn (std::ceil (liveValues[ParamIndex::gateOn].load()));
    noiseGate.setThreshold (liveValues[ParamIndex::gateThr].load());
    noiseGate.setAttack (liveValues[ParamIndex::gateAtt].load());
    noiseGate.setDecay (liveValues[ParamIndex::gateDec].load());
    noiseGate.parametersChanged();
    for (int i = ParamIndex::gateOn; i <= ParamIndex::gateDec; ++i)
        applyPrevious (i);

    applyPrevious (ParamIndex::hiq);
    if (previousValues[ParamIndex::hiq].load() > 0.0f)
    {
        for (auto& filter : oversamplers)
        {
            filter.clearState();
            filter.setSampleRate (static_cast<float> (2.0 * currentSampleRate));
            filter.updateCoefficients();
        }
        setAmpSampleRates (2.0 * currentSampleRate);
    }
    else
    {
        setAmpSampleRates (currentSampleRate);
    }

    if (liveValues[ParamIndex::ampOn].load() > 0.0f)
        targetAmp = { truncateToInt16 (std::ceil (2.0f * liveValues[ParamIndex::ampType].load())),
                      truncateToInt16 (std::ceil (liveValues[ParamIndex::ampChannel].load())) };
    else
        targetAmp = AmpModelId::none();

    if (targetAmp.namesModel())
        activateAmpModel (targetAmp.type + 1, targetAmp.channel + 1);
    else
        copyAmpEntries();
    ampFading = false;
    currentAmp = incomingAmp = targetAmp;

    tremolo.reset();
    tremolo.setOn (liveValues[ParamIndex::fxOn].load());
    tremolo.setSync (liveValues[ParamIndex::fxSync].load());
    tremolo.setSpeed (liveValues[ParamIndex::fxSpeed].load());
    tremolo.setDepth (liveValues[ParamIndex::fxDepth].load());
    for (int i = ParamIndex::fxOn; i <= ParamIndex::fxDepth; ++i)
        applyPrevious (i);

    // The mix entry is left for the next block, which sets the same mix again.
    spring.reset();
    spring.setOn (liveValues[ParamIndex::fxOn].load());
    spring.setMix (liveValues[ParamIndex::fxReverb].load());

    // Both responses are built now, whatever the slots; the first block adopts them.
    cabinet.reset();
    for (int i = ParamIndex::cabIrType; i <= ParamIndex::micRatio; ++i)
        writeCabinetParam (i, liveValues[(size_t) i].load());
    cabinet.parametersChanged();
    for (int i = ParamIndex::cabIrType; i <= ParamIndex::micRatio; ++i)
        applyPrevious (i);

    applyPrevious (ParamIndex::autoResample);
    loadedIrPath = getIrPath();
    reloadUserIr();
    userIrActive.store (loadedIrPath.isNotEmpty());

    outputRamp.jumpTo (liveValues[ParamIndex::outputVol].load());
    applyPrevious (ParamIndex::outputVol);
    clipTimer = 1.0f;
    clipLedLevel.store (0.0f);

    limiterRequest.store (noLimiterRequest);
    limiter.reset();
    limiter.setOn (liveValues[ParamIndex::limiterOn].load());
    limiter.parametersChanged();
    applyPrevious (ParamIndex::limiterOn);
}

void CorvantaSaffrelAudioProcessor::releaseResources()
{
    const std::scoped_lock lock (lifecycleMutex);
    inputCopyL.reset();
    inputCopyR.reset();
    oversampledL.reset();
    oversampledR.reset();
}

void CorvantaSaffrelAudioProcessor::timerCallback()
{
    const std::scoped_lock lock (lifecycleMutex);
    // A change made while both slots are off waits for a later change or the next prepareToPlay.
    if (cabinetDirtyFlag.exchange (false)
        && (liveValues[ParamIndex::cabOn1].load() > 0.0f || liveValues[ParamIndex::cabOn2].load() > 0.0f))
        cabinet.parametersChanged();

    const auto path = getIrPath();
    if (path != loadedIrPath || isChanged (ParamIndex::autoResample))
    {
        applyPrevious (ParamIndex::autoResample);
        loadedIrPath = path;
        reloadUserIr();
    }

    userIrActive.store (path.isNotEmpty());
}

void CorvantaSaffrelAudioProcessor::reloadUserIr()
{
    irLoader.reset();
    irLoader.setAutoResample (previousValues[ParamIndex::autoResample].load() > 0.0f);
    irLoader.setPath (loadedIrPath);
    irLoader.parametersChanged();
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::decayMeter (int numSamples) noexcept
{
    float level = inputMeterLevel.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        level *= meterDecay;
        if (level < meterFloor)
            level = 0.0f;
    }
    inputMeterLevel.store (level, std::memory_order_relaxed);
}

void CorvantaSaffrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    const bool twoChannels = buffer.getNumChannels() > 1;

    applyLimiterRequest();

    // Responses built since the last block are taken over now, whether or not their stage runs.
    cabinet.adoptStagedIr();
    irLoader.adoptStagedIr();

    // Power switch off, or not prepared: the audio passes unprocessed.
    if (liveValues[ParamIndex::bypass].load() == 0.0f || inputCopyL == nullptr)
    {
        decayMeter (numSamples);
        if (numInputs == 1 && numOutputs > 1)
            for (int c = 1; c < juce::jmin (numOutputs, buffer.getNumChannels()); ++c)
                buffer.copyFrom (c, 0, buffer, 0, 0, numSamples);
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = twoChannels ? buffer.getWritePointer (1) : nullptr;

    readHostTempo();

    // A host block longer than the scratch buffers runs in pieces that fit.
    for (int start = 0; start < numSamples; start += scratchInputSize)
    {
        Segment segment { left + start, right != nullptr ? right + start : nullptr,
                          juce::jmin (scratchInputSize, numSamples - start),
                          numInputs > 1 && twoChannels, numOutputs > 1 && twoChannels, false };
        processSegment (segment);
    }
}

void CorvantaSaffrelAudioProcessor::processSegment (Segment& s)
{
    applyInputMode (s);
    applyInputGainAndMeter (s);
    runGate (s);
    runAmplifier (s);
    runEffects (s);
    runCabinetAndUserIr (s);
    applyOutputGainAndClip (s);
    runLimiter (s);
}

void CorvantaSaffrelAudioProcessor::applyInputMode (Segment& s)
{
    const int n = s.numSamples;
    s.stereoPath = false;
    switch (truncateToInt16 (std::ceil (3.0f * liveValues[ParamIndex::inChannel].load())))
    {
        case 1:
            if (s.stereoInput) std::copy (s.right, s.right + n, s.left);
            else std::fill (s.left, s.left + n, 0.0f);
            break;
        case 2:
            if (s.stereoInput)
                for (int i = 0; i < n; ++i)
                    s.left[i] = (s.left[i] + s.right[i]) * 0.5f;
            break;
        case 3:
            s.stereoPath = s.stereoInput;
            break;
        default:
            break;
    }
    applyPrevious (ParamIndex::bypass);
    applyPrevious (ParamIndex::inChannel);
}

void CorvantaSaffrelAudioProcessor::applyInputGainAndMeter (Segment& s)
{
    inputRamp.restartIfPending (2.0f * previousValues[ParamIndex::inputVol].load());

    float level = inputMeterLevel.load (std::memory_order_relaxed);
    for (int i = 0; i < s.numSamples; ++i)
    {
        const float gain = inputRamp.next();
        s.left[i] *= gain;
        float m = std::abs (s.left[i]);
        if (s.stereoOutput)
        {
            if (s.stereoPath)
            {
                s.right[i] *= gain;
                m = std::max (m, std::abs (s.right[i]));
            }
            else
            {
                s.right[i] = 0.0f;
            }
        }
        m = std::min (m, 1.0f);
        if (m > level)
            level = m;
        else
        {
            level *= meterDecay;
            if (level < meterFloor)
                level = 0.0f;
        }
    }
    inputMeterLevel.store (level, std::memory_order_relaxed);
}

void CorvantaSaffrelAudioProcessor::applyLimiterRequest() noexcept
{
    const int request = limiterRequest.exchange (noLimiterRequest, std::memory_order_acquire);
    if (request != noLimiterRequest)
    {
        limiter.setOn (static_cast<float> (request));
        limiter.parametersChanged();
    }
}

void CorvantaSaffrelAudioProcessor::runGate (Segment& s)
{
    if (float value; takeChange (ParamIndex::gateOn, value))
    {
        noiseGate.setOn (std::ceil (value));
        noiseGate.startOnOffFade();
    }
    if (float value; takeChange (ParamIndex::gateThr, value))
    {
        noiseGate.setThreshold (value);
        noiseGate.updateThreshold();
    }
    if (float value; takeChange (ParamIndex::gateAtt, value))
    {
        noiseGate.setAttack (value);
        noiseGate.updateAttackCoefficient();
    }
    if (float value; takeChange (ParamIndex::gateDec, value))
    {
        noiseGate.setDecay (value);
        noiseGate.updateReleaseCoefficient();
    }

    if (s.stereoPath) noiseGate.processStereo (s.left, s.right, s.numSamples);
    else              noiseGate.processMono (s.left, s.numSamples);

    for (int i = 0; i < s.numSamples; ++i)
        s.left[i] *= 2.0f;
    if (s.stereoPath)
        for (int i = 0; i < s.numSamples; ++i)
            s.right[i] *= 2.0f;
}

AmpModelBase* CorvantaSaffrelAudioProcessor::modelFor (AmpModelId id) const noexcept
{
    return id.namesModel() ? ampModels[(size_t) id.ampModelCode()] : nullptr;
}

void CorvantaSaffrelAudioProcessor::copyAmpEntries() noexcept
{
    for (int i = ParamIndex::ampOn; i <= ParamIndex::ampMaster; ++i)
        applyPrevious (i);
}

void CorvantaSaffrelAudioProcessor::setAmpSampleRates (double rate)
{
    for (auto* model : ampModels)
        if (model != nullptr)
            model->setSampleRate (static_cast<float> (rate));
}

void CorvantaSaffrelAudioProcessor::activateAmpModel (int type, int channel)
{
    const AmpModelId id { static_cast<std::int16_t> (type - 1), static_cast<std::int16_t> (channel - 1) };
    if (auto* model = modelFor (id))
    {
        model->reset();
        for (int k = 0; k < 6; ++k)
            model->setKnob (static_cast<AmpKnob> (k), liveValues[(size_t) (ParamIndex::ampGain + k)].load());
        model->on = liveValues[ParamIndex::ampOn].load() == 1.0f;
        model->updateCoefficients();
    }
    copyAmpEntries();
}

void CorvantaSaffrelAudioProcessor::applyTwiceRateSwitch()
{
    if (! isChanged (ParamIndex::hiq))
        return;

    applyPrevious (ParamIndex::hiq);
    const bool twiceRate = previousValues[ParamIndex::hiq].load() > 0.0f;
    if (twiceRate)
    {
        for (auto& filter : oversamplers)
        {
            filter.clearState();
            filter.setSampleRate (static_cast<float> (2.0 * currentSampleRate));
            filter.updateCoefficients();
        }
    }
    setAmpSampleRates (twiceRate ? 2.0 * currentSampleRate : currentSampleRate);

    if (currentAmp.namesModel())
        activateAmpModel (currentAmp.type + 1, currentAmp.channel + 1);
    else
        copyAmpEntries();
}

void CorvantaSaffrelAudioProcessor::applyAmpKnobChanges()
{
    auto* model = modelFor (currentAmp);
    if (! currentAmp.namesModel())
        return;

    if (float value; takeChange (ParamIndex::ampOn, value) && model != nullptr)
        model->on = value == 1.0f;

    for (int k = 0; k < 6; ++k)
    {
        if (float value; takeChange (ParamIndex::ampGain + k, value) && model != nullptr)
        {
            const auto knob = static_cast<AmpKnob> (k);
            model->setKnob (knob, value);
            model->updateForKnob (knob);
        }
    }
}

void CorvantaSaffrelAudioProcessor::runModel (AmpModelBase& model, float* left, float* right, int n, bool stereo,
                                              OversamplingFilter& up, OversamplingFilter& down)
{
    if (previousValues[ParamIndex::hiq].load() <= 0.0f)
    {
        if (stereo) model.processStereo (left, right, n);
        else        model.processMono (left, n);
        return;
    }

    // Twice the rate: zero stuffing with a gain of 2, then every second output.
    float* upL = oversampledL.get();
    float* upR = oversampledR.get();
    for (int i = 0; i < n; ++i)
    {
        upL[2 * i]     = static_cast<float> (up.processLeft (2.0 * left[i]));
        upL[2 * i + 1] = static_cast<float> (up.processLeft (0.0));
    }
    if (stereo)
        for (int i = 0; i < n; ++i)
        {
            upR[2 * i]     = static_cast<float> (up.processRight (2.0 * right[i]));
            upR[2 * i + 1] = static_cast<float> (up.processRight (0.0));
        }

    if (stereo) model.processStereo (upL, upR, 2 * n);
    else        model.processMono (upL, 2 * n);

    for (int i = 0; i < n; ++i)
    {
        left[i] = static_cast<float> (down.processLeft (upL[2 * i]));
        down.processLeft (upL[2 * i + 1]);
    }
    if (stereo)
        for (int i = 0; i < n; ++i)
        {
            right[i] = static_cast<float> (down.processRight (upR[2 * i]));
            down.processRight (upR[2 * i + 1]);
        }
}

void CorvantaSaffrelAudioProcessor::runAmplifier (Segment& s)
{
    const int n = s.numSamples;
    applyTwiceRateSwitch();

    std::copy (s.left, s.left + n, inputCopyL.get());
    if (s.stereoOutput) std::copy (s.right, s.right + n, inputCopyR.get());
    else                std::copy (s.left, s.left + n, inputCopyR.get());

    applyAmpKnobChanges();
    if (auto* model = modelFor (currentAmp))
        runModel (*model, s.left, s.right, n, s.stereoPath, oversamplers[0], oversamplers[1]);

    // The target follows the switches; a selector beyond its range keeps its value.
    if (liveValues[ParamIndex::ampOn].load() > 0.0f)
    {
        const auto t = truncateToInt16 (std::ceil (2.0f * liveValues[ParamIndex::ampType].load()));
        const auto c = truncateToInt16 (std::ceil (liveValues[ParamIndex::ampChannel].load()));
        if (t >= 0 && t <= 2) targetAmp.type = t;
        if (c == 0 || c == 1) targetAmp.channel = c;
    }
    else
    {
        targetAmp = AmpModelId::none();
    }

    if (! (targetAmp == incomingAmp))
    {
        ampFadeGain = 1.0f;
        ampFadeStep = ampCrossfadeLength >= 1.0f ? -1.0f / ampCrossfadeLength : -1.0f;
        ampFading = true;
    }

    if (ampFading)
        runAmpCrossfade (s);
}

void CorvantaSaffrelAudioProcessor::runAmpCrossfade (Segment& s)
{
    const int n = s.numSamples;
    if (! (incomingAmp == targetAmp))
    {
        if (targetAmp.namesModel())
            activateAmpModel (targetAmp.type + 1, targetAmp.channel + 1);
        else
            copyAmpEntries();
        incomingAmp = targetAmp;
    }

    if (auto* model = modelFor (incomingAmp))
        runModel (*model, inputCopyL.get(), inputCopyR.get(), n, s.stereoPath, oversamplers[2], oversamplers[3]);

    constexpr float silentGain = 1.0e-15f;
    for (int i = 0; i < n; ++i)
    {
        if (ampFadeGain > silentGain)
        {
            ampFadeGain += ampFadeStep;
            if (ampFadeGain <= silentGain)
                ampFadeGain = 0.0f;
        }
        s.left[i] = ampFadeGain * s.left[i] + (1.0f - ampFadeGain) * inputCopyL[i];
        if (s.stereoOutput)
            s.right[i] = ampFadeGain * s.right[i] + (1.0f - ampFadeGain) * inputCopyR[i];
    }

    // The incoming model takes over at the end of the block in which the fade ended.
    if (ampFadeGain <= silentGain)
    {
        ampFading = false;
        currentAmp = incomingAmp;
    }
}

void CorvantaSaffrelAudioProcessor::readHostTempo()
{
    if (auto* host = getPlayHead())
        if (auto position = host->getPosition())
            if (auto bpm = position->getBpm())
            {
                // A tempo of 0 or below would stop the tremolo's clock: keep the last good one.
                const auto tempo = static_cast<float> (*bpm);
                if (tempo > 0.0f && tempo != tempoBpm)
                {
                    tempoBpm = tempo;
                    tremolo.setTempo (tempo);
                }
            }
}

void CorvantaSaffrelAudioProcessor::runEffects (Segment& s)
{
    if (float value; takeChange (ParamIndex::fxOn, value))
    {
        tremolo.setOn (value);
        spring.setOn (value);
    }
    if (float value; takeChange (ParamIndex::fxSync, value))
        tremolo.setSync (value);
    if (float value; takeChange (ParamIndex::fxSpeed, value))
        tremolo.setSpeed (value);
    if (float value; takeChange (ParamIndex::fxDepth, value))
        tremolo.setDepth (value);

    if (s.stereoPath) tremolo.processStereo (s.left, s.right, s.numSamples);
    else              tremolo.processMono (s.left, s.numSamples);

    if (float value; takeChange (ParamIndex::fxReverb, value))
        spring.setMix (value);

    if (s.stereoPath) spring.processStereo (s.left, s.right, s.numSamples);
    else              spring.processMono (s.left, s.numSamples);
}

void CorvantaSaffrelAudioProcessor::runCabinetAndUserIr (Segment& s)
{
    const auto makeStereo = [&s]
    {
        std::copy (s.left, s.left + s.numSamples, s.right);
        s.stereoPath = true;
    };

    // A stereo cabinet makes the mono path stereo before it runs.
    if (! s.stereoPath && previousValues[ParamIndex::cabIrType].load() > 0.0f && s.stereoOutput)
        makeStereo();

    if (previousValues[ParamIndex::cabOn1].load() > 0.0f || previousValues[ParamIndex::cabOn2].load() > 0.0f)
    {
        if (s.stereoPath) cabinet.processStereo (s.left, s.right, s.numSamples);
        else              cabinet.processMono (s.left, s.numSamples);
    }

    // So does a stereo user response, even with the cabinet off.
    if (! s.stereoPath && irLoader.getNumChannels() >= 2 && s.stereoOutput)
        makeStereo();

    if (userIrActive.load())
    {
        if (s.stereoPath) irLoader.processStereo (s.left, s.right, s.numSamples);
        else              irLoader.processMono (s.left, s.numSamples);
    }
}

void CorvantaSaffrelAudioProcessor::applyOutputGainAndClip (Segment& s)
{
    outputRamp.restartIfPending (previousValues[ParamIndex::outputVol].load());
    for (int i = 0; i < s.numSamples; ++i)
    {
        const float gain = outputRamp.next();
        s.left[i] *= gain;
        bool clipped = std::abs (s.left[i]) > 1.0f;
        if (s.stereoPath)
        {
            s.right[i] *= gain;
            clipped = clipped || std::abs (s.right[i]) > 1.0f;
        }
        if (clipped)
            clipTimer = 0.0f;
    }

    if (previousValues[ParamIndex::limiterOn].load() > 0.0f)
        clipLedLevel.store (0.0f, std::memory_order_relaxed);
    else if (clipTimer < 1.0f)
    {
        // The hold counts the samples really processed: hosts vary their block sizes.
        clipTimer += static_cast<float> (s.numSamples) / static_cast<float> (currentSampleRate);
        clipLedLevel.store (1.0f, std::memory_order_relaxed);
    }
    else
        clipLedLevel.store (0.0f, std::memory_order_relaxed);
}

void CorvantaSaffrelAudioProcessor::runLimiter (Segment& s)
{
    if (s.stereoPath) limiter.processStereo (s.left, s.right, s.numSamples);
    else              limiter.processMono (s.left, s.numSamples);

    if (! s.stereoPath && s.stereoOutput)
        std::copy (s.left, s.left + s.numSamples, s.right);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorvantaSaffrelAudioProcessor();
}
