#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

// The Standalone program's settings (the device setup, the plug-in's state, the
// window's place), kept in the file format of the framework's PropertiesFile so
// that files written by earlier versions keep loading. Unlike PropertiesFile it
// never opens what is not a regular file (a FIFO would block the start for
// good), reads only what the framework's parser can take safely (no nesting
// deep enough to exhaust its stack), sets a damaged file aside instead of
// overwriting it, never writes over a file it could not open, and replaces the
// file only through SafeFileWriter: complete or not at all, never a
// write-protected file. What goes wrong is told through `say`, once, with the
// cause the system gives.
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

    enum class Loaded { nothing, settings, notAFile, unreadable, damaged };

    // Reads the file (a UTF-8 or UTF-16 byte-order mark is taken, as the
    // framework's reader takes it). A damaged one is renamed aside (its new
    // name is told), and the settings start empty, as they do for what is not
    // a file and for a file that cannot be opened (no permission, say), which
    // is left where it is and never written over.
    Loaded load();

    // For a value that was read but cannot be used (`what` says why): the
    // file is set aside as load() sets aside a damaged one, unless that is
    // done already, and the value is dropped; the other values stay and are
    // saved under the usual name. `instead` says what the program uses.
    void setAside (const juce::String& key, const juce::String& what, const juce::String& instead);

    // The bytes of a value in the framework's MemoryBlock::toBase64Encoding
    // form ("<size>.<characters>"), checked before anything is allocated: the
    // size must be a plain decimal number no larger than a file that may be
    // read, followed by exactly the characters that many bytes take. Returns
    // what is wrong with it, or an empty text with `bytes` filled.
    static juce::String decodeBinary (const juce::String& text, juce::MemoryBlock& bytes);

    // Writes the settings if they changed since they were loaded or last
    // written. A failure is told once, until a write succeeds again, and a
    // failed write is tried again only after a further change; a path that
    // is not a regular file is never written.
    bool saveIfChanged();

    // The last save, at the program's end: tried whatever happened to the
    // earlier ones; a failure is told unless it is the one told last. A
    // success after a told failure is told too, at the end as in between.
    bool saveAtEnd();

    // How many changes were made since construction: lets the caller see when
    // the changes stop.
    std::uint64_t changeCount() const noexcept { return changes; }
    bool hasUnsavedChanges() const noexcept { return changes != savedAt; }

    const juce::File& file() const noexcept { return path; }
    // Where load() or setAside() put the file; empty otherwise.
    const juce::File& setAsideFile() const noexcept { return keptAs; }

private:
    void propertyChanged() override { ++changes; }
    // Empty when the bytes were taken; otherwise what is wrong with them.
    juce::String parse (const juce::MemoryBlock& bytes);
    bool moveAside();
    // `sayAnyFailure` tells a failure even after one was told, if it differs.
    bool write (bool sayAnyFailure);
    juce::String whyNotWritten (const juce::String& text) const;

    juce::File path, keptAs;
    Say say;
    bool mayWrite = true;
    // The last failure told, until a write succeeds.
    juce::String failureSaid;
    std::uint64_t changes = 0, savedAt = 0, failedAt = ~std::uint64_t {};
};
