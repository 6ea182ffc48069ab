#include "resources/MicImageSet.h"

#include <malloc.h>

#include <algorithm>

MicImageSet::ReturnFreedMemory::~ReturnFreedMemory()
{
    malloc_trim (0);
}

MicImageSet::Strip MicImageSet::get (int index, int frame)
{
    // Before decoding, so that a pad moving to another microphone holds one
    // strip's pixels, not two, once the old strip is dropped.
    dropUnshown (index);

    if (index < 0 || index >= numMicImages)
        return {};

    auto& strip = strips[(size_t) index];
    const int wanted = juce::jlimit (0, micFramesPerStrip - 1, frame) + 1;
    if (strip.frames < wanted)
    {
        // The first request decodes down to its frame; a later one further
        // down decodes the whole strip, so that a drag decodes it once more at most.
        const auto entry = EditorResourceImages::micImage (index);
        const int frameHeight = editorImageInfo ((EditorImageId) (firstMicImage + index)).frameHeight();
        const int frames = strip.image.isValid() ? micFramesPerStrip : wanted;
        const int rows = entry.decodeTopRows (strip.image, frames * frameHeight);
        if (rows >= frames * frameHeight)
        {
            strip.frames = frames;
        }
        else
        {
            // Not the kind of PNG decoded in part: the framework decodes it whole, or not at all.
            strip.image = entry.decode();
            strip.frames = strip.image.isValid() ? micFramesPerStrip : 0;
        }
    }
    return strip;
}

juce::Image MicImageSet::get (int index)
{
    return get (index, micFramesPerStrip - 1).image;
}

int MicImageSet::numDecoded() const noexcept
{
    return (int) std::count_if (strips.begin(), strips.end(), [] (const Strip& strip) { return strip.image.isValid(); });
}

void MicImageSet::dropUnshown (int asked) noexcept
{
    for (int index = 0; index < numMicImages; ++index)
    {
        auto& strip = strips[(size_t) index];
        if (index != asked && strip.image.isValid() && strip.image.getReferenceCount() <= 1)
            strip = {};
    }
}
