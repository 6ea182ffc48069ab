/*
 * Connects the host to the plug-in. Each parameter value is stored in the current program's active
 * channel and mirrored into ParameterState's live values, the editor's change flags and the signal
 * chain. The state, program and preset entry points take the recursive lifecycleMutex and hand the
 * work to the XML and older-format reader and writer helpers, which call back into
 * setCurrentProgram and the accessors. prepareToPlay must run before the chain processes audio;
 * until then processBlock passes the input through. The housekeeping timer rebuilds the cabinet
 * and follows the user response path on the message thread, and offline rendering runs the same
 * tick before each block.
 */
#include "processor/CorvantaSaffrelAudioProcessor.h"

#include "files/FolderBounds.h"
#include "files/SafeFileWriter.h"
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"

#include "processor/HostParameter.h"
#include "processor/LegacyFormatReader.h"
#include "processor/LoadedValue.h"
#include "processor/ParameterText.h"
#include "processor/PatchXmlFormat.h"
#include "processor/PatchXmlParser.h"
#include "processor/PatchXmlReader.h"
#include "processor/PatchXmlWriter.h"
#include "processor/PresetFiles.h"

#include <cmath>

//==============================================================================
CorvantaSaffrelAudioProcessor::CorvantaSaffrelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Each index gets a HostParameter that forwards to this processor. The raw pointer is kept for
    // notifying the host, and ownership passes to the AudioProcessor through addParameter.
    for (int i = 0; i < numParameters; ++i)
    {
        auto parameter = std::make_unique<HostParameter> (*this, i);
        hostParameters[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }

    hostIsBigEndian = machineIsBigEndian();

    // Started last, after every parameter exists, so the first tick finds a complete processor.
    housekeeping.start (housekeepingIntervalMs);
}

CorvantaSaffrelAudioProcessor::~CorvantaSaffrelAudioProcessor()
{
    // Waits for a tick that is running on the message thread; none starts after
    // it. Taken before the lock, which that tick may be waiting for.
    housekeeping.stop();
    releaseResources();
}

//==============================================================================
bool CorvantaSaffrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    // Stereo to stereo, mono to stereo and mono to mono are accepted; stereo to mono is refused.
    return (in == 2 && out == 2) || (in == 1 && out == 2) || (in == 1 && out == 1);
}

juce::AudioProcessorEditor* CorvantaSaffrelAudioProcessor::createEditor()
{
    return new CorvantaSaffrelAudioProcessorEditor (*this);
}

bool CorvantaSaffrelAudioProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
const juce::String CorvantaSaffrelAudioProcessor::getParameterName (int index)
{
    // The name is the parameter's key text; an index out of range gives an empty string.
    return isParameterIndex (index) ? juce::String (parameterInfos[(size_t) index].key.data(),
                                                    parameterInfos[(size_t) index].key.size())
                                    : juce::String();
}

float CorvantaSaffrelAudioProcessor::getParameterDefaultValue (int index)
{
    return isParameterIndex (index) ? parameterInfos[(size_t) index].defaultValue : 0.0f;
}

float CorvantaSaffrelAudioProcessor::getParameter (int index)
{
    if (! isParameterIndex (index))
        return 0.0f;
    // Reads the value stored in the program, while getParameterText formats the live value.
    return programs.current().active().value[(size_t) index].load();
}

const juce::String CorvantaSaffrelAudioProcessor::getParameterText (int index)
{
    // The text of some parameters depends on the live fxSync switch, which
    // getParameterTextForValue passes on.
    return isParameterIndex (index) ? getParameterTextForValue (index, parameters.live (index))
                                    : juce::String();
}

juce::String CorvantaSaffrelAudioProcessor::getParameterTextForValue (int index, float value) const
{
    return ParameterText::format (index, value, parameters.live (ParamIndex::fxSync));
}

void CorvantaSaffrelAudioProcessor::setParameter (int index, float value)
{
    // A value that is not finite would reach the selectors as an undefined
    // conversion and the signal as NaN, so it is refused; one outside 0..1 is
    // held at the nearer end.
    if (! isParameterIndex (index) || ! std::isfinite (value))
        return;
    // For example, 1.3 is stored as 1.0.
    value = LoadedValue::inRange (value);

    // The program comes first, so that saving and switching programs see the value; then the live
    // copy, the editor's flags and the chain follow.
    programs.current().active().value[(size_t) index].store (value);
    parameters.setLive (index, value);
    parameters.flags.raiseForParameter (index);
    chain.parameterSet (index, value);
}

void CorvantaSaffrelAudioProcessor::setParameterNotifyingHost (int index, float value)
{
    if (isParameterIndex (index))
        hostParameters[(size_t) index]->setValueNotifyingHost (value);
}

void CorvantaSaffrelAudioProcessor::setParameterAsGesture (int index, float value)
{
    if (! isParameterIndex (index))
        return;
    // Inside an open drag, only the value is sent, so the host's gesture is not split in two.
    if (gestureOpen[(size_t) index])
        return setParameterNotifyingHost (index, value);

    beginParameterGesture (index);
    setParameterNotifyingHost (index, value);
    endParameterGesture (index);
}

void CorvantaSaffrelAudioProcessor::beginParameterGesture (int index)
{
    if (! isParameterIndex (index) || gestureOpen[(size_t) index])
        return;
    gestureOpen[(size_t) index] = true;
    hostParameters[(size_t) index]->beginChangeGesture();
}

void CorvantaSaffrelAudioProcessor::endParameterGesture (int index)
{
    if (! isParameterIndex (index) || ! gestureOpen[(size_t) index])
        return;
    gestureOpen[(size_t) index] = false;
    hostParameters[(size_t) index]->endChangeGesture();
}

void CorvantaSaffrelAudioProcessor::endParameterGestures()
{
    // endParameterGesture skips closed gestures, so only open ones reach the host.
    for (int i = 0; i < numParameters; ++i)
        endParameterGesture (i);
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::setCurrentProgram (int index)
{
    // An index out of range is ignored before the lock is taken.
    if (index < 0 || index >= numPrograms)
        return;

    const std::scoped_lock lock (lifecycleMutex);
    programs.setCurrentProgramIndex (index);
    auto& channel = programs.current().active();

    // Each stored value is replayed through setParameter, so the live values, the chain and the
    // per-parameter flags follow the new program, and each value is clamped again on the way.
    for (int i = 0; i < numParameters; ++i)
        setParameter (i, channel.value[(size_t) i].load());
    tellHostEveryValue();

    // These flags cover what setParameter does not raise: the response path, the A/B channel and
    // the program change itself.
    auto& flags = parameters.flags;
    flags.irPathChanged.store (true);
    flags.parameterChanged.store (true);
    flags.abChannelChanged.store (true);
    flags.programLoaded.store (true);
}

const juce::String CorvantaSaffrelAudioProcessor::getProgramName (int index)
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs.getProgramName (index);
}

void CorvantaSaffrelAudioProcessor::setIrPath (const juce::String& path)
{
    const std::scoped_lock lock (lifecycleMutex);
    programs.setIrPath (path);
}

juce::String CorvantaSaffrelAudioProcessor::getIrPath() const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs.getIrPath();
}

bool CorvantaSaffrelAudioProcessor::isUsableIrFile (const juce::String& path) const
{
    const std::scoped_lock lock (lifecycleMutex);
    return chain.getIrLoader().acceptsFile (path, parameters.live (ParamIndex::autoResample) > 0.0f);
}

void CorvantaSaffrelAudioProcessor::setPresetName (const juce::String& name)
{
    const std::scoped_lock lock (lifecycleMutex);
    programs.setPresetName (name);
}

juce::String CorvantaSaffrelAudioProcessor::getPresetName() const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs.getPresetName();
}

juce::String CorvantaSaffrelAudioProcessor::getChannelIrPath (int channel) const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs.getChannelIrPath (channel);
}

juce::String CorvantaSaffrelAudioProcessor::getChannelPresetName (int channel) const
{
    const std::scoped_lock lock (lifecycleMutex);
    return programs.getChannelPresetName (channel);
}

void CorvantaSaffrelAudioProcessor::copyChannel (int from, int to)
{
    const std::scoped_lock lock (lifecycleMutex);
    programs.copyChannel (from, to);
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const std::scoped_lock lock (lifecycleMutex);
    PatchXmlWriter::packChunk (*createStateXml (false), destData);
}

void CorvantaSaffrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool CorvantaSaffrelAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const std::scoped_lock lock (lifecycleMutex);
    // The older binary chunk is tried first; when it takes the block, no XML is parsed.
    if (loadLegacyStateChunk (data, sizeInBytes))
        return true;

    // Null means the block was refused and the state is unchanged.
    pendingStateXml = PatchXmlParser::unpackChunk (data, sizeInBytes);
    if (pendingStateXml == nullptr)
        return false;
    // A document of another root is handed in and ignored.
    const bool ours = pendingStateXml->getTagName().equalsIgnoreCase (PatchXmlFormat::rootTag);
    // The loader takes ownership. The return value reports only whether the root tag matched,
    // compared without regard to case.
    loadStateXml (std::move (pendingStateXml), false);
    return ours;
}

void CorvantaSaffrelAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    const std::scoped_lock lock (lifecycleMutex);
    PatchXmlWriter::packChunk (*createProgramXml(), destData);
}

void CorvantaSaffrelAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    const std::scoped_lock lock (lifecycleMutex);
    // An older chunk that is taken ends the load; otherwise the block is tried as XML, and a block
    // that does not parse leaves the program untouched.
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
    // notLegacyPreset means the file is no older binary preset, so it falls through to the XML
    // parser.
    const auto legacy = loadLegacyPresetFile (path);
    if (legacy != PresetLoadResult::notLegacyPreset)
        return legacy;

    pendingStateXml = PatchXmlParser::parseFile (PresetFiles::fileForPath (path));
    return loadStateXml (std::move (pendingStateXml), true);
}

bool CorvantaSaffrelAudioProcessor::savePresetFile (const juce::File& file)
{
    return savePresetFile (file, file.getParentDirectory());
}

bool CorvantaSaffrelAudioProcessor::savePresetFile (const juce::File& file, const juce::File& within)
{
    // Checked before any missing folder is made, so that a refused save
    // leaves no trace: a folder made through a link would lie outside.
    if (! FolderBounds (within).holdsLocation (file))
        return false;

    // presetOnly holds only the current program's active channel.
    const auto xml = createStateXml (true);
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    juce::MemoryOutputStream text;
    xml->writeTo (text, format);

    // The folder is made only after the bounds check has passed; the writer then checks bounds
    // again on the path that links resolve to, and refuses anything other than a regular, writable
    // file.
    return file.getParentDirectory().createDirectory()
        && SafeFileWriter::replaceWithData (file, text.getData(), text.getDataSize(), within);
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
    // The chain is prepared under the lock with the host's tempo (0 without one) and the current
    // program's response path.
    chain.prepare (sampleRate, samplesPerBlock, hostTempoBpm(), programs.getIrPath());

    // JUCE's LV2 layer sends the host a value only when the plug-in reports a
    // change, so an LV2 host would start from zeros (the power switch "Off",
    // gain 0) while the defaults play. Reported here, the values reach the host
    // in the first block. Other formats ask for the values themselves; telling
    // a VST3 host would record an edit of every parameter.
    if (wrapperType == wrapperType_LV2)
        tellHostEveryValue();
}

void CorvantaSaffrelAudioProcessor::tellHostEveryValue()
{
    // getParameter gives the program's stored values, so the host hears what the program holds.
    for (int i = 0; i < numParameters; ++i)
        hostParameters[(size_t) i]->sendValueChangedMessageToListeners (getParameter (i));
}

void CorvantaSaffrelAudioProcessor::releaseResources()
{
    const std::scoped_lock lock (lifecycleMutex);
    chain.release();
}

void CorvantaSaffrelAudioProcessor::runHousekeeping()
{
    // Under the lock, so that a rebuild never runs at the same time as a state load, prepareToPlay
    // or releaseResources.
    const std::scoped_lock lock (lifecycleMutex);
    chain.rebuildCabinetIfChanged();
    chain.followUserIrPath (programs.getIrPath());
}

float CorvantaSaffrelAudioProcessor::hostTempoBpm()
{
    // Any missing step, such as no play head, no position or no tempo, falls through to 0.
    if (auto* host = getPlayHead())
        if (auto position = host->getPosition())
            if (auto bpm = position->getBpm())
                return static_cast<float> (*bpm);
    return 0.0f;
}

//==============================================================================
void CorvantaSaffrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    // Chosen from the buffer and not from the bus layout, because a buffer may carry fewer
    // channels than the buses name.
    const bool twoChannels = buffer.getNumChannels() > 1;

    // Rendering offline, the host waits for every block: the timer's work is
    // done here, before the block, so that a change rebuilding the cabinet or
    // naming a new user response is heard in the block it was made for, and a
    // render repeats exactly. In real time the timer alone does it, and this
    // thread never waits.
    if (isNonRealtime())
        runHousekeeping();

    // Runs every block, before the bypass test.
    chain.beginBlock();

    // Power switch off, or not prepared: the audio passes unprocessed.
    if (! chain.isPoweredOn() || ! chain.isPrepared())
    {
        // The meter keeps falling while bypassed rather than freezing at its last level.
        chain.decayMeter (numSamples);
        // Mono in, stereo out: channel 0 is copied to the other channels the buffer holds, so both
        // sides carry the input.
        if (numInputs == 1 && numOutputs > 1)
            for (int c = 1; c < juce::jmin (numOutputs, buffer.getNumChannels()); ++c)
                buffer.copyFrom (c, 0, buffer, 0, 0, numSamples);
        return;
    }

    // The tempo is read again for each processed block, so a tempo change in the host reaches
    // synced effects.
    chain.setHostTempo (hostTempoBpm());
    // A one-channel buffer gets a null right pointer. Stereo input needs both more than one host
    // input and a two-channel buffer; for mono in and stereo out with two buffer channels, input
    // is false and output true.
    chain.process (buffer.getWritePointer (0), twoChannels ? buffer.getWritePointer (1) : nullptr, numSamples,
                   numInputs > 1 && twoChannels, numOutputs > 1 && twoChannels);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework calls this factory to create each plug-in instance.
    return new CorvantaSaffrelAudioProcessor();
}
