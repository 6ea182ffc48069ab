/*
 * Loads orvanePatch trees into the processor: a host state into the program bank, a program chunk
 * into the current program, and, with presetOnly, a preset document onto the live parameters as
 * gestures; a preset can also be compared with the current values. Elements are matched by their
 * first attribute through PatchXmlFormat::findKey, so value order does not matter and unknown keys
 * are passed over. Each value is decoded by its parameter's kind, and numbers and steps pass
 * through LoadedValue so they land in 0..1. The state and program loaders store into program slots
 * and finish each root child with setCurrentProgram.
 */
#include "processor/PatchXmlReader.h"

#include "dsp/common/SelectorStep.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/LoadedValue.h"
#include "processor/PatchXmlFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Differences below these count as equal in differs: the first for booleans and numbers in 0..1,
// the second between step positions.
constexpr float numberTolerance = 0.00001f;
constexpr float stepTolerance = 0.0001f;
}

//==============================================================================
int PatchXmlReader::readInteger (const juce::String& text) noexcept
{
    // Leading whitespace and one sign, then digits up to the first non-digit: "12abc" reads as 12
    // and an empty text as 0.
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // Saturates instead of overflowing; such numbers match nothing anyway.
    constexpr long long limit = std::numeric_limits<int>::max();
    long long magnitude = 0;
    while (p.isDigit())
        magnitude = std::min (magnitude * 10 + (p.getAndAdvance() - '0'), limit + 1);

    if (negative)
        return static_cast<int> (-magnitude);
    return static_cast<int> (std::min (magnitude, limit));
}

float PatchXmlReader::readNumber (const juce::String& text) noexcept
{
    const double value = text.getDoubleValue();
    constexpr double largest = std::numeric_limits<float>::max();
    // Doubles beyond the float range become infinities, which LoadedValue then holds at 0 or 1,
    // instead of an out-of-range conversion to float; NaN passes through unchanged.
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float> (value);
}

float PatchXmlReader::decodeValue (int index, const juce::String& text) noexcept
{
    const auto& info = parameterInfos[(size_t) index];
    switch (info.kind)
    {
        case ParamValueKind::boolean:
            // Only the exact text "true" is on; "True" or "1" read as off.
            return text == "true" ? 1.0f : 0.0f;
        case ParamValueKind::stepped:
            // A document stores a position: cabType1 "3" with 4 steps gives 0.75, "9" gives 2.25
            // held at 1, and a NaN gives the default 0.25.
            return LoadedValue::orDefault (index, readNumber (text) / static_cast<float> (info.steps));
        case ParamValueKind::number:
            break;
    }
    return LoadedValue::orDefault (index, readNumber (text));
}

int PatchXmlReader::readChannelNumber (const juce::String& text) noexcept
{
    // A program has channels A (0) and B (1) only; anything else means A.
    const int channel = readInteger (text);
    return channel == 1 ? 1 : 0;
}

//==============================================================================
const juce::XmlElement* PatchXmlReader::elementFrom (const juce::XmlElement* e) noexcept
{
    // Skips text nodes, such as whitespace between elements, so only elements are visited.
    while (e != nullptr && e->isTextElement())
        e = e->getNextElement();
    return e;
}

int PatchXmlReader::keyOf (const juce::XmlElement& e)
{
    // The key is the first attribute's value, whatever that attribute is called.
    if (e.getNumAttributes() == 0)
        return PatchXmlFormat::unknownKey;
    return PatchXmlFormat::findKey (e.getAttributeValue (0));
}

void PatchXmlReader::readChannelProperties (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement* first,
                                            int program, int channel)
{
    // Values go straight into the program slot, not to the live parameters.
    auto& target = processor.getProgram (program).channel[(size_t) (channel == 1 ? 1 : 0)];
    for (auto* e = elementFrom (first); e != nullptr; e = nextElement (*e))
    {
        const int key = keyOf (*e);
        if (key == PatchXmlFormat::irPathKeyIndex)
            target.irPath = e->getAllSubText();
        else if (key != PatchXmlFormat::unknownKey)
            target.value[(size_t) key].store (decodeValue (key, e->getAllSubText()));
    }
}

void PatchXmlReader::applyPresetProperties (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement* first)
{
    for (auto* e = elementFrom (first); e != nullptr; e = nextElement (*e))
    {
        const int key = keyOf (*e);
        if (key == PatchXmlFormat::irPathKeyIndex)
        {
            // No parameter carries the path, so it is set directly and both flags are raised by
            // hand.
            processor.setIrPath (e->getAllSubText());
            processor.getChangeFlags().parameterChanged.store (true);
            processor.getChangeFlags().irPathChanged.store (true);
        }
        else if (key != PatchXmlFormat::unknownKey)
        {
            processor.setParameterAsGesture (key, decodeValue (key, e->getAllSubText()));
        }
    }
}

//==============================================================================
PresetLoadResult PatchXmlReader::loadStateXml (CorvantaSaffrelAudioProcessor& processor,
                                               std::unique_ptr<juce::XmlElement> xml, bool presetOnly)
{
    if (xml == nullptr)
        return PresetLoadResult::notPatch;

    if (presetOnly)
    {
        if (! isTag (*xml, PatchXmlFormat::rootTag))
            return PresetLoadResult::notPatch;

        // The first Properties child counts, wherever it stands among the root's children.
        const juce::XmlElement* properties = firstChild (*xml);
        while (properties != nullptr && ! isTag (*properties, PatchXmlFormat::propertiesTag))
            properties = nextElement (*properties);
        if (properties == nullptr)
            return PresetLoadResult::notPatch;

        // A missing or foreign product stops the load before any value is applied.
        if (properties->getAttributeValue (PatchXmlFormat::productAttribute) != PatchXmlFormat::productIdentifier)
            return PresetLoadResult::foreignProduct;

        // Values are applied before the version is read, so a newer preset still loads and is only
        // reported as newer.
        applyPresetProperties (processor, properties->getFirstChildElement());

        const double version = properties->getAttributeValue (PatchXmlFormat::presetVersionAttribute).getDoubleValue();
        return version > PatchXmlFormat::presetVersion ? PresetLoadResult::newerPresetVersion
                                                       : PresetLoadResult::presetLoaded;
    }

    // A state without the root tag changes nothing, yet it is reported as loaded.
    if (! isTag (*xml, PatchXmlFormat::rootTag))
        return PresetLoadResult::stateLoaded;

    for (auto* child = firstChild (*xml); child != nullptr; child = nextElement (*child))
    {
        // Without a matching program and channel, program 0 with channel A.
        int selectedProgram = 0;
        int selectedChannel = 0;

        if (isTag (*child, PatchXmlFormat::propertiesTag))
        {
            // The selected program, compared below with each program's index.
            const int activePreset = readInteger (child->getAttributeValue (PatchXmlFormat::selectionAttribute));
            int p = 0;
            // Presets beyond numPrograms are ignored; programs without a preset keep their values.
            for (auto* preset = firstChild (*child); preset != nullptr && p < CorvantaSaffrelAudioProcessor::numPrograms;
                 preset = nextElement (*preset), ++p)
            {
                const auto& channelText = preset->getAttributeValue (PatchXmlFormat::presetChannelAttribute);
                auto& program = processor.getProgram (p);
                program.activeChannel.store (readChannelNumber (channelText));

                int c = 0;
                for (auto* channel = firstChild (*preset); channel != nullptr && c < PatchXmlFormat::maxChannels;
                     channel = nextElement (*channel), ++c)
                {
                    program.presetName[(size_t) c] = channel->getAttributeValue (PatchXmlFormat::presetPathAttribute);
                    // Matches on the raw channel text, so "5", stored as channel A, selects no
                    // channel and leaves program 0 with channel A.
                    if (activePreset == p && readInteger (channelText) == c)
                    {
                        selectedProgram = p;
                        selectedChannel = c;
                    }
                    readChannelProperties (processor, channel->getFirstChildElement(), p, c);
                }
            }
        }

        // Runs once per child of the root, after that child's programs are read.
        processor.getProgram (selectedProgram).activeChannel.store (selectedChannel);
        processor.setCurrentProgram (selectedProgram);
    }

    return PresetLoadResult::stateLoaded;
}

bool PatchXmlReader::loadProgramXml (CorvantaSaffrelAudioProcessor& processor, std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr || ! isTag (*xml, PatchXmlFormat::rootTag))
        return false;

    // A program chunk fills whichever program is current, taken once before any change.
    const int current = processor.getCurrentProgram();
    for (auto* child = firstChild (*xml); child != nullptr; child = nextElement (*child))
    {
        if (isTag (*child, PatchXmlFormat::propertiesTag))
        {
            auto& program = processor.getProgram (current);
            // In a program chunk the selection attribute holds the active channel.
            program.activeChannel.store (readChannelNumber (child->getAttributeValue (PatchXmlFormat::selectionAttribute)));

            int c = 0;
            for (auto* channel = firstChild (*child); channel != nullptr && c < PatchXmlFormat::maxChannels;
                 channel = nextElement (*channel), ++c)
            {
                program.presetName[(size_t) c] = channel->getAttributeValue (PatchXmlFormat::presetPathAttribute);
                readChannelProperties (processor, channel->getFirstChildElement(), current, c);
            }
        }
        processor.setCurrentProgram (current);
    }
    return true;
}

//==============================================================================
bool PatchXmlReader::differs (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement& e)
{
    const int key = keyOf (e);
    // An element with no known key is never a difference.
    if (key == PatchXmlFormat::unknownKey)
        return false;

    const auto text = e.getAllSubText();
    if (key == PatchXmlFormat::irPathKeyIndex)
        return text != processor.getIrPath();

    const auto& info = parameterInfos[(size_t) key];
    const float current = processor.getParameter (key);
    switch (info.kind)
    {
        case ParamValueKind::boolean:
            // The current value counts as on when it is above 0.
            return std::abs ((current > 0.0f ? 1.0f : 0.0f) - decodeValue (key, text)) >= numberTolerance;

        case ParamValueKind::stepped:
        {
            const float steps = static_cast<float> (info.steps);
            const float number = readNumber (text);
            // As loading would store it: held to the positions, the default when not a number.
            const float written = std::isnan (number) ? info.defaultValue * steps : std::clamp (number, 0.0f, steps);
            return std::abs (SelectorStep::ceilOf (current, info.steps) - std::ceil (written)) > stepTolerance;
        }

        case ParamValueKind::number:
            break;
    }
    // Compared as loading would store it: clamped, with NaN replaced by the default.
    return std::abs (current - decodeValue (key, text)) >= numberTolerance;
}

bool PatchXmlReader::isXmlPresetDifferent (CorvantaSaffrelAudioProcessor& processor, std::unique_ptr<juce::XmlElement> xml)
{
    // Only the values directly under Properties are compared; a missing tree or one with another
    // root tag counts as no difference.
    if (xml == nullptr || ! isTag (*xml, PatchXmlFormat::rootTag))
        return false;

    for (auto* child = firstChild (*xml); child != nullptr; child = nextElement (*child))
        if (isTag (*child, PatchXmlFormat::propertiesTag))
            for (auto* v = firstChild (*child); v != nullptr; v = nextElement (*v))
                if (differs (processor, *v))
                    return true;

    return false;
}
