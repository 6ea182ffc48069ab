#include "resources/MicImageSet.h"

#include <algorithm>

juce::Image MicImageSet::get (int index)
{
    // Before decoding, so that a pad moving to another microphone holds one
    // strip's pixels, not two, once the old strip is dropped.
    dropUnshown();

    if (index < 0 || index >= numMicImages)
        return {};

    auto& image = images[(size_t) index];
    if (! image.isValid())
        image = EditorResourceImages::micImage (index).decode();
    return image;
}

int MicImageSet::numDecoded() const noexcept
{
    return (int) std::count_if (images.begin(), images.end(), [] (const juce::Image& image) { return image.isValid(); });
}

void MicImageSet::dropUnshown() noexcept
{
    for (auto& image : images)
        if (image.isValid() && image.getReferenceCount() <= 1)
            image = {};
}
