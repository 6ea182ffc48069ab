#pragma once

#include "resources/EditorResourceImages.h"

#include <array>

// The decoded microphone filmstrips, shared by every processor of the process
// through a SharedResourcePointer and decoded the first time the editor asks.
// Decoding takes over a second and some 150 MB of pixels, so instances that
// never open an editor pay nothing, and open editors share one copy.
class MicImageSet
{
public:
    // Message thread only, like the editor that calls it.
    const juce::Image& get (int index)
    {
        static const juce::Image none;
        if (index < 0 || index >= numMicImages)
            return none;
        if (! decoded)
        {
            images = EditorResourceImages::decodeMicImages();
            decoded = true;
        }
        return images[(size_t) index];
    }

private:
    std::array<juce::Image, numMicImages> images;
    bool decoded = false;
};
