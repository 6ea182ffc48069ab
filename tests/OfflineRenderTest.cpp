#include "tests/AllocationCounter.h"
#include "tests/ChainHarness.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <optional>

namespace
{
constexpr double rateHz = 48000.0;
constexpr int blockSamples = 512;
constexpr int changeBlock = 12;
constexpr int numBlocks = 20;

// A chord-like input, loud enough for every stage to pass something through.
float inputAt (int frame, int channel)
{
    const auto t = (float) frame;
    return 0.2f * std::sin (0.031f * t + (float) channel) + 0.1f * std::sin (0.173f * t);
}

struct Render
{
    std::vector<float> left, right;
};

// Renders numBlocks blocks with `setup` applied before the preparation and
// `change` (if any) just before block changeBlock, as a host applies automation.
Render render (bool offline,
               const std::function<void (CorvantaSaffrelAudioProcessor&)>& setup,
               const std::function<void (CorvantaSaffrelAudioProcessor&)>& change)
{
    ChainHarness h (2, 2);
    h.processor.setNonRealtime (offline);
    setup (h.processor);
    h.prepare (rateHz, blockSamples);

    Render out;
    for (int b = 0; b < numBlocks; ++b)
    {
        if (b == changeBlock && change)
            change (h.processor);
        std::vector<float> left (blockSamples), right (blockSamples);
        for (int i = 0; i < blockSamples; ++i)
        {
            left[(size_t) i] = inputAt (b * blockSamples + i, 0);
            right[(size_t) i] = inputAt (b * blockSamples + i, 1);
        }
        const auto block = h.process (left, right);
        out.left.insert (out.left.end(), block[0].begin(), block[0].end());
        out.right.insert (out.right.end(), block[1].begin(), block[1].end());
    }
    return out;
}

// The first frame at which the two renders differ on either channel.
std::optional<int> firstDifference (const Render& a, const Render& b)
{
    for (size_t i = 0; i < a.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return (int) i;
    return std::nullopt;
}

void setValues (CorvantaSaffrelAudioProcessor& p, std::initializer_list<std::pair<int, float>> values)
{
    for (const auto& [index, value] : values)
        p.setParameter (index, value);
}
}

// Rendering offline, the processor rebuilds the cabinet and loads a new user
// response before the block that follows the change: every setting that makes
// a new response is heard from the first frame of that block, and a second
// render repeats the first to the bit. Before, the change waited for the 50 ms
// wall-clock timer, which a render does not wait for.
TEST (OfflineRender, EveryResponseChangeIsHeardFromTheBlockItWasMadeFor)
{
    // A stereo response at the session's rate and a mono one at 44.1 kHz, which
    // only resampling takes.
    std::vector<float> stereoTaps (128, 0.0f);
    stereoTaps[0] = 1.0f;
    stereoTaps[7] = 0.5f;
    stereoTaps[40] = -0.3f;
    stereoTaps[41] = 0.8f;
    const WavTestFiles::TempWav stereoIr (WavTestFiles::floatWav (stereoTaps, 2, (std::uint32_t) rateHz));
    std::vector<float> monoTaps (100, 0.0f);
    monoTaps[2] = 1.0f;
    monoTaps[30] = -0.6f;
    const WavTestFiles::TempWav otherRateIr (WavTestFiles::floatWav (monoTaps, 1, 44100));

    using Action = std::function<void (CorvantaSaffrelAudioProcessor&)>;
    const auto set = [] (int index, float value) -> Action { return [=] (auto& p) { p.setParameter (index, value); }; };
    const auto withValues = [] (std::initializer_list<std::pair<int, float>> values) -> Action
    {
        const std::vector<std::pair<int, float>> copy (values);
        return [copy] (auto& p) { for (const auto& [i, v] : copy) p.setParameter (i, v); };
    };
    const Action none = [] (auto&) {};

    struct Case { const char* name; Action setup; Action change; };
    const Case cases[] {
        { "cabinet of slot 1", none, set (cabType1, 1.0f) },
        { "microphone of slot 1", none, set (micType1, 1.0f) },
        { "microphone angle of slot 2", none, set (micAngle2, 0.0f) },
        { "position of slot 1", none, set (mixAxis1, 0.9f) },
        { "distance of slot 2", none, set (micDistance2, 0.6f) },
        { "phase of slot 1", none, set (micPhase1, 1.0f) },
        { "mono mix ratio", none, set (micRatio, 0.1f) },
        { "stereo mix", none, set (cabIrType, 1.0f) },
        { "pan in the stereo mix", set (cabIrType, 1.0f), set (micPan1, 0.7f) },
        { "level in the stereo mix", set (cabIrType, 1.0f), set (micVol2, 0.9f) },
        { "slot 2 off", none, set (cabOn2, 0.0f) },
        { "slot 1 on again", withValues ({ { cabOn1, 0.0f }, { cabType1, 1.0f } }), set (cabOn1, 1.0f) },
        { "a new user response", none, [&] (auto& p) { p.setIrPath (stereoIr.getPath()); } },
        { "resampling switched on", [&] (auto& p) { p.setIrPath (otherRateIr.getPath()); }, set (autoResample, 1.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto unchanged = render (true, c.setup, {});
        const auto changed = render (true, c.setup, c.change);
        const auto first = firstDifference (unchanged, changed);
        ASSERT_TRUE (first.has_value()) << "the change is never heard";
        EXPECT_EQ (*first, changeBlock * blockSamples);
        EXPECT_FALSE (firstDifference (changed, render (true, c.setup, c.change)).has_value()) << "a second render differs";
    }
}

// In real time the same change is left to the timer: the audio thread neither
// builds the response (the blocks play the old one until the housekeeping tick
// runs) nor allocates; the tick's response is heard from the next block.
TEST (OfflineRender, InRealTimeTheBlocksLeaveTheRebuildToTheTimer)
{
    ChainHarness changed (2, 2), reference (2, 2);
    juce::AudioBuffer<float> a (2, blockSamples), b (2, blockSamples);
    juce::MidiBuffer midi;
    const auto fill = [] (juce::AudioBuffer<float>& buffer, int block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSamples; ++i)
                buffer.setSample (c, i, inputAt (block * blockSamples + i, c));
    };
    const auto sameOutput = [&] { return std::equal (a.getReadPointer (0), a.getReadPointer (0) + blockSamples, b.getReadPointer (0))
                                      && std::equal (a.getReadPointer (1), a.getReadPointer (1) + blockSamples, b.getReadPointer (1)); };

    changed.prepare (rateHz, blockSamples);
    reference.prepare (rateHz, blockSamples);
    int block = 0;
    for (; block < 4; ++block)
    {
        fill (a, block);
        fill (b, block);
        changed.processor.processBlock (a, midi);
        reference.processor.processBlock (b, midi);
    }

    setValues (changed.processor, { { cabType1, 1.0f }, { micType2, 0.0f } });
    std::size_t allocations = 0;
    for (; block < 10; ++block)
    {
        fill (a, block);
        fill (b, block);
        {
            AllocationCounter::ScopedCount count;
            changed.processor.processBlock (a, midi);
            allocations += count.allocations();
        }
        reference.processor.processBlock (b, midi);
        EXPECT_TRUE (sameOutput()) << "block " << block;
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (changed.processor.isCabinetDirty());

    changed.processor.runHousekeeping();
    fill (a, block);
    fill (b, block);
    changed.processor.processBlock (a, midi);
    reference.processor.processBlock (b, midi);
    EXPECT_FALSE (sameOutput());
}
