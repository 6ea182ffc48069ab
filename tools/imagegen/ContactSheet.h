#pragma once

#include "tools/imagegen/ArtworkSet.h"

// One picture showing the artwork at work: two mock-ups of the editor window
// with controls in different states, the dialogs assembled, and every image
// (filmstrips by a few frames) with its name.
class ContactSheet
{
public:
    static juce::Image render (const ArtworkSet& art);
};
