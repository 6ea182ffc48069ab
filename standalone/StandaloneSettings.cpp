#include "standalone/StandaloneSettings.h"

#include "files/RegularFile.h"
#include "files/SafeFileWriter.h"
#include "processor/PatchXmlParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The framework's PropertiesFile vocabulary.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The characters of MemoryBlock::toBase64Encoding, in their order.
constexpr const char* base64Characters = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

constexpr int maxSetAsideNames = 100;
// A settings file holds a handful of values. Each is looked up among those
// read before it, so a file of a million would take hours to read.
constexpr int maxValues = 1000;
constexpr int longestQuotedPrefix = 20;

juce::String kindOf (mode_t mode)
{
    if (S_ISREG (mode)) return "a file";
    if (S_ISFIFO (mode)) return "a FIFO";
    if (S_ISDIR (mode)) return "a folder";
    if (S_ISSOCK (mode)) return "a socket";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
    return "neither a file nor a folder";
}

// The system's answer in words a user reads.
juce::String causeOf (int error)
{
    switch (error)
    {
        case EACCES:
        case EPERM:  return "permission denied";
        case EROFS:  return "the file system is read-only";
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        default:     return juce::String (std::strerror (error)).toLowerCase();
    }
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

// The errno of writing `text` to a new file in `folder`, as a save does
// (created, written, flushed, closed), or 0; the file is removed.
int trialWrite (const juce::File& folder, const juce::String& text)
{
    const auto trial = folder.getChildFile (".saffrel-trial-" + juce::String::toHexString (juce::Random().nextInt()));
    const int fd = ::open (trial.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;

    const auto* data = text.toRawUTF8();
    auto left = text.getNumBytesAsUTF8();
    int error = 0;
    while (left > 0 && error == 0)
    {
        const auto written = ::write (fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing has found no room.
        if (written <= 0)
            error = written < 0 ? errno : ENOSPC;
        else
        {
            data += written;
            left -= (std::size_t) written;
        }
    }
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;
    ::unlink (trial.getFullPathName().toRawUTF8());
    return error;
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
    const auto named = "the settings file " + path.getFullPathName();
    struct stat status {};
    if (::stat (path.getFullPathName().toRawUTF8(), &status) != 0)
        return Loaded::nothing;

    if (! S_ISREG (status.st_mode))
    {
        mayWrite = false;
        say (named + " is " + kindOf (status.st_mode)
             + ", so it is neither read nor replaced: starting with the default settings, which will not be saved");
        return Loaded::notAFile;
    }

    // A file that cannot be opened (one the user may not read, say) holds
    // nothing known to be damaged: it stays, and nothing is written over it.
    if (const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd >= 0)
    {
        ::close (fd);
    }
    else
    {
        const auto cause = causeOf (errno);
        mayWrite = false;
        say (named + " cannot be opened (" + cause + "): it is left where it is, and the program starts with the default settings,"
                     " which are not saved over it");
        return Loaded::unreadable;
    }

    juce::MemoryBlock bytes;
    juce::String problem;
    if (status.st_size > maxFileBytes)
        problem = "it is larger than " + juce::String (maxFileBytes / (1024 * 1024)) + " MB";
    else if (! RegularFile::readAll (path, maxFileBytes, bytes))
        problem = "it cannot be read whole";
    else
        problem = parse (bytes);

    if (problem.isEmpty())
    {
        savedAt = changes;
        return Loaded::settings;
    }

    clear();
    if (moveAside())
    {
        say (named + " cannot be read as settings (" + problem + "): it is kept as " + keptAs.getFullPathName()
             + ", and the program starts with the default settings");
    }
    else
    {
        mayWrite = false;
        say (named + " cannot be read as settings (" + problem + "), nor renamed aside:"
                     " it is left as it is, and the program starts with the default settings, which will not be saved");
    }
    // The defaults are written at the next save, to a file of its own.
    savedAt = changes - 1;
    return Loaded::damaged;
}

juce::String StandaloneSettings::parse (const juce::MemoryBlock& bytes)
{
    // Byte-order marks are taken as the framework's reader takes them.
    const auto text = PatchXmlParser::decodeText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (text.isEmpty())
        return "it is no UTF-8 or UTF-16 text";

    // The framework's parser recurses once per level of nesting: only what the
    // guarded reader passes is parsed at all.
    const auto root = PatchXmlParser::parseText (text);
    if (root == nullptr)
        return "it is no XML that can be read safely: cut short, garbled, nested more than "
             + juce::String (PatchXmlParser::maxNestingDepth) + " levels deep, or a value of too many entities for its parser";
    if (! root->hasTagName (fileTag))
        return "its XML holds no settings";

    auto& values = getAllProperties();
    int count = 0;
    for (auto* value : root->getChildWithTagNameIterator (valueTag))
    {
        if (++count > maxValues)
        {
            values.clear();
            return "it holds more than " + juce::String (maxValues) + " values";
        }
        const auto name = value->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // A value held as an element (the device setup) is kept as its text.
        if (auto* element = value->getFirstChildElement())
            values.set (name, element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, value->getStringAttribute (valueAttribute));
    }
    return {};
}

void StandaloneSettings::setAside (const juce::String& key, const juce::String& what, const juce::String& instead)
{
    removeValue (key);
    const auto named = "the settings file " + path.getFullPathName();
    if (keptAs != juce::File())
    {
        say (named + " (kept as " + keptAs.getFullPathName() + ") also holds " + what + ": the program starts with " + instead);
    }
    else if (moveAside())
    {
        say (named + " holds " + what + ": it is kept as " + keptAs.getFullPathName() + ", and the program starts with " + instead);
    }
    else
    {
        mayWrite = false;
        say (named + " holds " + what + " and cannot be renamed aside: it is left as it is, and the program starts with "
             + instead + "; the settings will not be saved");
    }
}

juce::String StandaloneSettings::decodeBinary (const juce::String& text, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto dot = text.indexOfChar ('.');
    if (dot < 0)
        return "it has no length in front";

    const auto prefix = text.substring (0, dot);
    const auto quoted = "\"" + (prefix.length() > longestQuotedPrefix ? prefix.substring (0, longestQuotedPrefix) + "..." : prefix) + "\"";
    if (prefix.isEmpty() || ! prefix.containsOnly ("0123456789"))
        return "the length in front of it, " + quoted + ", is no number of bytes";

    // Six bits a character: no file that may be read holds more.
    constexpr std::int64_t largestBytes = maxFileBytes * 6 / 8;
    std::int64_t size = 0;
    for (const auto c : prefix)
        if ((size = size * 10 + (c - '0')) > largestBytes)
            return "the length in front of it, " + quoted + " bytes, is more than a settings file can hold";

    const auto expectedCharacters = (size * 8 + 5) / 6;
    const auto characters = (std::int64_t) text.length() - dot - 1;
    if (characters != expectedCharacters)
        return juce::String (characters) + " characters follow where its length of " + juce::String (size) + " bytes takes "
             + juce::String (expectedCharacters);
    if (! text.substring (dot + 1).containsOnly (base64Characters))
        return "it holds characters other than those of its encoding";

    // Checked: the framework's decoder allocates exactly `size` bytes now.
    if (! bytes.fromBase64Encoding (text) || (std::int64_t) bytes.getSize() != size)
    {
        bytes.reset();
        return "it cannot be decoded";
    }
    return {};
}

bool StandaloneSettings::moveAside()
{
    for (int attempt = 1; attempt <= maxSetAsideNames; ++attempt)
    {
        const auto suffix = attempt == 1 ? juce::String (".damaged") : ".damaged-" + juce::String (attempt);
        const auto candidate = path.getSiblingFile (path.getFileName() + suffix);
        if (renameWithoutReplacing (path, candidate))
        {
            keptAs = candidate;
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
    return write (false);
}

bool StandaloneSettings::saveAtEnd()
{
    if (! hasUnsavedChanges() || ! mayWrite)
        return true;
    return write (true);
}

bool StandaloneSettings::write (bool sayAnyFailure)
{
    juce::XmlElement document (fileTag);
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        // As PropertiesFile writes them: a value that is XML goes in as an
        // element (read through the guarded reader, as any value may be text
        // from the file).
        if (auto child = PatchXmlParser::parseText (values.getAllValues()[i]))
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
        if (failureSaid.isNotEmpty())
            say ("the settings are saved to " + path.getFullPathName() + " now");
        savedAt = changes;
        failureSaid.clear();
        failedAt = ~std::uint64_t {};
        return true;
    }

    failedAt = changes;
    if (failureSaid.isEmpty() || sayAnyFailure)
    {
        const auto failure = "the settings could not be saved to " + path.getFullPathName() + " (" + whyNotWritten (text)
                           + "); what is there is left as it was";
        // Said again only where it tells something new.
        if (failure != failureSaid)
            say (failure);
        failureSaid = failure;
    }
    return false;
}

// Each step a save takes, tried again for the system's answer.
juce::String StandaloneSettings::whyNotWritten (const juce::String& text) const
{
    const auto folder = path.getParentDirectory();
    struct stat status {};

    // The first of the folder and those above it that is there must be a folder.
    juce::Array<juce::File> missing;
    for (auto f = folder;; f = f.getParentDirectory())
    {
        if (::stat (f.getFullPathName().toRawUTF8(), &status) == 0)
        {
            if (! S_ISDIR (status.st_mode))
                return f.getFullPathName() + " is " + kindOf (status.st_mode) + ", not a folder";
            break;
        }
        if (errno != ENOENT)
            return f.getFullPathName() + " cannot be reached (" + causeOf (errno) + ")";
        missing.insert (0, f);
        if (f.isRoot())
            break;
    }
    for (const auto& f : missing)
        if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
            return "its folder " + f.getFullPathName() + " cannot be made (" + causeOf (errno) + ")";

    if (::lstat (path.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode)
        && ::stat (path.getFullPathName().toRawUTF8(), &status) != 0)
        return "it is a link to nothing";
    if (::stat (path.getFullPathName().toRawUTF8(), &status) == 0)
    {
        if (! S_ISREG (status.st_mode))
            return "it is " + kindOf (status.st_mode) + " now";
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return "the file is write-protected";
        if (::access (path.getFullPathName().toRawUTF8(), W_OK) != 0)
            return "the file may not be written: " + causeOf (errno);
    }

    if (const int error = trialWrite (folder, text); error != 0)
        return "a file cannot be written in its folder: " + causeOf (error);
    return "the write failed, though a trial write in its folder succeeds now";
}
