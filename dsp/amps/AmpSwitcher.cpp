/*
 * Holds six amplifier models in a table indexed by model code, with three null slots. process
 * copies the dry input, runs the current model in place, and starts a fade whenever the target
 * chosen by followSwitches differs from the incoming model. It then activates the target and,
 * through runCrossfade, runs the incoming model on the copy and mixes the two until the fade gain
 * reaches zero, when the incoming model becomes current. runModel either calls a model directly or
 * runs it at twice the rate between an up and a down filter. allocate must have sized the scratch
 * buffers for at least the block length before process is called.
 */
#include "dsp/amps/AmpSwitcher.h"

#include <algorithm>
#include <cmath>

AmpSwitcher::AmpSwitcher()
{
    for (auto& filter : oversamplers)
    {
        filter.setSampleRate (static_cast<float> (sessionRate));
        filter.clearState();
        filter.setMode (1.0f);
    }
}

void AmpSwitcher::allocate (int maxSamples)
{
    inputCopyL = std::make_unique<float[]> ((size_t) maxSamples);
    inputCopyR = std::make_unique<float[]> ((size_t) maxSamples);
    // Twice the length, since runModel writes two samples per input sample.
    oversampledL = std::make_unique<float[]> ((size_t) (2 * maxSamples));
    oversampledR = std::make_unique<float[]> ((size_t) (2 * maxSamples));
}

void AmpSwitcher::release() noexcept
{
    inputCopyL.reset();
    inputCopyR.reset();
    oversampledL.reset();
    oversampledR.reset();
}

AmpModelBase* AmpSwitcher::modelFor (AmpModelId id) const noexcept
{
    // Type 1, channel 1 gives code 4, the Dorn lead. none() (3, 3) fails namesModel and yields
    // null, as do codes 2, 5 and 8 from the table.
    return id.namesModel() ? models[(size_t) id.ampModelCode()] : nullptr;
}

void AmpSwitcher::setModelRates (double rate)
{
    for (auto* model : models)
        if (model != nullptr)
            model->setSampleRate (static_cast<float> (rate));
}

void AmpSwitcher::setSampleRate (double rate)
{
    sessionRate = rate;
    for (auto& filter : oversamplers)
        filter.setSampleRate (static_cast<float> (2.0 * rate));
    setModelRates (rate);
    // For example, 0.025 s at 48 kHz gives 1200 samples.
    crossfadeLength = std::floor (crossfadeSeconds * static_cast<float> (rate));
}

void AmpSwitcher::setTwiceRate (bool shouldRunTwiceRate)
{
    twiceRate = shouldRunTwiceRate;
    // Filters are cleared and redesigned only when twice-rate turns on, so no state from an
    // earlier twice-rate run carries over.
    if (twiceRate)
    {
        for (auto& filter : oversamplers)
        {
            filter.clearState();
            filter.setSampleRate (static_cast<float> (2.0 * sessionRate));
            filter.updateCoefficients();
        }
    }
    // At twice the rate the models receive 2n samples per block, so their filters are designed for
    // that rate.
    setModelRates (twiceRate ? 2.0 * sessionRate : sessionRate);
}

void AmpSwitcher::activate (AmpModelId id, const Settings& settings)
{
    if (auto* model = modelFor (id))
    {
        model->reset();
        for (int k = 0; k < numKnobs; ++k)
            model->setKnob (static_cast<AmpKnob> (k), settings.knobs[(size_t) k]);
        model->on = settings.on == 1.0f;
        model->updateCoefficients();
    }
}

void AmpSwitcher::startWith (AmpModelId id, const Settings& settings)
{
    targetAmp = id;
    activate (id, settings);
    fading = false;
    // With current, incoming and target equal, process starts no fade on the next block.
    currentAmp = incomingAmp = targetAmp;
}

void AmpSwitcher::setCurrentOn (float value) noexcept
{
    if (auto* model = modelFor (currentAmp))
        model->on = value == 1.0f;
}

void AmpSwitcher::setCurrentKnob (AmpKnob knob, float value)
{
    if (auto* model = modelFor (currentAmp))
    {
        model->setKnob (knob, value);
        model->updateForKnob (knob);
    }
}

void AmpSwitcher::followSwitches (bool ampOn, std::int16_t type, std::int16_t channel) noexcept
{
    if (! ampOn)
    {
        targetAmp = AmpModelId::none();
        return;
    }
    // After an off switch the target is (3, 3), so an out-of-range type keeps 3 and the target
    // still names no model.
    if (type >= 0 && type <= 2) targetAmp.type = type;
    if (channel == 0 || channel == 1) targetAmp.channel = channel;
}

void AmpSwitcher::runModel (AmpModelBase& model, float* left, float* right, int n, bool stereo,
                            OversamplingFilter& up, OversamplingFilter& down) noexcept
{
    if (! twiceRate)
    {
        if (stereo) model.processStereo (left, right, n);
        else        model.processMono (left, n);
        return;
    }

    // Twice the rate: zero stuffing with a gain of 2, then every second output.
    float* upL = oversampledL.get();
    float* upR = oversampledR.get();
    for (int i = 0; i < n; ++i)
    {
        // Each input sample is followed by a zero. The gain of 2 restores the level that the
        // interleaved zeros halve.
        upL[2 * i]     = static_cast<float> (up.processLeft (2.0 * left[i]));
        upL[2 * i + 1] = static_cast<float> (up.processLeft (0.0));
    }
    if (stereo)
        for (int i = 0; i < n; ++i)
        {
            upR[2 * i]     = static_cast<float> (up.processRight (2.0 * right[i]));
            upR[2 * i + 1] = static_cast<float> (up.processRight (0.0));
        }

    if (stereo) model.processStereo (upL, upR, 2 * n);
    else        model.processMono (upL, 2 * n);

    for (int i = 0; i < n; ++i)
    {
        left[i] = static_cast<float> (down.processLeft (upL[2 * i]));
        // The odd outputs are discarded, but they still pass through the down filter so its state
        // advances at the doubled rate.
        down.processLeft (upL[2 * i + 1]);
    }
    if (stereo)
        for (int i = 0; i < n; ++i)
        {
            right[i] = static_cast<float> (down.processRight (upR[2 * i]));
            down.processRight (upR[2 * i + 1]);
        }
}

bool AmpSwitcher::process (float* left, float* right, int n, bool stereoPath, bool stereoOutput,
                           const Settings& settings)
{
    // The dry copy is taken before the current model overwrites the buffers. With mono output, the
    // right copy repeats the left.
    std::copy (left, left + n, inputCopyL.get());
    if (stereoOutput) std::copy (right, right + n, inputCopyR.get());
    else              std::copy (left, left + n, inputCopyR.get());

    if (auto* model = modelFor (currentAmp))
        runModel (*model, left, right, n, stereoPath, oversamplers[0], oversamplers[1]);

    if (! (targetAmp == incomingAmp))
    {
        fadeGain = 1.0f;
        // A new switch restarts the fade from full current, even mid-fade. At 1200 samples the
        // step is −1/1200; a length below 1 gives −1, ending the fade on the first sample.
        fadeStep = crossfadeLength >= 1.0f ? -1.0f / crossfadeLength : -1.0f;
        fading = true;
    }

    if (! fading)
        return false;

    // True only in the block where the target changed; later blocks of the same fade return false.
    const bool switchedIn = ! (incomingAmp == targetAmp);
    if (switchedIn)
    {
        activate (targetAmp, settings);
        incomingAmp = targetAmp;
    }
    runCrossfade (left, right, n, stereoPath, stereoOutput);
    return switchedIn;
}

void AmpSwitcher::runCrossfade (float* left, float* right, int n, bool stereoPath, bool stereoOutput) noexcept
{
    // The incoming model runs on the dry copies with its own filter pair, so the current model's
    // oversampling state is undisturbed. If it names no model, the copies stay dry and the fade
    // goes to the unprocessed input.
    if (auto* model = modelFor (incomingAmp))
        runModel (*model, inputCopyL.get(), inputCopyR.get(), n, stereoPath, oversamplers[2], oversamplers[3]);

    constexpr float silentGain = 1.0e-15f;
    for (int i = 0; i < n; ++i)
    {
        // The gain steps before mixing and snaps to 0 once it crosses silentGain, so the last
        // samples are fully the incoming model's output.
        if (fadeGain > silentGain)
        {
            fadeGain += fadeStep;
            if (fadeGain <= silentGain)
                fadeGain = 0.0f;
        }
        left[i] = fadeGain * left[i] + (1.0f - fadeGain) * inputCopyL[(size_t) i];
        // With mono output the right buffer is left as the current model wrote it.
        if (stereoOutput)
            right[i] = fadeGain * right[i] + (1.0f - fadeGain) * inputCopyR[(size_t) i];
    }

    // The incoming model takes over at the end of the block in which the fade ended.
    if (fadeGain <= silentGain)
    {
        fading = false;
        // If the incoming name is none, the current model becomes none too, and the signal then
        // passes unchanged.
        currentAmp = incomingAmp;
    }
}
