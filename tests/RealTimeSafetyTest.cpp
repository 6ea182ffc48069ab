#include "tests/AllocationCounter.h"
#include "tests/ChainHarness.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

// The audio thread must never allocate: run every path of the chain, including
// parameter changes that redesign stages and switch models, and count.
TEST (RealTimeSafety, ProcessBlockAllocatesNothing)
{
    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    const std::pair<int, float> changes[] {
        { ampGain, 0.9f }, { ampLow, 0.1f }, { ampMaster, 0.8f }, { ampType, 0.0f }, { ampChannel, 1.0f },
        { hiq, 1.0f }, { ampType, 0.5f }, { inputVol, 0.8f }, { outputVol, 0.9f }, { gateOn, 1.0f },
        { gateThr, 0.3f }, { fxDepth, 0.5f }, { fxSync, 1.0f }, { cabIrType, 1.0f }, { cabType1, 1.0f },
        { micDistance2, 0.7f }, { autoResample, 1.0f }, { cabOn1, 0.0f }, { cabOn1, 1.0f }, { limiterOn, 1.0f },
        { inChannel, 1.0f }, { ampOn, 0.0f }, { ampOn, 1.0f }, { hiq, 0.0f }, { bypass, 0.0f }, { bypass, 1.0f },
    };

    // Warm-up outside the count: the first blocks adopt staged responses.
    for (int b = 0; b < 4; ++b)
        processor.processBlock (buffer, midi);

    {
        // The counter itself sees allocations.
        AllocationCounter::ScopedCount count;
        auto probe = std::make_unique<int> (1);
        ASSERT_EQ (count.allocations(), 1u);
    }

    // A stereo user response: the housekeeping tick after each change loads it or
    // rebuilds the cabinet, and the counted blocks adopt what it staged.
    std::vector<float> taps (64, 0.0f);
    taps[3] = 1.0f;
    taps[10] = -0.25f;
    const WavTestFiles::TempWav ir (WavTestFiles::floatWav (taps, 2, 44100));
    processor.setIrPath (ir.getPath());

    std::size_t allocations = 0;
    for (const auto& [index, value] : changes)
    {
        processor.setParameter (index, value);
        processor.runHousekeeping();
        for (int b = 0; b < 8; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.01f * (float) (b * 256 + i + c)));
            AllocationCounter::ScopedCount count;
            processor.processBlock (buffer, midi);
            allocations += count.allocations();
        }
    }
    EXPECT_EQ (allocations, 0u);
}
