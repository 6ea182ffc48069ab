#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Lifecycle, RampLengthsAndScratchSizesByRateAndBlock)
{
    struct Case { double rate; int block; int ramp; int input; int oversampled; float crossfade; };
    const Case cases[] {
        { 22050.0, 512, 1024, 16384, 32768, 551.0f },
        { 34049.0, 512, 1024, 16384, 32768, 851.0f },
        { 34050.0, 512, 2048, 16384, 32768, 851.0f },
        { 44100.0, 512, 2048, 16384, 32768, 1102.0f },
        { 68000.0, 64, 4096, 16384, 32768, 1700.0f },
        { 96000.0, 20000, 4096, 20000, 40000, 2400.0f },
        { 136000.0, 512, 8192, 16384, 32768, 3400.0f },
        { 192000.0, 16384, 8192, 16384, 32768, 4800.0f },
    };

    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (processor.getRampLength(), c.ramp) << c.rate;
        EXPECT_EQ (processor.getScratchInputSize(), c.input) << c.rate;
        EXPECT_EQ (processor.getScratchOversampledSize(), c.oversampled) << c.rate;
        EXPECT_EQ (processor.getAmpCrossfadeLength(), c.crossfade) << c.rate;
        // The meter halves every half second.
        EXPECT_NEAR (std::pow ((double) processor.getMeterDecay(), 0.5 * c.rate), 0.5, 1.0e-3);
    }

    processor.releaseResources();
    EXPECT_EQ (processor.getInputMeterLevel(), 0.0f);
}

TEST (Lifecycle, PrepareAppliesEveryParameterWithoutGlides)
{
    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    for (int off : { (int) ampOn, (int) fxOn, (int) cabOn1, (int) cabOn2 })
        processor.setParameter (off, 0.0f);
    processor.setParameter (inputVol, 0.25f);
    processor.setParameter (outputVol, 1.0f);
    processor.setParameter (ampGain, 0.9f);
    processor.prepareToPlay (48000.0, 256);

    for (int i : { (int) inputVol, (int) outputVol, (int) ampGain, (int) ampOn, (int) gateThr, (int) autoResample, (int) limiterOn })
        EXPECT_EQ (processor.getPreviousValue (i), processor.getLiveValue (i)) << i;

    // No glide is pending: a constant input comes out at the new gains at once.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.setParameter (cabIrType, 0.0f);
    buffer.clear();
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.1f);
    processor.processBlock (buffer, midi);
    // input 0.1 x input gain 0.5 x gate stage 2 x output gain 1, before the amplifier models land
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.1f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 255), 0.1f);
}

TEST (Lifecycle, HousekeepingFollowsTheImpulseResponsePath)
{
    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    processor.prepareToPlay (44100.0, 512);
    EXPECT_FALSE (processor.isUserIrActive());

    processor.setIrPath ("/nowhere/room.wav");
    processor.runHousekeeping();
    EXPECT_TRUE (processor.isUserIrActive());
    EXPECT_EQ (processor.getLoadedIrPath(), "/nowhere/room.wav");

    // Only the resampling switch changed: the same path is taken again.
    processor.setParameter (autoResample, 1.0f);
    EXPECT_NE (processor.getPreviousValue (autoResample), 1.0f);
    processor.runHousekeeping();
    EXPECT_EQ (processor.getPreviousValue (autoResample), 1.0f);

    processor.setIrPath ({});
    processor.runHousekeeping();
    EXPECT_FALSE (processor.isUserIrActive());
    EXPECT_TRUE (processor.getLoadedIrPath().isEmpty());
}

TEST (Lifecycle, CabinetMarkIsClearedByTheTimerWhetherOrNotASlotIsOn)
{
    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    processor.setParameter (cabOn1, 0.0f);
    processor.setParameter (cabOn2, 0.0f);
    processor.runHousekeeping();
    processor.setParameter (micDistance1, 0.4f);
    EXPECT_TRUE (processor.isCabinetDirty());
    processor.runHousekeeping();
    EXPECT_FALSE (processor.isCabinetDirty());

    processor.setParameter (cabOn1, 1.0f);
    EXPECT_TRUE (processor.isCabinetDirty());
}

TEST (Lifecycle, HostNamesAndAnswers)
{
    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    EXPECT_EQ (processor.getName(), "Corvanta Saffrel");
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.silenceInProducesSilenceOut());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Clean Reverb");

    struct Layout { int ins, outs; bool supported; };
    for (auto l : { Layout { 2, 2, true }, Layout { 1, 2, true }, Layout { 1, 1, true },
                    Layout { 2, 1, false }, Layout { 0, 2, false }, Layout { 6, 6, false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.ins));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.outs));
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), l.supported) << l.ins << "x" << l.outs;
    }
}
