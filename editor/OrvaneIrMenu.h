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

    // Shows the name of the response that plays ("" the placeholder) and
    // leaves the folder and the stepping position as they are, so that after
    // a refused file the next step goes on past it. Holds also when called by
    // a listener while a pick from the pop-up is under way.
    void nameResponse (const juce::String& path);

    void handlePick (int id) override;

private:
    void showName (const juce::String& path, bool found);

    // What nameResponse last named; handlePick names it again when a listener
    // named it during the pick, whose own text would hide it.
    bool namedDuringPick = false;
    juce::String namedPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneIrMenu)
};
