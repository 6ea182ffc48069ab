#include "tests/ChainHarness.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Amplifier and effects off: the gains around the cabinet multiply to one.
void onlyTheCabinet (CorvantaSaffrelAudioProcessor& p)
{
    p.setParameter (ampOn, 0.0f);
    p.setParameter (fxOn, 0.0f);
}

std::vector<float> pluck (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.5f * std::exp (-0.002f * (float) i) * std::sin (0.07f * (float) i + 0.003f * (float) (i % 37));
    return x;
}
} // namespace

TEST (CabinetStage, ProcessorParametersReachTheirCabinetEntries)
{
    // Processor parameter, cabinet entry, and whether the entry takes ceilf of the value.
    struct Case { int index; int k; bool ceil; };
    const Case cases[] {
        { cabIrType, 1, true },  { cabOn1, 2, true },      { cabType1, 3, false },  { micType1, 4, false },
        { micPhase1, 5, true },  { micAngle1, 6, true },   { mixAxis1, 7, false },  { micDistance1, 8, false },
        { micPan1, 9, false },   { micVol1, 10, false },   { cabOn2, 11, true },    { cabType2, 12, false },
        { micType2, 13, false }, { micPhase2, 14, true },  { micAngle2, 15, true }, { mixAxis2, 16, false },
        { micDistance2, 17, false }, { micPan2, 18, false }, { micVol2, 19, false }, { micRatio, 20, false },
    };

    auto owner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& p = *owner;
    for (const auto& c : cases)
    {
        p.setParameter (c.index, 0.3f);
        EXPECT_FLOAT_EQ (p.getCabinet().getCabinetParam (c.k), c.ceil ? 1.0f : 0.3f) << c.index;
    }

    // Writing the value a parameter already has leaves the cabinet alone.
    p.setParameter (micVol1, 0.3f);
    EXPECT_FLOAT_EQ (p.getCabinet().getCabinetParam (10), 0.3f);
}

TEST (CabinetStage, RebuildsOnlyWhileASlotIsOnAndTheFirstBlockAdoptsThePreparedResponse)
{
    ChainHarness h (1, 1);
    onlyTheCabinet (h.processor);
    h.processor.setParameter (cabOn1, 0.0f);
    h.processor.setParameter (cabOn2, 0.0f);
    h.prepare (44100.0, 256);
    const auto& cabinet = h.processor.getCabinet();

    // prepareToPlay built a response although both slots are off; the first block takes it.
    EXPECT_TRUE (cabinet.hasStagedIr());
    h.process (ChainHarness::constant (256, 0.0f));
    EXPECT_FALSE (cabinet.hasStagedIr());

    h.processor.runHousekeeping();
    h.processor.setParameter (cabType1, 1.0f);
    h.processor.runHousekeeping();
    EXPECT_FALSE (cabinet.hasStagedIr());
    EXPECT_FALSE (h.processor.isCabinetDirty());

    h.processor.setParameter (cabOn1, 1.0f);
    h.processor.runHousekeeping();
    EXPECT_TRUE (cabinet.hasStagedIr());
    h.process (ChainHarness::constant (256, 0.0f));
    EXPECT_FALSE (cabinet.hasStagedIr());
}

TEST (CabinetStage, ChainOutputIsTheCabinetsConvolution)
{
    constexpr double rate = 48000.0;
    constexpr int n = 1024;
    ChainHarness h (1, 1);
    onlyTheCabinet (h.processor);
    h.prepare (rate, n);
    const auto input = pluck (n);
    const auto out = h.process (input)[0];

    // The same cabinet on its own, with the processor's defaults.
    auto reference = std::make_unique<SaffrelCabinet>();
    reference->setSampleRate ((float) rate);
    reference->reset();
    for (int k = 1; k <= 20; ++k)
        reference->setCabinetParam (k, h.processor.getCabinet().getCabinetParam (k));
    reference->parametersChanged();
    auto expected = input;
    reference->processMono (expected.data(), n);

    double energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        EXPECT_NEAR (out[(size_t) i], expected[(size_t) i], 1.0e-6f) << i;
        energy += (double) out[(size_t) i] * out[(size_t) i];
    }
    EXPECT_GT (energy, 1.0e-3);
}

TEST (CabinetStage, StereoCabinetMakesAMonoInputStereoAndRunsOnlyWithASlotOn)
{
    ChainHarness h (1, 2);
    onlyTheCabinet (h.processor);
    h.processor.setParameter (cabIrType, 1.0f);
    h.processor.setParameter (cabOn2, 0.0f);   // slot 1 is panned fully left by default
    h.prepare (44100.0, 512);
    const auto out = h.process (pluck (512));
    double left = 0.0, right = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        left += std::abs (out[0][(size_t) i]);
        right += std::abs (out[1][(size_t) i]);
    }
    EXPECT_GT (left, 0.1);
    EXPECT_EQ (right, 0.0);

    // Both slots off: the stage passes the (now stereo) signal unchanged.
    h.processor.setParameter (cabOn1, 0.0f);
    const auto input = pluck (512);
    const auto bypassed = h.process (input);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_FLOAT_EQ (bypassed[0][(size_t) i], input[(size_t) i]);
        EXPECT_FLOAT_EQ (bypassed[1][(size_t) i], input[(size_t) i]);
    }
}

namespace
{
// Amplifier, effects and cabinet off: the user response is the only stage left.
void onlyTheUserResponse (CorvantaSaffrelAudioProcessor& p)
{
    onlyTheCabinet (p);
    p.setParameter (cabOn1, 0.0f);
    p.setParameter (cabOn2, 0.0f);
}

// Prepared at 44100 Hz with the file as the active channel's response.
void prepareWithUserResponse (ChainHarness& h, const WavTestFiles::TempWav& file, int block)
{
    onlyTheUserResponse (h.processor);
    h.processor.setIrPath (file.getPath());
    h.prepare (44100.0, block);
}

// Stereo, 16 frames: left an impulse of 1 on tap 0, right one of 0.5, so the
// window (centred on tap 0) leaves both at their value.
WavTestFiles::Bytes stereoImpulses()
{
    std::vector<float> frames (32, 0.0f);
    frames[0] = 1.0f;
    frames[1] = 0.5f;
    return WavTestFiles::floatWav (frames, 2, 44100);
}
} // namespace

TEST (UserResponseStage, StereoFileMakesAMonoPathStereoWithTheCabinetOff)
{
    const WavTestFiles::TempWav file (stereoImpulses());
    ChainHarness h (1, 2);
    prepareWithUserResponse (h, file, 512);
    EXPECT_TRUE (h.processor.isUserIrActive());
    EXPECT_EQ (h.processor.getIrLoader().getNumChannels(), 2);

    const auto input = pluck (512);
    const auto out = h.process (input);
    for (int i = 0; i < 512; ++i)
    {
        // The engine's output factor of 0.2 on each channel's response.
        EXPECT_NEAR (out[0][(size_t) i], 0.2f * input[(size_t) i], 1.0e-6f) << i;
        EXPECT_NEAR (out[1][(size_t) i], 0.1f * input[(size_t) i], 1.0e-6f) << i;
    }
}

TEST (UserResponseStage, ClearingThePathTakesTheStageOutWithinOneTick)
{
    const WavTestFiles::TempWav file (stereoImpulses());
    ChainHarness h (1, 1);
    prepareWithUserResponse (h, file, 256);
    const auto input = pluck (256);
    EXPECT_NEAR (h.process (input)[0][100], 0.2f * input[100], 1.0e-6f);

    h.processor.setIrPath ({});
    h.processor.runHousekeeping();
    EXPECT_FALSE (h.processor.isUserIrActive());
    EXPECT_EQ (h.processor.getIrLoader().getNumChannels(), 1);

    const auto out = h.process (input)[0];
    for (int i = 0; i < 256; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], input[(size_t) i]) << i;

    // The loader was handed the empty path: switching it back on without a reload plays silence.
    auto& loader = const_cast<IRLoader2&> (h.processor.getIrLoader());
    loader.adoptStagedIr();
    auto silent = input;
    loader.processMono (silent.data(), 256);
    for (float x : silent)
        EXPECT_EQ (x, 0.0f);
}

TEST (UserResponseStage, ChangingOnlyTheResamplingSwitchReloadsTheSameFile)
{
    // A 22050 Hz file: resampled to the host's 44100 Hz it becomes twice as long.
    std::vector<float> mono (8, 0.0f);
    mono[0] = 1.0f;
    mono[4] = -0.5f;
    const WavTestFiles::TempWav file (WavTestFiles::floatWav (mono, 1, 22050));
    ChainHarness h (1, 1);
    prepareWithUserResponse (h, file, 256);

    auto impulse = ChainHarness::constant (256, 0.0f);
    impulse[0] = 1.0f;
    const auto plain = h.process (impulse)[0];

    h.processor.setParameter (autoResample, 1.0f);
    h.processor.runHousekeeping();
    h.process (ChainHarness::constant (256, 0.0f));
    const auto resampled = h.process (impulse)[0];

    // Without resampling the response ends at tap 7; resampled it reaches further.
    for (int i = 8; i < 256; ++i)
        EXPECT_EQ (plain[(size_t) i], 0.0f) << i;
    float late = 0.0f;
    for (int i = 8; i < 16; ++i)
        late = std::max (late, std::abs (resampled[(size_t) i]));
    EXPECT_GT (late, 1.0e-3f);
}
