#pragma once

#include "processor/ParamIndex.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

// The vocabulary of the "orvanePatch" documents: the host state, the program
// chunk and the preset file.
class PatchXmlFormat
{
public:
    // Names maker and product; preset files of another product are refused.
    static constexpr const char* productIdentifier = "com.orvane.corvantasaffrel";

    static constexpr const char* rootTag = "orvanePatch";
    static constexpr const char* rootVersion = "1.0";
    static constexpr const char* deviceNameTag = "DeviceName";
    static constexpr const char* deviceName = "Corvanta Saffrel";
    static constexpr const char* propertiesTag = "Properties";
    static constexpr const char* presetTag = "Preset";
    static constexpr const char* channelTag = "Channel";
    static constexpr const char* valueTag = "Value";
    static constexpr const char* textTag = "Text";

    // Version of the document format; a preset above it is reported as newer.
    static constexpr const char* presetVersionText = "2.0";
    static constexpr double presetVersion = 2.0;

    static constexpr const char* irPathKey = "irPath";

    // The framework's binary XML wrapper of host chunks: this magic
    // ("VC2!" little-endian), the text's length, the text, a 0 byte.
    static constexpr int chunkMagic = 0x21324356;
    static constexpr int chunkHeaderBytes = 8;

    // Attribute positions the readers rely on.
    static constexpr int productAttribute = 0;
    static constexpr int presetVersionAttribute = 2;
    static constexpr int selectionAttribute = 3;       // "activePreset" or "activeChannel" of "Properties"
    static constexpr int presetChannelAttribute = 1;   // "activeChannel" of a "Preset"
    static constexpr int presetPathAttribute = 1;      // "presetPath" of a "Channel"

    static constexpr int maxChannels = 2;

    // The order in which the writers list a channel's values; the "Text"
    // element with the impulse-response path follows them.
    static constexpr std::array<int, numParameters> valueOrder {
        bypass, inChannel, inputVol, gateOn, gateThr, gateAtt, gateDec, hiq,
        ampOn, ampType, ampChannel, ampGain, ampLow, ampMid, ampHigh, ampPresence, ampMaster,
        fxOn, fxSync, fxSpeed, fxDepth, fxReverb,
        cabIrType, cabOn1, cabType1, micType1, micPhase1, micAngle1, mixAxis1, micDistance1, micPan1, micVol1,
        cabOn2, cabType2, micType2, micPhase2, micAngle2, mixAxis2, micDistance2, micPan2, micVol2,
        micRatio, limiterOn, outputVol, autoResample
    };

    // The result of looking up an element's key.
    static constexpr int unknownKey = -1;
    static constexpr int irPathKeyIndex = numParameters;

    // A parameter index, irPathKeyIndex or unknownKey; case-sensitive.
    static int findKey (const juce::String& key)
    {
        const auto utf8 = key.toStdString();
        for (const int index : valueOrder)
            if (parameterInfos[(size_t) index].key == utf8)
                return index;
        return utf8 == irPathKey ? irPathKeyIndex : unknownKey;
    }
};
