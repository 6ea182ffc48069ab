// What every one of the six amplifier models must do, whatever its circuit.

#include "dsp/amps/DornAmpClean.h"
#include "dsp/amps/DornAmpLead.h"
#include "dsp/amps/TarqAmpClean.h"
#include "dsp/amps/TarqAmpLead.h"
#include "dsp/amps/YselAmpClean.h"
#include "dsp/amps/YselAmpLead.h"
#include "tests/AllocationCounter.h"
#include "tests/AmpModelTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
template <typename Model>
class AmpModel : public ::testing::Test
{
protected:
    Model amp;
};

using AllModels = ::testing::Types<YselAmpClean, YselAmpLead, DornAmpClean, DornAmpLead, TarqAmpClean, TarqAmpLead>;
TYPED_TEST_SUITE (AmpModel, AllModels);

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

// A model processes only while its switch is exactly 1; otherwise every sample,
// NaN, infinity, denormal or negative zero, passes untouched.
TYPED_TEST (AmpModel, OffLeavesBuffersBitIdentical)
{
    auto& model = this->amp;
    model.setSampleRate (48000.0f);
    for (float ampOn : { 0.0f, 0.5f, 0.999f })
    {
        switchIn (model, {}, ampOn);
        ASSERT_FALSE (model.on);

        auto left = guitarLike (512, 1);
        auto right = guitarLike (512, 2);
        left[3] = std::numeric_limits<float>::quiet_NaN();
        right[7] = std::numeric_limits<float>::infinity();
        left[9] = std::numeric_limits<float>::denorm_min();
        right[11] = -0.0f;
        const auto leftBefore = left, rightBefore = right;

        model.processStereo (left.data(), right.data(), (int) left.size());
        model.processMono (left.data(), (int) left.size());
        EXPECT_TRUE (sameBits (left, leftBefore)) << ampOn;
        EXPECT_TRUE (sameBits (right, rightBefore)) << ampOn;
    }
}

// Mono runs the left channel's chain: with the same input, both stereo channels
// equal the mono result bit for bit, in blocks and with glides mid-stream.
TYPED_TEST (AmpModel, MonoIsTheLeftChannelOfStereo)
{
    auto& model = this->amp;
    TypeParam monoModel;
    switchInForComparison (model, monoModel);

    const int n = 8192;
    const auto input = guitarLike (n, 12, 0.8f);
    auto left = input, right = input, mono = input;
    for (int start = 0; start < n; start += 1000)
    {
        const int count = std::min (1000, n - start);
        if (start == 3000)
            for (AmpModelBase* m : std::initializer_list<AmpModelBase*> { &model, &monoModel })
                for (AmpKnob knob : { AmpKnob::gain, AmpKnob::high, AmpKnob::master })
                {
                    m->setKnob (knob, 0.3f);
                    m->updateForKnob (knob);
                }
        model.processStereo (left.data() + start, right.data() + start, count);
        monoModel.processMono (mono.data() + start, count);
    }
    ASSERT_GT (peak (mono), 1e-3f);
    EXPECT_TRUE (sameBits (left, mono));
    EXPECT_TRUE (sameBits (right, mono));
}

// Turning the master down to 0 while playing glides to silence.
TYPED_TEST (AmpModel, MasterAtZeroDecaysToSilence)
{
    auto& model = this->amp;
    model.setSampleRate (44100.0f);
    switchIn (model, { 0.8f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f });

    auto left = guitarLike (44100, 14, 0.8f), right = guitarLike (44100, 15, 0.8f);
    model.processStereo (left.data(), right.data(), 44100);
    ASSERT_GT (peak (left), 1e-3f);

    model.setMaster (0.0f);
    model.updateForKnob (AmpKnob::master);
    left = guitarLike (44100, 16, 0.8f);
    right = guitarLike (44100, 17, 0.8f);
    model.processStereo (left.data(), right.data(), 44100);
    EXPECT_LT (peak (left, 2048 + 22050), 1e-6f);
    EXPECT_LT (peak (right, 2048 + 22050), 1e-6f);
}

// Switch-in, every knob's redesign and processing run on the audio thread.
TYPED_TEST (AmpModel, SwitchInRedesignsAndProcessingAllocateNothing)
{
    auto& model = this->amp;
    model.setSampleRate (44100.0f);
    auto left = guitarLike (512, 6), right = guitarLike (512, 7);
    AllocationCounter::ScopedCount count;
    switchIn (model, {});
    for (AmpKnob knob : { AmpKnob::gain, AmpKnob::low, AmpKnob::mid, AmpKnob::high, AmpKnob::presence, AmpKnob::master })
    {
        model.setKnob (knob, 0.7f);
        model.updateForKnob (knob);
        model.processStereo (left.data(), right.data(), 512);
        model.processMono (left.data(), 512);
    }
    EXPECT_EQ (count.allocations(), 0u);
}
