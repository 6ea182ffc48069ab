#pragma once

#include "tools/imagegen/ArtKit.h"

// The file browsers' and message boxes' panels, their buttons and icons, and the about box.
class DialogArtwork
{
public:
    static juce::Image browserBackground (const EditorImageInfo& info);
    static juce::Image title (const EditorImageInfo& info, const juce::String& caption);
    static juce::Image button (const EditorImageInfo& info, const juce::String& caption);
    static juce::Image alertBackground (const EditorImageInfo& info);
    static juce::Image warningIcon (const EditorImageInfo& info);
    static juce::Image sadIcon (const EditorImageInfo& info);
    // `amp` is the finished editor background, shown small in the about box.
    static juce::Image aboutBackground (const EditorImageInfo& info, const juce::Image& amp);
    static juce::Image aboutCloseButton (const EditorImageInfo& info);
};
