#pragma once

#include "tools/imagegen/ArtKit.h"

#include <array>

// Renders every catalogue image once and keeps them for writing and for the contact sheet.
class ArtworkSet
{
public:
    ArtworkSet();

    const juce::Image& operator[] (EditorImageId id) const { return images[(size_t) id]; }

    // Checks each image against the catalogue; reports and returns false on a mismatch.
    bool matchesCatalogue() const;

private:
    std::array<juce::Image, numEditorImages> images;
};
