#pragma once

#include "editor/OrvaneOptionMenuTree.h"

// The impulse-response selector: the WAV files of the current response's
// folder, without sub-folders. The name shows in white while the file is
// there, in grey when it is missing, and a placeholder when none is set.
class OrvaneIrMenu : public OrvaneOptionMenuTree
{
public:
    static constexpr juce::uint32 missingTextColourArgb = 0xff555555;
    static constexpr const char* placeholderText = "(Load Impulse Response...)";

    explicit OrvaneIrMenu (const juce::String& name);

    // Roots the menu at the file's folder and shows the file; "" shows the placeholder.
    void setCurrentIrFile (const juce::String& path);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneIrMenu)
};
