#pragma once

#include "tools/imagegen/ArtKit.h"

// The file browsers' and message boxes' panels, their buttons and icons, and the about box.
class DialogArtwork
{
public:
    static juce::Image browserBackground (const EditorImageSpec& spec);
    static juce::Image title (const EditorImageSpec& spec, const juce::String& caption);
    static juce::Image button (const EditorImageSpec& spec, const juce::String& caption);
    static juce::Image alertBackground (const EditorImageSpec& spec);
    static juce::Image warningIcon (const EditorImageSpec& spec);
    static juce::Image sadIcon (const EditorImageSpec& spec);
    // `amp` is the finished editor background, shown small in the about box.
    static juce::Image aboutBackground (const EditorImageSpec& spec, const juce::Image& amp);
    static juce::Image aboutCloseButton (const EditorImageSpec& spec);
};
