#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <memory>

// Opens regular files only (symbolic links to them included). A path naming a
// FIFO, a device, a socket or a folder is refused from its status alone, before
// any call that could block in open() or read without end; the descriptor is
// opened non-blocking and checked again, in case the path changed in between.
// Message thread only.
class RegularFile
{
public:
    static constexpr std::int64_t anySizeBytes = std::numeric_limits<std::int64_t>::max();

    // A stream over the file, or null when the path names nothing, something
    // other than a regular file, or a file of more than maxBytes.
    static std::unique_ptr<juce::InputStream> openForReading (const juce::File& file,
                                                             std::int64_t maxBytes = anySizeBytes);

    // The whole file; false, with `bytes` empty, for what openForReading refuses
    // or a read that fails.
    static bool readAll (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes);

    // False when the path names something that exists and is not a regular file
    // (or a link to one): replacing it by a written file would destroy it.
    static bool mayBeReplaced (const juce::File& file);
};
