#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <sys/types.h>

// Replaces a file's content in one step, so that a failure never leaves a cut
// or half-written file behind. The bytes go to a temporary file beside the
// file, every write is checked (a short one included), the temporary file is
// flushed to the disk and its size checked, and only then is it renamed over
// the file. Any failure removes the temporary file and leaves the file byte for
// byte as it was.
//
// Every save stays inside a folder the user chose: by default the one that
// holds the named file, or one given (the preset folder, whose sub-folders
// count as inside). A symbolic link is followed to the file at the end of its
// chain, which is replaced, and the link stays a link, as long as that file
// lies inside the folder; a link that leads out of it, or to nothing (a
// dangling link, whose file the save would create), is refused, and so is a
// path that reaches outside through a linked folder or "..". Refused too, with
// nothing touched: a path that names something other than a regular file (a
// FIFO, a device, a folder), and an existing file its user may not write: one
// the system does not let the user write (access), or whose mode holds no
// write bit at all. The second test refuses a write-protected (0444) file to
// the superuser as well, whom access() always lets write. A replaced file
// keeps its mode (and its owner where the system allows); a new one gets 0644
// less the umask.
class SafeFileWriter
{
public:
    // write(2) by default; tests hand in one that refuses bytes.
    using WriteCall = std::function<ssize_t (int descriptor, const void* data, std::size_t numBytes)>;

    // Inside the folder that holds the file.
    static bool replaceWithData (const juce::File& file, const void* data, std::size_t numBytes);
    static bool replaceWithData (const juce::File& file, const void* data, std::size_t numBytes, const juce::File& within);
    static bool replaceWithData (const juce::File& file, const void* data, std::size_t numBytes, const juce::File& within,
                                 const WriteCall& write);
};
