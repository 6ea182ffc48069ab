#include "editor/OrvaneDeferredImage.h"

OrvaneDeferredImage::OrvaneDeferredImage (EditorResourceImages::Entry entryToUse) noexcept
    : entry (entryToUse), size (entryToUse.dimensions())
{
}

const juce::Image& OrvaneDeferredImage::get()
{
    if (! decoded)
    {
        image = entry.decode();
        decoded = true;
    }
    return image;
}
