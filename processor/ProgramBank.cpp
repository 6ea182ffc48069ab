/*
 * Sets every program slot to the defaults and answers program-name and channel-copy requests on
 * the requested or current slot.
 */
#include "processor/ProgramBank.h"

namespace
{
const juce::String defaultPresetName { "Clean Reverb.csp" };
}

ProgramBank::ProgramBank()
{
    for (auto& program : programs)
    {
        program.activeChannel.store (0);
        for (int c = 0; c < ProgramSlot::numChannels; ++c)
        {
            program.presetName[(size_t) c] = defaultPresetName;
            auto& channel = program.channel[(size_t) c];
            for (int i = 0; i < numParameters; ++i)
                channel.value[(size_t) i].store (parameterInfos[(size_t) i].defaultValue);
            channel.irPath = {};
        }
    }
}

juce::String ProgramBank::getProgramName (int index) const
{
    // Out-of-range indices give an empty name here, whereas getProgram would clamp them.
    if (index < 0 || index >= numPrograms)
        return {};
    const auto& program = programs[(size_t) index];
    // The stored name is treated as a file name, so "Clean Reverb.csp" gives "Clean Reverb".
    return juce::File::createFileWithoutCheckingPath (program.presetName[activeIndex (program)])
        .getFileNameWithoutExtension();
}

void ProgramBank::copyChannel (int from, int to)
{
    // Channels other than 0 or 1, and a copy onto itself, change nothing.
    if ((from != 0 && from != 1) || (to != 0 && to != 1) || from == to)
        return;
    auto& program = current();
    program.channel[(size_t) to].copyFrom (program.channel[(size_t) from]);
}
