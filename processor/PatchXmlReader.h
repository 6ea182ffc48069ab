#pragma once

#include "processor/PresetLoadResult.h"

#include <juce_core/juce_core.h>

#include <memory>

class CorvantaSaffrelAudioProcessor;

// Reads "orvanePatch" documents back into the processor. The readers check
// only the tag names of the root and of "Properties" (ignoring case), take a
// few attributes by position, find values by the key in each element's first
// attribute and skip whatever they do not know. Every loader owns the
// document it is given and deletes it on return.
class PatchXmlReader
{
public:
    // The whole state (stateLoaded, or notPatch for no document), or with
    // presetOnly a preset file (notPatch, presetLoaded, foreignProduct or
    // newerPresetVersion).
    static PresetLoadResult loadStateXml (CorvantaSaffrelAudioProcessor& processor,
                                          std::unique_ptr<juce::XmlElement> xml, bool presetOnly);

    // A program chunk into the current program; false for another root.
    static bool loadProgramXml (CorvantaSaffrelAudioProcessor& processor, std::unique_ptr<juce::XmlElement> xml);

    // Stores the values of `first` and its following siblings into one channel
    // of one program, silently.
    static void readChannelProperties (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement* first,
                                       int program, int channel);

    // Applies the values of `first` and its following siblings to the current
    // program's active channel through the parameter setter, notifying the host.
    static void applyPresetProperties (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement* first);

    // Whether a preset document differs from the current settings.
    static bool isXmlPresetDifferent (CorvantaSaffrelAudioProcessor& processor, std::unique_ptr<juce::XmlElement> xml);

    // Tolerant readings of texts.
    static int readInteger (const juce::String& text) noexcept;
    static float readNumber (const juce::String& text) noexcept;
    static float decodeValue (int index, const juce::String& text) noexcept;
    static int readChannelNumber (const juce::String& text) noexcept;

private:
    static const juce::XmlElement* elementFrom (const juce::XmlElement* e) noexcept;
    static const juce::XmlElement* nextElement (const juce::XmlElement& e) noexcept { return elementFrom (e.getNextElement()); }
    static const juce::XmlElement* firstChild (const juce::XmlElement& e) noexcept { return elementFrom (e.getFirstChildElement()); }
    static int keyOf (const juce::XmlElement& e);
    static bool isTag (const juce::XmlElement& e, const char* tag) { return e.getTagName().equalsIgnoreCase (tag); }
    static bool differs (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement& e);
};
