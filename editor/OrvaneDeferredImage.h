#pragma once

#include "resources/EditorResourceImages.h"

// A dialog's artwork, decoded the first time it is drawn: the dialogs are made
// with the window, hidden, and most are never shown. Its size comes from the
// PNG's header without decoding; bytes that are not a complete PNG give 0 x 0,
// as the null image they would decode to. Message thread only.
class OrvaneDeferredImage
{
public:
    OrvaneDeferredImage() = default;
    explicit OrvaneDeferredImage (EditorResourceImages::Entry entry) noexcept;

    int getWidth() const noexcept { return size.x; }
    int getHeight() const noexcept { return size.y; }

    // The decoded image, a null image where the bytes don't decode.
    const juce::Image& get();

private:
    EditorResourceImages::Entry entry;
    juce::Point<int> size;
    juce::Image image;
    bool decoded = false;
};
