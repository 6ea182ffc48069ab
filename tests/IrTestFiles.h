#pragma once

#include "tests/WavTestFiles.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// Response files for the tests of the IR browser and the editor's IR menu.
namespace irtest
{
// A mono 16-bit response the WAV check accepts.
inline void writeValidWav (const juce::File& file)
{
    const auto bytes = WavTestFiles::wav ({}, WavTestFiles::pcm16 ({ 16384, 8192, -4096, 0 }));
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// A file below `base` whose full path has exactly `length` characters.
inline juce::File fileWithPathLength (const juce::File& base, int length)
{
    auto folder = base;
    while (length - folder.getFullPathName().length() > 120)
        folder = folder.getChildFile (juce::String::repeatedString ("d", 100));
    const auto nameLength = length - folder.getFullPathName().length() - 1;
    return folder.getChildFile (juce::String::repeatedString ("i", nameLength - 4) + ".wav");
}
}
