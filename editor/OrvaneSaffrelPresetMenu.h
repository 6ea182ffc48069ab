#pragma once

#include "editor/OrvaneOptionMenuTree.h"
#include "processor/PresetLoadResult.h"

#include <functional>
#include <memory>

class CorvantaSaffrelAudioProcessor;

// The preset selector over the processor's preset folder ("*.csp" files).
// A "*" behind the name marks settings that no longer match the preset file;
// the file operations go through the processor, which may be null (then they
// do nothing).
class OrvaneSaffrelPresetMenu : public OrvaneOptionMenuTree
{
public:
    explicit OrvaneSaffrelPresetMenu (const juce::String& name);

    // A name outside the tree shows with "*" and counts as modified.
    void setCurrentFile (const juce::String& relativePath) override;
    // A pick also clears the mark.
    void handlePick (int id) override;

    // Adds the "*" once.
    virtual void markModified();
    // Marks the name when the live settings differ from the current preset file.
    virtual void checkModified (CorvantaSaffrelAudioProcessor* processor);
    // Loads an existing preset file: a name relative to the root, or a path that
    // contains the root. notPatch when nothing was loaded, as for a name that
    // leads out of the root folder: such a file is never opened, here or by
    // checkModified.
    virtual PresetLoadResult loadFile (CorvantaSaffrelAudioProcessor* processor, const juce::String& nameOrPath);
    // Writes the current settings as a preset file, creating missing folders,
    // and makes it current. A file that cannot be written (a folder, a full
    // disk, a write-protected file, a link or a folder link that leads out of
    // the root folder, a dangling link, a name that is not valid UTF-8) is left
    // as it was, the label and its mark too; onSaveFailed is called and false
    // returned.
    virtual bool saveFile (CorvantaSaffrelAudioProcessor* processor, const juce::String& nameOrPath);
    // The flag only; the text stays.
    virtual void setModified (bool isModified) { modified = isModified; }

    bool isModified() const noexcept { return modified; }

    // An existing file below the root folder once every link and ".." in its
    // path is resolved: the only files the menu opens.
    bool isPresetFile (const juce::File& file) const;

    // Tells the user that a save failed; called by saveFile.
    std::function<void()> onSaveFailed;

private:
    // The root joined with a name that does not contain the root, else the name.
    juce::String presetPath (const juce::String& nameOrPath) const;

    bool modified = false;
    // The file last parsed by checkModified, until the processor takes it.
    std::unique_ptr<juce::XmlElement> parsedDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSaffrelPresetMenu)
};
