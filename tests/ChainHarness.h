#pragma once

#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <memory>
#include <vector>

// Drives a processor the way a host does: a bus layout, prepare, then blocks.
class ChainHarness
{
public:
    ChainHarness (int inputs, int outputs)
        : numInputs (inputs), numOutputs (outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        processor.setBusesLayout (layout);
    }

    void prepare (double rate, int block)
    {
        sampleRate = rate;
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    // Runs one block; channels not given by the caller start as silence.
    std::vector<std::vector<float>> process (const std::vector<float>& left, const std::vector<float>& right = {})
    {
        const int n = (int) left.size();
        juce::AudioBuffer<float> buffer (juce::jmax (numInputs, numOutputs), n);
        buffer.clear();
        buffer.copyFrom (0, 0, left.data(), n);
        if (! right.empty() && buffer.getNumChannels() > 1)
            buffer.copyFrom (1, 0, right.data(), n);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        std::vector<std::vector<float>> out ((size_t) numOutputs);
        for (int c = 0; c < numOutputs; ++c)
            out[(size_t) c].assign (buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        return out;
    }

    static std::vector<float> constant (int n, float value) { return std::vector<float> ((size_t) n, value); }

    // The processor holds its delay lines by value: far too large for a stack.
    std::unique_ptr<CorvantaSaffrelAudioProcessor> processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    CorvantaSaffrelAudioProcessor& processor = *processorOwner;
    const int numInputs, numOutputs;
    double sampleRate = 44100.0;
};
