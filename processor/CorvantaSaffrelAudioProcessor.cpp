#include "processor/CorvantaSaffrelAudioProcessor.h"

#include "dsp/filters/SampleRateBands.h"
#include "processor/HostParameter.h"
#include "processor/IntegerConversion.h"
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

    hostIsBigEndian = machineIsBigEndian();

    startTimer (housekeepingIntervalMs);
}

CorvantaSaffrelAudioProcessor::~CorvantaSaffrelAudioProcessor()
{
    releaseResources();
    stopTimer();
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
    }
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
    const auto& program = programs[(size_t) index];
    return juce::File::createFileWithoutCheckingPath (program.presetName[(size_t) (program.activeChannel.load() == 1 ? 1 : 0)])
        .getFileNameWithoutExtension();
}

void CorvantaSaffrelAudioProcessor::setIrPath (const juce::String& path) { getCurrentProgramSlot().active().irPath = path; }
juce::String CorvantaSaffrelAudioProcessor::getIrPath() const
{
    return programs[(size_t) currentProgram.load()].active().irPath;
}
void CorvantaSaffrelAudioProcessor::setPresetName (const juce::String& name)
{
    auto& program = getCurrentProgramSlot();
    program.presetName[(size_t) (program.activeChannel.load() == 1 ? 1 : 0)] = name;
}
juce::String CorvantaSaffrelAudioProcessor::getPresetName() const
{
    const auto& program = programs[(size_t) currentProgram.load()];
    return program.presetName[(size_t) (program.activeChannel.load() == 1 ? 1 : 0)];
}
juce::String CorvantaSaffrelAudioProcessor::getChannelIrPath (int channel) const
{
    return programs[(size_t) currentProgram.load()].channel[(size_t) (channel == 1 ? 1 : 0)].irPath;
}
juce::String CorvantaSaffrelAudioProcessor::getChannelPresetName (int channel) const
{
    return programs[(size_t) currentProgram.load()].presetName[(size_t) (channel == 1 ? 1 : 0)];
}

void CorvantaSaffrelAudioProcessor::copyChannel (int from, int to)
{
    if ((from != 0 && from != 1) || (to != 0 && to != 1) || from == to)
        return;
    auto& program = getCurrentProgramSlot();
    program.channel[(size_t) to].copyFrom (program.channel[(size_t) from]);
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PatchXmlWriter::packChunk (*createStateXml (false), destData);
}

void CorvantaSaffrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (loadLegacyStateChunk (data, sizeInBytes))
        return;

    pendingStateXml = PatchXmlParser::unpackChunk (data, sizeInBytes);
    if (pendingStateXml != nullptr)
        loadStateXml (std::move (pendingStateXml), false);
}

void CorvantaSaffrelAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    PatchXmlWriter::packChunk (*createProgramXml(), destData);
}

void CorvantaSaffrelAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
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

    ampCrossfadeLength = std::floor (crossfadeSeconds * static_cast<float> (sampleRate));

    if (auto* host = getPlayHead())
        if (auto position = host->getPosition())
            if (auto bpm = position->getBpm())
                tempoBpm = static_cast<float> (*bpm);

    blockDuration = static_cast<float> (samplesPerBlock) / static_cast<float> (sampleRate);

    syncModulesFromParameters();
}

void CorvantaSaffrelAudioProcessor::syncModulesFromParameters()
{
    for (int i : { (int) ParamIndex::bypass, (int) ParamIndex::inChannel, (int) ParamIndex::inputVol })
        applyPrevious (i);
    inputRamp.jumpTo (2.0f * liveValues[ParamIndex::inputVol].load());

    for (int i = ParamIndex::gateOn; i <= ParamIndex::fxDepth; ++i)
        applyPrevious (i);

    for (int i = ParamIndex::cabIrType; i <= ParamIndex::micRatio; ++i)
        applyPrevious (i);

    applyPrevious (ParamIndex::autoResample);
    loadedIrPath = getIrPath();
    userIrActive.store (loadedIrPath.isNotEmpty());

    outputRamp.jumpTo (liveValues[ParamIndex::outputVol].load());
    applyPrevious (ParamIndex::outputVol);
    clipTimer = 1.0f;
    clipLedLevel.store (0.0f);

    applyPrevious (ParamIndex::limiterOn);
}

void CorvantaSaffrelAudioProcessor::releaseResources()
{
    inputCopyL.reset();
    inputCopyR.reset();
    oversampledL.reset();
    oversampledR.reset();
}

void CorvantaSaffrelAudioProcessor::timerCallback()
{
    if (cabinetDirtyFlag.exchange (false))
    {
        // Rebuilding the cabinet response is wired in with the cabinet module.
    }

    const auto path = getIrPath();
    if (path != loadedIrPath || isChanged (ParamIndex::autoResample))
    {
        applyPrevious (ParamIndex::autoResample);
        loadedIrPath = path;
    }

    userIrActive.store (path.isNotEmpty());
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
    const bool stereoInput = numInputs > 1;
    const bool stereoOutput = numOutputs > 1;

    if (liveValues[ParamIndex::bypass].load() == 0.0f || inputCopyL == nullptr)
    {
        decayMeter (numSamples);
        if (numInputs == 1 && numOutputs > 1)
            for (int c = 1; c < numOutputs; ++c)
                buffer.copyFrom (c, 0, buffer, 0, 0, numSamples);
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = (stereoInput || stereoOutput) && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // A host block longer than the scratch buffers runs in pieces that fit.
    for (int start = 0; start < numSamples; start += scratchInputSize)
    {
        const int length = juce::jmin (scratchInputSize, numSamples - start);
        processSegment (left + start, right != nullptr ? right + start : nullptr, length,
                        stereoInput && right != nullptr, stereoOutput && right != nullptr);
    }
}

void CorvantaSaffrelAudioProcessor::processSegment (float* left, float* right, int n, bool stereoInput, bool stereoOutput)
{
    // Input mode.
    bool stereoPath = false;
    switch (truncateToInt16 (std::ceil (3.0f * liveValues[ParamIndex::inChannel].load())))
    {
        case 1:
            if (stereoInput) std::copy (right, right + n, left);
            else std::fill (left, left + n, 0.0f);
            break;
        case 2:
            if (stereoInput)
                for (int i = 0; i < n; ++i)
                    left[i] = (left[i] + right[i]) * 0.5f;
            break;
        case 3:
            stereoPath = stereoInput;
            break;
        default:
            break;
    }
    applyPrevious (ParamIndex::inChannel);
    applyPrevious (ParamIndex::bypass);

    // Input gain and meter.
    inputRamp.restartIfPending (2.0f * previousValues[ParamIndex::inputVol].load());
    float level = inputMeterLevel.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        const float gain = inputRamp.next();
        left[i] *= gain;
        float m = std::abs (left[i]);
        if (stereoOutput)
        {
            if (stereoPath)
            {
                right[i] *= gain;
                m = std::max (m, std::abs (right[i]));
            }
            else
            {
                right[i] = 0.0f;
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

    // Gate stage, then its fixed gain of 2.
    for (int i = 0; i < n; ++i)
        left[i] *= 2.0f;
    if (stereoPath)
        for (int i = 0; i < n; ++i)
            right[i] *= 2.0f;

    // Cabinet: a stereo cabinet makes the mono path stereo before it runs.
    if (! stereoPath && previousValues[ParamIndex::cabIrType].load() > 0.0f && stereoOutput)
    {
        std::copy (left, left + n, right);
        stereoPath = true;
    }

    // Output gain and clip detection.
    outputRamp.restartIfPending (previousValues[ParamIndex::outputVol].load());
    for (int i = 0; i < n; ++i)
    {
        const float gain = outputRamp.next();
        left[i] *= gain;
        bool clipped = std::abs (left[i]) > 1.0f;
        if (stereoPath)
        {
            right[i] *= gain;
            clipped = clipped || std::abs (right[i]) > 1.0f;
        }
        if (clipped)
            clipTimer = 0.0f;
    }

    if (previousValues[ParamIndex::limiterOn].load() > 0.0f)
        clipLedLevel.store (0.0f, std::memory_order_relaxed);
    else if (clipTimer < 1.0f)
    {
        clipTimer += blockDuration;
        clipLedLevel.store (1.0f, std::memory_order_relaxed);
    }
    else
        clipLedLevel.store (0.0f, std::memory_order_relaxed);

    // Limiter stage; a mono path reaches both outputs.
    if (! stereoPath && stereoOutput)
        std::copy (left, left + n, right);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorvantaSaffrelAudioProcessor();
}
