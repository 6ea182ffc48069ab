#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class CorvantaSaffrelAudioProcessor;
struct ProgramChannel;
struct ProgramSlot;

// Builds the "orvanePatch" documents from the program slots: the whole host
// state, the program chunk of the current program and the preset file of its
// active channel.
class PatchXmlWriter
{
public:
    // The whole state, or with presetOnly the current program's active channel.
    static std::unique_ptr<juce::XmlElement> createStateXml (CorvantaSaffrelAudioProcessor& processor, bool presetOnly);

    // Both channels of the current program.
    static std::unique_ptr<juce::XmlElement> createProgramXml (CorvantaSaffrelAudioProcessor& processor);

    // Replaces the block's content with the document in the framework's binary
    // XML wrapper: "VC2!", the text's length, the text on one line without an
    // XML declaration, a 0 byte. (The framework's copyXmlToBinary now also
    // writes a declaration.)
    static void packChunk (const juce::XmlElement& xml, juce::MemoryBlock& destData);

    // The text of stored value v of parameter `index`, by its kind.
    static juce::String encodeValue (int index, float v);

private:
    static juce::XmlElement* createRoot (std::unique_ptr<juce::XmlElement>& root);
    static void addChannelContent (juce::XmlElement& parent, const ProgramChannel& channel);
    static void addChannels (juce::XmlElement& parent, const ProgramSlot& program);
};
