#pragma once

#include "resources/EditorResourceImages.h"

#include <array>
#include <span>
#include <vector>

// The decoded microphone filmstrips, shared by the open editors of the process
// through a SharedResourcePointer, so that the set, and every strip in it, goes
// with the last window. A strip is decoded the first time a pad shows it (some
// 9 MB of pixels each, 150 MB for all sixteen), and kept while anything outside
// the set holds it.
class MicImageSet
{
public:
    // Message thread only, like the editors that call it. A null image outside 0..15.
    juce::Image get (int index);
    // Several at once, the missing ones decoded side by side.
    std::vector<juce::Image> get (std::span<const int> indices);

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

    // Lets go of the strips that no pad holds any more, but those asked for.
    void dropUnshown (std::span<const int> asked) noexcept;

    std::array<juce::Image, numMicImages> images;
};
