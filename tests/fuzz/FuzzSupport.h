#pragma once

#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ProgramBank.h"

#include <juce_events/juce_events.h>

#include <fftw3.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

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

// What a restored processor must share with a new one, as far as the loaders
// reach: the programs, the live and applied values, the current program and the
// panel switch.
inline std::string observableState (CorvantaSaffrelAudioProcessor& processor)
{
    std::string state;
    const auto add = [&state] (const auto& value) { state.append (reinterpret_cast<const char*> (&value), sizeof (value)); };
    for (int p = 0; p < CorvantaSaffrelAudioProcessor::numPrograms; ++p)
    {
        const auto& program = processor.getProgram (p);
        add (program.activeChannel.load());
        for (int c = 0; c < ProgramSlot::numChannels; ++c)
        {
            const auto& channel = program.channel[(size_t) c];
            for (const auto& text : { program.presetName[(size_t) c], channel.irPath })
                state.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
            for (const auto& value : channel.value)
                add (value.load());
        }
    }
    for (int i = 0; i < numParameters; ++i)
    {
        add (processor.getLiveValue (i));
        add (processor.getPreviousValue (i));
    }
    add (processor.getCurrentProgram());
    add (processor.cabSectionVisible.load());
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

    // The processors never run audio, so their transforms need no timed planning.
    fftw_set_timelimit (0.0);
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
// no input depends on those before it. When the input is done, its names and
// paths are restored again, and the framework's pool of names is cleared of
// those that nothing holds any more: this frees what the input allocated for
// them (libFuzzer runs an input again to look for leaks whenever it made more
// allocations than it freed), and keeps the pool from growing with every name
// an input's documents bring, which slows each later document by a quarter
// until the pool's own clean-up, every 30 seconds.
class RestoredProcessor
{
public:
    explicit RestoredProcessor (int which = 0) : processor (sharedProcessor (which)) { restoreNewProcessor (processor); }
    ~RestoredProcessor()
    {
        restoreNewNames (processor);
        juce::StringPool::getGlobalPool().garbageCollect();
    }
    RestoredProcessor (const RestoredProcessor&) = delete;
    RestoredProcessor& operator= (const RestoredProcessor&) = delete;

    CorvantaSaffrelAudioProcessor& get() noexcept { return processor; }

private:
    CorvantaSaffrelAudioProcessor& processor;
};
