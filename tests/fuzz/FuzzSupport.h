#pragma once

#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

// The framework, set up once and never torn down: its own shutdown would run
// after the static destructors it relies on.
inline void initialiseJuceOnce()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInit;
}

// Whatever the input, the programs hold finite values and channel A or B.
inline void checkProcessorInvariants (CorvantaSaffrelAudioProcessor& processor)
{
    for (int p = 0; p < CorvantaSaffrelAudioProcessor::numPrograms; ++p)
    {
        auto& program = processor.getProgram (p);
        const int active = program.activeChannel.load();
        if (active != 0 && active != 1)
            std::abort();
        for (const auto& channel : program.channel)
            for (const auto& value : channel.value)
                if (! std::isfinite (value.load()))
                    std::abort();
    }
    for (int i = 0; i < numParameters; ++i)
        if (! std::isfinite (processor.getLiveValue (i)))
            std::abort();
    if (processor.getCurrentProgram() < 0 || processor.getCurrentProgram() >= CorvantaSaffrelAudioProcessor::numPrograms)
        std::abort();
}
