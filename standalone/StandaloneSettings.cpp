#include "standalone/StandaloneSettings.h"

#include "dsp/common/RegularFile.h"
#include "dsp/common/SafeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
// The framework's PropertiesFile vocabulary.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

constexpr int maxSetAsideNames = 100;

juce::String kindOf (mode_t mode)
{
    if (S_ISFIFO (mode)) return "a FIFO";
    if (S_ISDIR (mode)) return "a folder";
    if (S_ISSOCK (mode)) return "a socket";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
    return "not a regular file";
}

// Renames without replacing what may have appeared at the new name.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* target = to.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the flag: a hard link does not replace either.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::link (source, target) == 0 && ::unlink (source) == 0;
}
} // namespace

StandaloneSettings::StandaloneSettings (juce::File settingsFile, Say sayToUser)
    : path (std::move (settingsFile)), say (std::move (sayToUser))
{
}

juce::File StandaloneSettings::defaultFile (const juce::String& applicationName)
{
    return juce::File ("~/.config").getChildFile (applicationName + ".settings");
}

StandaloneSettings::Loaded StandaloneSettings::load()
{
    struct stat status {};
    if (::stat (path.getFullPathName().toRawUTF8(), &status) != 0)
        return Loaded::nothing;

    if (! S_ISREG (status.st_mode))
    {
        mayWrite = false;
        say ("the settings file " + path.getFullPathName() + " is " + kindOf (status.st_mode)
             + ", so it is neither read nor replaced: starting with the default settings, which will not be saved");
        return Loaded::notAFile;
    }

    juce::MemoryBlock bytes;
    if (RegularFile::readAll (path, maxFileBytes, bytes) && parse (bytes))
    {
        savedAt = changes;
        return Loaded::settings;
    }

    clear();
    if (moveAside())
    {
        say ("the settings file " + path.getFullPathName() + " cannot be read as settings: it is kept as "
             + setAside.getFullPathName() + ", and the program starts with the default settings");
    }
    else
    {
        mayWrite = false;
        say ("the settings file " + path.getFullPathName() + " cannot be read as settings, nor renamed aside:"
             " it is left as it is, and the program starts with the default settings, which will not be saved");
    }
    // The defaults are written at the next save, to a file of its own.
    savedAt = changes - 1;
    return Loaded::damaged;
}

bool StandaloneSettings::parse (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    if (bytes.isEmpty() || ! juce::CharPointer_UTF8::isValidString (text, (int) bytes.getSize()))
        return false;

    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) bytes.getSize()));
    const auto root = document.getDocumentElementIfTagMatches (fileTag);
    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return false;

    auto& values = getAllProperties();
    for (auto* value : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // A value held as an element (the device setup) is kept as its text.
        if (auto* element = value->getFirstChildElement())
            values.set (name, element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, value->getStringAttribute (valueAttribute));
    }
    return true;
}

bool StandaloneSettings::moveAside()
{
    for (int attempt = 1; attempt <= maxSetAsideNames; ++attempt)
    {
        const auto suffix = attempt == 1 ? juce::String (".damaged") : ".damaged-" + juce::String (attempt);
        const auto candidate = path.getSiblingFile (path.getFileName() + suffix);
        if (renameWithoutReplacing (path, candidate))
        {
            setAside = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool StandaloneSettings::saveIfChanged()
{
    if (! hasUnsavedChanges() || ! mayWrite)
        return true;
    // A failed write is tried again only after a further change.
    if (failedAt == changes)
        return false;

    juce::XmlElement document (fileTag);
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        // As PropertiesFile writes them: a value that is XML goes in as an element.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    const auto text = document.toString();
    const auto folder = path.getParentDirectory();
    // A link the user made (into a folder of dotfiles, say) is written through.
    const bool written = (folder.isDirectory() || folder.createDirectory())
                      && SafeFileWriter::replaceWithData (path, text.toRawUTF8(), text.getNumBytesAsUTF8(), juce::File ("/"));

    if (written)
    {
        savedAt = changes;
        failureSaid = false;
        failedAt = ~std::uint64_t {};
        return true;
    }

    failedAt = changes;
    if (! failureSaid)
        say ("the settings could not be saved to " + path.getFullPathName() + " (" + whyNotWritten()
             + "); what is there is left as it was");
    failureSaid = true;
    return false;
}

juce::String StandaloneSettings::whyNotWritten() const
{
    const auto folder = path.getParentDirectory();
    struct stat status {};
    if (::stat (path.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the file is write-protected";
    if (::lstat (path.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode)
        && ::stat (path.getFullPathName().toRawUTF8(), &status) != 0)
        return "it is a link to nothing";

    struct statvfs volume {};
    if (::statvfs (folder.getFullPathName().toRawUTF8(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        return "its folder lies on a read-only file system";
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "its folder cannot be written";
    return "the write failed; the disk may be full";
}
