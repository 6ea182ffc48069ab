#pragma once

// What a preset or state loader did with its input. The numbers are part of
// the interface with the editor, which acts on newerPresetVersion; 3 is unused.
enum class PresetLoadResult : int
{
    notPatch = 0,            // no document, another root, or no "Properties"; nothing applied
    presetLoaded = 1,
    foreignProduct = 2,      // made by another product; nothing applied
    newerPresetVersion = 4,  // applied, but written by a newer format version
    stateLoaded = 5,
    legacyPresetLoaded = 6,
    notLegacyPreset = 7
};
