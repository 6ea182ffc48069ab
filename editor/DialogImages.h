#pragma once

#include <juce_graphics/juce_graphics.h>

// Artwork of the dialogs and browsers by a small index. Each call decodes the
// embedded PNG afresh; nothing is cached here.

namespace DialogImageIndex
{
inline constexpr int ok = 1;
inline constexpr int cancel = 3;
inline constexpr int save = 5;
inline constexpr int load = 6;
inline constexpr int newFolder = 8;

inline constexpr int warningHeader = 1;
inline constexpr int sadHeader = 4;
}

// A two-cell button image (108 x 60): 3 CANCEL, 5 SAVE, 6 LOAD, 8 NEW FOLDER, any other OK.
juce::Image getButtonImage (int index);
// The message box's buttons, from the same table.
juce::Image getAlertButtonImage (int index);
// The message box's 50 x 50 header icon: 4 the sad face, any other the warning triangle.
juce::Image getAlertHeaderImage (int index);
