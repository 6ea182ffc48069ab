#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

// The Standalone program's settings (the device setup, the plug-in's state, the
// window's place), kept in the file format of the framework's PropertiesFile so
// that files written by earlier versions keep loading. Unlike PropertiesFile it
// never opens what is not a regular file (a FIFO would block the start for
// good), sets a damaged file aside instead of overwriting it, and replaces the
// file only through SafeFileWriter: complete or not at all, never a
// write-protected file. What goes wrong is told through `say`, once.
// Message thread only.
class StandaloneSettings final : public juce::PropertySet
{
public:
    using Say = std::function<void (const juce::String&)>;

    // Larger than any settings file the program writes by far: a bigger one
    // is not read at all.
    static constexpr std::int64_t maxFileBytes = 16 * 1024 * 1024;

    StandaloneSettings (juce::File settingsFile, Say say);

    // ~/.config/<name>.settings, where the framework's Standalone keeps them.
    static juce::File defaultFile (const juce::String& applicationName);

    enum class Loaded { nothing, settings, notAFile, damaged };

    // Reads the file. A damaged one is renamed aside (its new name is told),
    // and the settings start empty, as they do for what is not a file.
    Loaded load();

    // Writes the settings if they changed since they were loaded or last
    // written. A failure is told once, until a write succeeds again; a path
    // that is not a regular file is never written.
    bool saveIfChanged();

    // How many changes were made since construction: lets the caller see when
    // the changes stop.
    std::uint64_t changeCount() const noexcept { return changes; }
    bool hasUnsavedChanges() const noexcept { return changes != savedAt; }

    const juce::File& file() const noexcept { return path; }
    // Where load() put a damaged file; empty otherwise.
    const juce::File& setAsideFile() const noexcept { return setAside; }

private:
    void propertyChanged() override { ++changes; }
    bool parse (const juce::MemoryBlock& bytes);
    bool moveAside();
    juce::String whyNotWritten() const;

    juce::File path, setAside;
    Say say;
    bool mayWrite = true, failureSaid = false;
    std::uint64_t changes = 0, savedAt = 0, failedAt = ~std::uint64_t {};
};
