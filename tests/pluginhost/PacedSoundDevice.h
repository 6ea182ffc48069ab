#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

// ALSA's default device for the programs a check starts with `home`: a file
// device over a null device whose samples go into a FIFO, which a thread of
// the check reads no faster than a sound card plays. The program's sound
// thread then waits in its writes as it would on a card, instead of spinning
// through a null device, which takes whatever is written at once and keeps
// a core busy. Only what was played is thrown away; the FIFO is held open for
// reading until the device is destroyed, so that every program opening the
// device finds a reader.
class PacedSoundDevice
{
public:
    explicit PacedSoundDevice (const juce::File& home);
    ~PacedSoundDevice();

    PacedSoundDevice (const PacedSoundDevice&) = delete;
    PacedSoundDevice& operator= (const PacedSoundDevice&) = delete;

    // Two channels of 32-bit samples at 48 kHz: a device set to more plays
    // more slowly than real time, which costs less still.
    static constexpr double bytesPerSecond = 48000.0 * 2 * 4;

private:
    void drain();

    juce::File fifo;
    int readEnd = -1;
    std::atomic<bool> ending { false };
    std::thread reader;
};
