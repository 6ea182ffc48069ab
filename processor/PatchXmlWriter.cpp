/*
 * Turns the processor's program slots into "orvanePatch" documents and packs one into a binary
 * chunk. createStateXml and createProgramXml both start from createRoot, which builds the root
 * with its version and device name plus a Properties element carrying the product, plugin and
 * preset versions. Channel data then goes under that element: addChannels writes each channel of a
 * slot, and addChannelContent writes the channel's values in PatchXmlFormat::valueOrder as
 * encodeValue texts, followed by the response path.
 */
#include "processor/PatchXmlWriter.h"

#include "dsp/common/SelectorStep.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/DecimalText.h"
#include "processor/PatchXmlFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Digits after the point for values of kind number; booleans and stepped values are written
// without decimals.
constexpr int numberDecimals = 5;
}

void PatchXmlWriter::packChunk (const juce::XmlElement& xml, juce::MemoryBlock& destData)
{
    {
        // The inner scope ends the stream before the size is read, because its destructor trims
        // the block to the bytes written; false makes it replace the block's old content rather
        // than append to it.
        juce::MemoryOutputStream out (destData, false);
        out.writeInt (PatchXmlFormat::chunkMagic);
        // A placeholder for the length, which is known only once the text is written.
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }

    // The length field: the text without the header and the final 0 byte.
    const auto textLength = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (destData.getSize() - PatchXmlFormat::chunkHeaderBytes - 1));
    // Written at byte 4, just after the magic, in little-endian order as writeInt uses.
    std::memcpy (static_cast<char*> (destData.getData()) + 4, &textLength, sizeof (textLength));
}

juce::String PatchXmlWriter::encodeValue (int index, float v)
{
    // index must lie in 0..numParameters-1; it is not checked.
    const auto& info = parameterInfos[(size_t) index];
    switch (info.kind)
    {
        case ParamValueKind::boolean:
            // Any positive value is true; 0, negatives and NaN give false.
            return v > 0.0f ? "true" : "false";

        case ParamValueKind::stepped:
        {
            // The position the value selects: k / N read back writes k again;
            // adding 0 turns -0 into 0.
            const float step = SelectorStep::ceilOf (v, info.steps) + 0.0f;
            char text[64];
            std::snprintf (text, sizeof (text), "%.0f", static_cast<double> (step));
            return text;
        }

        case ParamValueKind::number:
            break;
    }
    return DecimalText::fixed (static_cast<double> (v), numberDecimals);
}

juce::XmlElement* PatchXmlWriter::createRoot (std::unique_ptr<juce::XmlElement>& root)
{
    // The caller's pointer owns the document; the returned Properties element stays owned by it
    // and is where all content goes.
    root = std::make_unique<juce::XmlElement> (PatchXmlFormat::rootTag);
    root->setAttribute ("version", PatchXmlFormat::rootVersion);
    root->createNewChildElement (PatchXmlFormat::deviceNameTag)->addTextElement (PatchXmlFormat::deviceName);

    auto* properties = root->createNewChildElement (PatchXmlFormat::propertiesTag);
    properties->setAttribute ("deviceProductID", PatchXmlFormat::productIdentifier);
    properties->setAttribute ("deviceVersion", JucePlugin_VersionString);
    properties->setAttribute ("presetVersion", PatchXmlFormat::presetVersionText);
    return properties;
}

void PatchXmlWriter::addChannelContent (juce::XmlElement& parent, const ProgramChannel& channel)
{
    for (const int index : PatchXmlFormat::valueOrder)
    {
        const auto& info = parameterInfos[(size_t) index];
        auto* value = parent.createNewChildElement (PatchXmlFormat::valueTag);
        // The key is copied with its size, so it need not end in a 0 byte.
        value->setAttribute ("property", juce::String (info.key.data(), info.key.size()));
        value->setAttribute ("type", info.kind == ParamValueKind::boolean ? "boolean" : "number");
        value->addTextElement (encodeValue (index, channel.value[(size_t) index].load()));
    }

    // The response path follows the values, typed text.
    auto* text = parent.createNewChildElement (PatchXmlFormat::textTag);
    text->setAttribute ("property", PatchXmlFormat::irPathKey);
    text->setAttribute ("type", "text");
    text->addTextElement (channel.irPath);
}

void PatchXmlWriter::addChannels (juce::XmlElement& parent, const ProgramSlot& program)
{
    for (int c = 0; c < ProgramSlot::numChannels; ++c)
    {
        auto* channel = parent.createNewChildElement (PatchXmlFormat::channelTag);
        channel->setAttribute ("channel", c);
        channel->setAttribute ("presetPath", program.presetName[(size_t) c]);
        addChannelContent (*channel, program.channel[(size_t) c]);
    }
}

std::unique_ptr<juce::XmlElement> PatchXmlWriter::createStateXml (CorvantaSaffrelAudioProcessor& processor, bool presetOnly)
{
    std::unique_ptr<juce::XmlElement> root;
    auto* properties = createRoot (root);

    if (presetOnly)
    {
        // A preset holds only the active channel's values and path, directly under Properties,
        // with no program or channel elements.
        addChannelContent (*properties, processor.getCurrentProgramSlot().active());
        return root;
    }

    // The full state adds which program is current and one preset element per program, each with
    // its own active channel.
    properties->setAttribute ("activePreset", processor.getCurrentProgram());
    for (int p = 0; p < CorvantaSaffrelAudioProcessor::numPrograms; ++p)
    {
        const auto& program = processor.getProgram (p);
        auto* preset = properties->createNewChildElement (PatchXmlFormat::presetTag);
        preset->setAttribute ("preset", p);
        preset->setAttribute ("activeChannel", program.activeChannel.load());
        addChannels (*preset, program);
    }
    return root;
}

std::unique_ptr<juce::XmlElement> PatchXmlWriter::createProgramXml (CorvantaSaffrelAudioProcessor& processor)
{
    std::unique_ptr<juce::XmlElement> root;
    auto* properties = createRoot (root);

    const auto& program = processor.getCurrentProgramSlot();
    // No preset wrapper here: the current program's active channel and both channels sit directly
    // under Properties.
    properties->setAttribute ("activeChannel", program.activeChannel.load());
    addChannels (*properties, program);
    return root;
}
