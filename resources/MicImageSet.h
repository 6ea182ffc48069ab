#pragma once

#include "resources/EditorResourceImages.h"

#include <array>

// The decoded microphone filmstrips, shared by the open editors of the process
// through a SharedResourcePointer, so that the set, and every strip in it, goes
// with the last window. A strip (some 9 MB of pixels, 150 MB for all sixteen)
// is decoded when a pad first shows it, from the top down to the frame shown,
// as the frames lie one under the other; a frame further down decodes the rest.
// It is kept while anything outside the set holds it.
class MicImageSet
{
public:
    struct Strip
    {
        juce::Image image;
        int frames = 0; // decoded from the top; the rows below them are undefined
    };

    // Message thread only, like the editors that call it. Null outside 0..15.
    Strip get (int index, int frame);
    // The whole strip.
    juce::Image get (int index);

    // The strips decoded and kept, for the tests of what the window holds.
    int numDecoded() const noexcept;

private:
    // Made first and so destroyed last, after the strips: their pixels, and the
    // rest of the closed windows' artwork, go back to the system, where the
    // allocator would otherwise keep the freed blocks for itself.
    struct ReturnFreedMemory
    {
        ~ReturnFreedMemory();
    } returnFreedMemory;

    // Lets go of the strips that no pad holds any more, but the one asked for.
    void dropUnshown (int asked) noexcept;

    std::array<Strip, numMicImages> strips;
};
