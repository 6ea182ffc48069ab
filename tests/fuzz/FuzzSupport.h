#pragma once

#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ProgramBank.h"

#include <juce_events/juce_events.h>

#include <array>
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

// The programs as a new processor holds them.
inline const ProgramBank& newPrograms()
{
    static const auto* programs = new ProgramBank();
    return *programs;
}

// The programs' names and paths as a new processor holds them, which frees what
// an input's loads allocated for them.
inline void restoreNewNames (CorvantaSaffrelAudioProcessor& processor)
{
    for (int p = 0; p < CorvantaSaffrelAudioProcessor::numPrograms; ++p)
    {
        auto& program = processor.getProgram (p);
        const auto& original = newPrograms().getProgram (p);
        program.presetName = original.presetName;
        for (int c = 0; c < ProgramSlot::numChannels; ++c)
            program.channel[(size_t) c].irPath = original.channel[(size_t) c].irPath;
    }
}

// Puts back everything of a processor that the state and preset loaders read or
// write, as a new processor holds it: the programs, the current program, the live
// values and what the signal chain was handed, the cabinet panel's visibility and
// the editor's flags. Building a processor costs far more than loading an input
// (its convolution buffers alone run to tens of megabytes), so the targets keep
// one for the whole run and restore it before each input instead.
inline void restoreNewProcessor (CorvantaSaffrelAudioProcessor& processor)
{
    for (int p = 0; p < CorvantaSaffrelAudioProcessor::numPrograms; ++p)
    {
        auto& program = processor.getProgram (p);
        const auto& original = newPrograms().getProgram (p);
        program.activeChannel.store (original.activeChannel.load());
        for (int c = 0; c < ProgramSlot::numChannels; ++c)
            program.channel[(size_t) c].copyFrom (original.channel[(size_t) c]);
    }
    restoreNewNames (processor);

    // Sets every parameter from program 0, which also hands the chain the values
    // it held when new.
    processor.setCurrentProgram (newPrograms().getCurrentProgram());
    processor.cabSectionVisible.store (true);
    processor.getChangeFlags().clear();
}

// What a restored processor must share with a new one, as far as it can be seen
// from outside: the saved state, the live and applied values and the panel switch.
inline juce::MemoryBlock observableState (CorvantaSaffrelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    for (int i = 0; i < numParameters; ++i)
    {
        const float values[] { processor.getLiveValue (i), processor.getPreviousValue (i) };
        state.append (values, sizeof (values));
    }
    const int switches[] { processor.getCurrentProgram(), processor.cabSectionVisible.load() ? 1 : 0 };
    state.append (switches, sizeof (switches));
    return state;
}

// The processors that inputs are offered to, each built when first asked for
// (and never destroyed, like the framework). Checks once that restoring a
// processor left in another state gives what it held when new.
inline CorvantaSaffrelAudioProcessor& sharedProcessor (int which)
{
    static std::array<CorvantaSaffrelAudioProcessor*, 2> processors {};
    auto*& processor = processors[(size_t) (which == 1 ? 1 : 0)];
    if (processor != nullptr)
        return *processor;

    processor = new CorvantaSaffrelAudioProcessor();
    const auto whenNew = observableState (*processor);
    processor->setCurrentProgram (CorvantaSaffrelAudioProcessor::numPrograms - 1);
    processor->getCurrentProgramSlot().activeChannel.store (1);
    for (int i = 0; i < numParameters; ++i)
        processor->setParameter (i, 1.0f - parameterInfos[(size_t) i].defaultValue);
    processor->setIrPath ("/elsewhere/response.wav");
    processor->setPresetName ("Elsewhere.csp");
    processor->cabSectionVisible.store (false);
    restoreNewProcessor (*processor);
    if (observableState (*processor) != whenNew)
        std::abort();
    return *processor;
}

// A shared processor for one input: restored when the input takes it, so that
// no input depends on those before it. Its names and paths are restored again
// when the input is done, which frees what the input allocated for them:
// libFuzzer runs an input again to look for leaks whenever it made more
// allocations than it freed.
class RestoredProcessor
{
public:
    explicit RestoredProcessor (int which = 0) : processor (sharedProcessor (which)) { restoreNewProcessor (processor); }
    ~RestoredProcessor() { restoreNewNames (processor); }
    RestoredProcessor (const RestoredProcessor&) = delete;
    RestoredProcessor& operator= (const RestoredProcessor&) = delete;

    CorvantaSaffrelAudioProcessor& get() noexcept { return processor; }

private:
    CorvantaSaffrelAudioProcessor& processor;
};
