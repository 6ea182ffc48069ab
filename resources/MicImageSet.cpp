#include "resources/MicImageSet.h"

#include <malloc.h>

#include <algorithm>

namespace
{
bool isMicImageIndex (int index) noexcept
{
    return index >= 0 && index < numMicImages;
}
}

MicImageSet::ReturnFreedMemory::~ReturnFreedMemory()
{
    malloc_trim (0);
}

juce::Image MicImageSet::get (int index)
{
    return get (std::span<const int> (&index, 1)).front();
}

std::vector<juce::Image> MicImageSet::get (std::span<const int> indices)
{
    // Before decoding, so that a pad moving to another microphone holds one
    // strip's pixels, not two, once the old strip is dropped.
    dropUnshown (indices);

    std::vector<int> missing;
    std::vector<EditorResourceImages::Entry> entries;
    for (const auto index : indices)
        if (isMicImageIndex (index) && ! images[(size_t) index].isValid()
            && std::find (missing.begin(), missing.end(), index) == missing.end())
        {
            missing.push_back (index);
            entries.push_back (EditorResourceImages::micImage (index));
        }

    const auto decoded = EditorResourceImages::decodeSideBySide (entries);
    for (size_t i = 0; i < missing.size(); ++i)
        images[(size_t) missing[i]] = decoded[i];

    std::vector<juce::Image> result;
    for (const auto index : indices)
        result.push_back (isMicImageIndex (index) ? images[(size_t) index] : juce::Image());
    return result;
}

int MicImageSet::numDecoded() const noexcept
{
    return (int) std::count_if (images.begin(), images.end(), [] (const juce::Image& image) { return image.isValid(); });
}

void MicImageSet::dropUnshown (std::span<const int> asked) noexcept
{
    for (int index = 0; index < numMicImages; ++index)
    {
        auto& image = images[(size_t) index];
        if (image.isValid() && image.getReferenceCount() <= 1 && std::find (asked.begin(), asked.end(), index) == asked.end())
            image = {};
    }
}
