/*
 * Runs the audio chain one segment at a time: input mode, input gain and meter, noise gate,
 * amplifier, tremolo and spring, cabinet and user response, output gain with clip indicator, then
 * the limiter. prepare sets every module up at the host rate, then pushes the live parameter
 * values into them and records each one as applied in ParameterState. After that, parameterSet
 * handles volume, cabinet and limiter changes as they arrive, while the other stages take their
 * own changes at the start of each segment. beginBlock adopts a pending limiter switch and any
 * staged responses.
 */
#include "processor/SignalChain.h"

#include "dsp/common/IntegerConversion.h"
#include "dsp/common/SampleBounds.h"
#include "dsp/common/SelectorStep.h"
#include "dsp/filters/SampleRateBands.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this the meter snaps to 0, so its decay ends instead of shrinking toward 0 without end.
constexpr float meterFloor = 2.0e-8f;

// A host sample that is not finite, or so far beyond full scale that it can
// only be garbage, enters the chain as 0, and so does one that the input gain
// would take there: every later stage has memory (gate, oversamplers, models,
// reverb lines, convolver histories, limiter), which such a sample would poison
// or fill with noise for seconds.
inline float usableOrZero (float x) noexcept
{
    return isUsableSample (x) ? x : 0.0f;
}
}

// The chain keeps a reference, so the parameter state must outlive it.
SignalChain::SignalChain (ParameterState& parameterState)
    : parameters (parameterState)
{
}

//==============================================================================
void SignalChain::prepare (double hostRate, int maxBlock, float hostTempoBpm, const juce::String& irPath)
{
    // No filter, ramp or meter can be set up for such a rate: the modules are set
    // up at the default rate instead, and the chain stays silent until the next
    // preparation at a usable rate.
    sampleRateUsable = isUsableSampleRate (hostRate);
    const double rate = sampleRateUsable ? hostRate : defaultSampleRateHz;
    sampleRate = rate;

    const int rampLength = glideLengthSamples (rate);
    inputRamp.setLength (rampLength);
    outputRamp.setLength (rampLength);

    release();
    // process cuts longer host blocks into segments of this size, so a block above maxBlock still
    // fits, and a maxBlock of 0 or less still gets minScratchSamples.
    scratchInputSize = std::max (minScratchSamples, maxBlock);
    amps.allocate (scratchInputSize);

    // A per-sample factor that halves the level after one half-life: with a half-life of 0.1 s at
    // 48000 Hz, 4800 multiplications by it give 0.5.
    meterDecay = std::pow (0.5f, 1.0f / (meterHalfLifeSeconds * static_cast<float> (rate)));
    inputMeterLevel.store (0.0f);

    noiseGate.setSampleRate (static_cast<float> (rate));
    amps.setSampleRate (rate);
    tremolo.setSampleRate (static_cast<float> (rate));
    // setHostTempo ignores a tempo of 0 or below, so preparing without one keeps the last tempo.
    setHostTempo (hostTempoBpm);
    spring.setSampleRate (static_cast<float> (rate));
    cabinet.setSampleRate (static_cast<float> (rate));
    irLoader.setSampleRate (static_cast<float> (rate));
    limiter.setSampleRate (static_cast<float> (rate));

    // This comes last, since the modules take their settings at the rate set above.
    syncModulesFromParameters (irPath);
}

void SignalChain::syncModulesFromParameters (const juce::String& irPath)
{
    using enum ParamIndex;
    auto& p = parameters;

    for (int i : { (int) bypass, (int) inChannel, (int) inputVol })
        p.applyPrevious (i);
    // The input gain jumps without a glide; its factor of 2 matches the target used when the ramp
    // restarts in applyInputGainAndMeter.
    inputRamp.jumpTo (2.0f * p.live (inputVol));

    noiseGate.reset();
    // The gate switch is the ceiling of the value, so any positive fraction turns it on.
    noiseGate.setOn (std::ceil (p.live (gateOn)));
    noiseGate.setThreshold (p.live (gateThr));
    noiseGate.setAttack (p.live (gateAtt));
    noiseGate.setDecay (p.live (gateDec));
    noiseGate.parametersChanged();
    // Recording the gate values as applied keeps the first segment from taking them as changes
    // again.
    p.applyPrevious (gateOn, gateDec);

    p.applyPrevious (hiq);
    amps.setTwiceRate (p.previous (hiq) > 0.0f);

    // A switched-off amplifier targets no model; otherwise the type and channel selectors pick it.
    const AmpModelId target = p.live (ampOn) > 0.0f
        ? AmpModelId { truncateToInt16 (SelectorStep::ceilOf (p.live (ampType), 2)), truncateToInt16 (std::ceil (p.live (ampChannel))) }
        : AmpModelId::none();
    amps.startWith (target, liveAmpSettings());
    p.applyPrevious (ampOn, ampMaster);

    tremolo.reset();
    tremolo.setOn (p.live (fxOn));
    tremolo.setSync (p.live (fxSync));
    tremolo.setSpeed (p.live (fxSpeed));
    tremolo.setDepth (p.live (fxDepth));
    p.applyPrevious (fxOn, fxDepth);

    // The mix entry is marked applied too: left stale, a later change back to
    // the value it held would look like no change and never reach the spring.
    spring.reset();
    spring.setOn (p.live (fxOn));
    spring.setMix (p.live (fxReverb));
    p.applyPrevious (fxReverb);

    // Both responses are built now, whatever the slots; the first block adopts them.
    cabinet.reset();
    for (int i = cabIrType; i <= micRatio; ++i)
        writeCabinetParam (i, p.live (i));
    cabinet.parametersChanged();
    p.applyPrevious (cabIrType, micRatio);

    p.applyPrevious (autoResample);
    // The user response comes from the given path and is active only when that path is not empty.
    loadedIrPath = irPath;
    reloadUserIr();
    userIrActive.store (loadedIrPath.isNotEmpty());

    // Output gain has no factor of 2, unlike input gain.
    outputRamp.jumpTo (p.live (outputVol));
    p.applyPrevious (outputVol);
    // A full hold time means the clip indicator starts unlit.
    clipTimer = clipHoldSeconds;
    clipLedLevel.store (0.0f);

    // A limiter request from before this preparation is dropped, since the limiter is set from the
    // live value just below.
    p.clearLimiterRequest();
    limiter.reset();
    limiter.setOn (p.live (limiterOn));
    limiter.parametersChanged();
    p.applyPrevious (limiterOn);
}

void SignalChain::release() noexcept
{
    amps.release();
}

//==============================================================================
void SignalChain::parameterSet (int index, float value) noexcept
{
    // Only a value that differs from the applied one is acted on; indices not handled below are
    // left for the stages to take per segment.
    if (! parameters.isChanged (index))
        return;

    if (index == ParamIndex::inputVol)
    {
        parameters.applyPrevious (index);
        // Only a flag is set here; the audio thread restarts the ramp toward the applied value at
        // its next segment.
        inputRamp.restartPending.store (true);
    }
    else if (index >= ParamIndex::cabIrType && index <= ParamIndex::micRatio)
    {
        writeCabinetParam (index, value);
        parameters.applyPrevious (index);
        // The entry is written at once, but the responses are rebuilt only by
        // rebuildCabinetIfChanged.
        cabinetDirty.store (true);
    }
    else if (index == ParamIndex::outputVol)
    {
        parameters.applyPrevious (index);
        outputRamp.restartPending.store (true);
    }
    else if (index == ParamIndex::limiterOn)
    {
        parameters.applyPrevious (index);
        // The switch reaches the limiter through the request that beginBlock takes.
        parameters.requestLimiter (value > 0.0f);
    }
}

void SignalChain::writeCabinetParam (int index, float value) noexcept
{
    // The cabinet's own entry for each of the parameters 22..41, and whether the
    // entry takes the switch value ceilf(v) rather than v.
    using C = SaffrelCabinet;
    struct CabinetEntry { C::CabinetParam k; bool ceil; };
    // One entry per parameter from cabIrType to micRatio, in index order; switch-like entries (the
    // IR type, on, angle, phase) are rounded up, so 0.3 becomes 1.
    static constexpr std::array<CabinetEntry, ParamIndex::micRatio - ParamIndex::cabIrType + 1> entries { {
        { C::cabIrType, true },    { C::cabOn1, true },       { C::cabType1, false },   { C::micType1, false },
        { C::micAngle1, true },    { C::mixAxis1, false },    { C::micDistance1, false }, { C::micPhase1, true },
        { C::micVol1, false },     { C::micPan1, false },     { C::cabOn2, true },      { C::cabType2, false },
        { C::micType2, false },    { C::micAngle2, true },    { C::mixAxis2, false },   { C::micDistance2, false },
        { C::micPhase2, true },    { C::micVol2, false },     { C::micPan2, false },    { C::micRatio, false } } };

    // index must lie in cabIrType..micRatio; it is not checked.
    const auto& entry = entries[(size_t) (index - ParamIndex::cabIrType)];
    cabinet.setCabinetParam (entry.k, entry.ceil ? std::ceil (value) : value);
}

//==============================================================================
void SignalChain::rebuildCabinetIfChanged()
{
    // A change made while both slots are off waits for a later change or the next prepare.
    if (cabinetDirty.exchange (false)
        && (parameters.live (ParamIndex::cabOn1) > 0.0f || parameters.live (ParamIndex::cabOn2) > 0.0f))
        cabinet.parametersChanged();
}

void SignalChain::followUserIrPath (const juce::String& path)
{
    // An engine retired by an earlier response change is freed here first.
    irLoader.freeRetiredEngine();

    // A reload follows a new path or a changed resample switch; the switch is marked applied first
    // because reloadUserIr reads its applied value.
    if (path != loadedIrPath || parameters.isChanged (ParamIndex::autoResample))
    {
        parameters.applyPrevious (ParamIndex::autoResample);
        loadedIrPath = path;
        reloadUserIr();
    }

    // Activity follows the path even when nothing was reloaded.
    userIrActive.store (path.isNotEmpty());
}

void SignalChain::reloadUserIr()
{
    irLoader.reset();
    // Resampling and path are set before parametersChanged, so the new response is built with
    // both.
    irLoader.setAutoResample (parameters.previous (ParamIndex::autoResample) > 0.0f);
    irLoader.setPath (loadedIrPath);
    irLoader.parametersChanged();
}

//==============================================================================
void SignalChain::beginBlock() noexcept
{
    // Anything but noLimiterRequest is the on/off value to switch the limiter to.
    const int request = parameters.takeLimiterRequest();
    if (request != ParameterState::noLimiterRequest)
    {
        limiter.setOn (static_cast<float> (request));
        limiter.parametersChanged();
    }

    // Staged responses are swapped in here, before the block's samples are processed.
    cabinet.adoptStagedIr();
    irLoader.adoptStagedIr();
}

void SignalChain::setHostTempo (float bpm)
{
    // A tempo of 0 or below would stop the tremolo's clock: keep the last good one.
    if (bpm > 0.0f && bpm != tempoBpm)
    {
        tempoBpm = bpm;
        tremolo.setTempo (bpm);
    }
}

void SignalChain::process (float* left, float* right, int numSamples, bool stereoInput, bool stereoOutput)
{
    // At an unusable rate the output is silence, and the meter falls as if the samples had been
    // processed.
    if (! sampleRateUsable)
    {
        std::fill_n (left, numSamples, 0.0f);
        if (right != nullptr)
            std::fill_n (right, numSamples, 0.0f);
        decayMeter (numSamples);
        return;
    }

    // Segments are at most scratchInputSize long: with 512 and a 1200-sample block, they hold 512,
    // 512 and 176 samples. right may be null only when neither stereo flag is set, since later
    // stages read or write it for either.
    for (int start = 0; start < numSamples; start += scratchInputSize)
    {
        Segment segment { left + start, right != nullptr ? right + start : nullptr,
                          std::min (scratchInputSize, numSamples - start), stereoInput, stereoOutput, false };
        processSegment (segment);
    }
}

void SignalChain::processSegment (Segment& s)
{
    // The order matters: applyInputMode decides stereoPath for the stages after it, the cabinet
    // and user response may turn it on, and runLimiter fills the right side of a mono path last.
    applyInputMode (s);
    applyInputGainAndMeter (s);
    runGate (s);
    runAmplifier (s);
    runEffects (s);
    runCabinetAndUserIr (s);
    applyOutputGainAndClip (s);
    runLimiter (s);

    // A last guard: any non-finite sample that survived the stages leaves as 0.
    zeroSamplesThatAreNotFinite (s.left, s.numSamples);
    if (s.stereoOutput)
        zeroSamplesThatAreNotFinite (s.right, s.numSamples);
}

void SignalChain::decayMeter (int numSamples) noexcept
{
    float level = inputMeterLevel.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        // The same per-sample fall as the input meter, so the fall time does not depend on block
        // size.
        level *= meterDecay;
        if (level < meterFloor)
            level = 0.0f;
    }
    inputMeterLevel.store (level, std::memory_order_relaxed);
}

void SignalChain::applyInputMode (Segment& s)
{
    const int n = s.numSamples;
    s.stereoPath = false;
    // A stored k/3 selects case k: 1 takes the right input (silence from a mono input), 2 averages
    // both, 3 keeps stereo when the input has it; anything else uses the left input alone.
    switch (truncateToInt16 (SelectorStep::ceilOf (parameters.live (ParamIndex::inChannel), 3)))
    {
        case 1:
            if (s.stereoInput) std::copy (s.right, s.right + n, s.left);
            else std::fill (s.left, s.left + n, 0.0f);
            break;
        case 2:
            if (s.stereoInput)
                for (int i = 0; i < n; ++i)
                    s.left[i] = (s.left[i] + s.right[i]) * 0.5f;
            break;
        case 3:
            s.stereoPath = s.stereoInput;
            break;
        default:
            break;
    }
    // These are read live each segment, so they are simply marked applied.
    parameters.applyPrevious (ParamIndex::bypass);
    parameters.applyPrevious (ParamIndex::inChannel);
}

void SignalChain::applyInputGainAndMeter (Segment& s)
{
    // A pending volume change restarts the ramp toward twice the applied volume.
    inputRamp.restartIfPending (2.0f * parameters.previous (ParamIndex::inputVol));

    float level = inputMeterLevel.load (std::memory_order_relaxed);
    for (int i = 0; i < s.numSamples; ++i)
    {
        const float gain = inputRamp.next();
        // Gain comes first, so a sample that the gain would push out of range also enters as 0.
        s.left[i] = usableOrZero (s.left[i] * gain);
        float m = std::abs (s.left[i]);
        if (s.stereoOutput)
        {
            if (s.stereoPath)
            {
                s.right[i] = usableOrZero (s.right[i] * gain);
                m = std::max (m, std::abs (s.right[i]));
            }
            else
            {
                // A mono path to a stereo output starts with silence on the right; later stages
                // copy the left side into it.
                s.right[i] = 0.0f;
            }
        }
        // The meter is a peak capped at 1: it rises at once and falls by meterDecay per sample.
        m = std::min (m, 1.0f);
        if (m > level)
            level = m;
        else
        {
            level *= meterDecay;
            if (level < meterFloor)
                level = 0.0f;
        }
    }
    inputMeterLevel.store (level, std::memory_order_relaxed);
}

void SignalChain::runGate (Segment& s)
{
    // Each changed gate value is stored and its dependent state updated; switching starts a fade
    // rather than a jump.
    if (float value; parameters.takeChange (ParamIndex::gateOn, value))
    {
        noiseGate.setOn (std::ceil (value));
        noiseGate.startOnOffFade();
    }
    if (float value; parameters.takeChange (ParamIndex::gateThr, value))
    {
        noiseGate.setThreshold (value);
        noiseGate.updateThreshold();
    }
    if (float value; parameters.takeChange (ParamIndex::gateAtt, value))
    {
        noiseGate.setAttack (value);
        noiseGate.updateAttackCoefficient();
    }
    if (float value; parameters.takeChange (ParamIndex::gateDec, value))
    {
        noiseGate.setDecay (value);
        noiseGate.updateReleaseCoefficient();
    }

    if (s.stereoPath) noiseGate.processStereo (s.left, s.right, s.numSamples);
    else              noiseGate.processMono (s.left, s.numSamples);

    // After the gate the signal gets a fixed gain of 2, about +6 dB.
    for (int i = 0; i < s.numSamples; ++i)
        s.left[i] *= 2.0f;
    if (s.stereoPath)
        for (int i = 0; i < s.numSamples; ++i)
            s.right[i] *= 2.0f;
}

//==============================================================================
AmpSwitcher::Settings SignalChain::liveAmpSettings() const noexcept
{
    AmpSwitcher::Settings settings;
    for (int k = 0; k < AmpSwitcher::numKnobs; ++k)
        settings.knobs[(size_t) k] = parameters.live (ParamIndex::ampGain + k);
    settings.on = parameters.live (ParamIndex::ampOn);
    return settings;
}

void SignalChain::activateAmpModel (int type, int channel)
{
    // type and channel arrive counted from 1 and are passed on minus 1; the amplifier entries
    // taken from the live values are then marked applied.
    amps.activate ({ static_cast<std::int16_t> (type - 1), static_cast<std::int16_t> (channel - 1) }, liveAmpSettings());
    parameters.applyPrevious (ParamIndex::ampOn, ParamIndex::ampMaster);
}

void SignalChain::applyTwiceRateSwitch()
{
    if (! parameters.isChanged (ParamIndex::hiq))
        return;

    parameters.applyPrevious (ParamIndex::hiq);
    amps.setTwiceRate (parameters.previous (ParamIndex::hiq) > 0.0f);

    // The current model starts again at its new rate.
    amps.activate (amps.getCurrentAmp(), liveAmpSettings());
    parameters.applyPrevious (ParamIndex::ampOn, ParamIndex::ampMaster);
}

void SignalChain::applyAmpKnobChanges()
{
    // With no model there is nothing to set, and the changes are left untaken.
    if (! amps.getCurrentAmp().namesModel())
        return;

    if (float value; parameters.takeChange (ParamIndex::ampOn, value))
        amps.setCurrentOn (value);

    for (int k = 0; k < AmpSwitcher::numKnobs; ++k)
        if (float value; parameters.takeChange (ParamIndex::ampGain + k, value))
            amps.setCurrentKnob (static_cast<AmpKnob> (k), value);
}

void SignalChain::runAmplifier (Segment& s)
{
    // The rate switch comes first; activate already uses the live knob values.
    applyTwiceRateSwitch();
    applyAmpKnobChanges();

    // The target follows the switches; a selector beyond its range keeps its value.
    amps.followSwitches (parameters.live (ParamIndex::ampOn) > 0.0f,
                         truncateToInt16 (SelectorStep::ceilOf (parameters.live (ParamIndex::ampType), 2)),
                         truncateToInt16 (std::ceil (parameters.live (ParamIndex::ampChannel))));

    // When process reports true, the amplifier entries are marked applied, as after activate.
    if (amps.process (s.left, s.right, s.numSamples, s.stereoPath, s.stereoOutput, liveAmpSettings()))
        parameters.applyPrevious (ParamIndex::ampOn, ParamIndex::ampMaster);
}

//==============================================================================
void SignalChain::runEffects (Segment& s)
{
    if (float value; parameters.takeChange (ParamIndex::fxOn, value))
    {
        tremolo.setOn (value);
        spring.setOn (value);
    }
    if (float value; parameters.takeChange (ParamIndex::fxSync, value))
        tremolo.setSync (value);
    if (float value; parameters.takeChange (ParamIndex::fxSpeed, value))
        tremolo.setSpeed (value);
    if (float value; parameters.takeChange (ParamIndex::fxDepth, value))
        tremolo.setDepth (value);

    if (s.stereoPath) tremolo.processStereo (s.left, s.right, s.numSamples);
    else              tremolo.processMono (s.left, s.numSamples);

    // The reverb mix is taken just before the spring runs, after the tremolo.
    if (float value; parameters.takeChange (ParamIndex::fxReverb, value))
        spring.setMix (value);

    if (s.stereoPath) spring.processStereo (s.left, s.right, s.numSamples);
    else              spring.processMono (s.left, s.numSamples);
}

void SignalChain::runCabinetAndUserIr (Segment& s)
{
    // Copies the left side into the right and from then on treats the segment as stereo.
    const auto makeStereo = [&s]
    {
        std::copy (s.left, s.left + s.numSamples, s.right);
        s.stereoPath = true;
    };

    // A stereo cabinet makes the mono path stereo before it runs.
    if (! s.stereoPath && parameters.previous (ParamIndex::cabIrType) > 0.0f && s.stereoOutput)
        makeStereo();

    // The cabinet runs only when one of its slots is on, going by the applied values.
    if (parameters.previous (ParamIndex::cabOn1) > 0.0f || parameters.previous (ParamIndex::cabOn2) > 0.0f)
    {
        if (s.stereoPath) cabinet.processStereo (s.left, s.right, s.numSamples);
        else              cabinet.processMono (s.left, s.numSamples);
    }

    // So does a stereo user response, even with the cabinet off.
    if (! s.stereoPath && irLoader.getNumChannels() >= 2 && s.stereoOutput)
        makeStereo();

    if (userIrActive.load())
    {
        if (s.stereoPath) irLoader.processStereo (s.left, s.right, s.numSamples);
        else              irLoader.processMono (s.left, s.numSamples);
    }
}

void SignalChain::applyOutputGainAndClip (Segment& s)
{
    outputRamp.restartIfPending (parameters.previous (ParamIndex::outputVol));
    for (int i = 0; i < s.numSamples; ++i)
    {
        const float gain = outputRamp.next();
        s.left[i] *= gain;
        // A sample beyond full scale on either side resets the hold, which lights the indicator.
        bool clipped = std::abs (s.left[i]) > 1.0f;
        if (s.stereoPath)
        {
            s.right[i] *= gain;
            clipped = clipped || std::abs (s.right[i]) > 1.0f;
        }
        if (clipped)
            clipTimer = 0.0f;
    }

    // With the limiter on, the indicator stays unlit. Otherwise it stays lit for clipHoldSeconds
    // after the last clip: at 48000 Hz, a 480-sample segment adds 0.01 s.
    if (parameters.previous (ParamIndex::limiterOn) > 0.0f)
        clipLedLevel.store (0.0f, std::memory_order_relaxed);
    else if (clipTimer < clipHoldSeconds)
    {
        // The hold counts the samples really processed: hosts vary their block sizes.
        clipTimer += static_cast<float> (s.numSamples) / static_cast<float> (sampleRate);
        clipLedLevel.store (1.0f, std::memory_order_relaxed);
    }
    else
        clipLedLevel.store (0.0f, std::memory_order_relaxed);
}

void SignalChain::runLimiter (Segment& s)
{
    if (s.stereoPath) limiter.processStereo (s.left, s.right, s.numSamples);
    else              limiter.processMono (s.left, s.numSamples);

    // A mono path to a stereo output gets its right side as a copy of the left.
    if (! s.stereoPath && s.stereoOutput)
        std::copy (s.left, s.left + s.numSamples, s.right);
}
