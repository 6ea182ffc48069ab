/*
 * A CRTP base for the two Dorn models holding the shared parts. The knob setters only store
 * values. updateCoefficients redesigns every stage, while updateForKnob redesigns just the stage
 * behind one knob. setSampleRate sets each part in chain order and restarts the master glide.
 * frontGroups yields the first four pipeline groups, to which each model appends its own power and
 * output groups.
 */
#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/DornGain.h"
#include "dsp/amps/DornPresence.h"
#include "dsp/amps/DornTS.h"
#include "dsp/amps/PowerStage.h"
#include "dsp/amps/TubeStage.h"
#include "dsp/filters/OnePole.h"
#include "dsp/filters/SmoothVolume.h"

#include <tuple>

// What the two Dorn models share: the same members, knob handling and rate
// set-up. The master is a plain gain gliding to the knob value, not an analog
// stage. Model supplies tubeDrive, tubeCutoffHz, its chain and its reset.
template <typename Model>
class DornAmpBase : public AmpModelFrame<Model>
{
public:
    static constexpr float highPassHz = 20.0f;
    static constexpr double powerBias = 0.2;
    static constexpr float powerFeedbackCutoffHz = 20.0f;
    // Scales power.previousFeedback, which both models subtract from the power-stage input.
    static constexpr double powerFeedbackGain = 0.2;

    // A new value is heard only after updateForKnob or updateCoefficients redesigns the stage.
    void setGain (float value) override { gainStage.setGain (value); }
    void setLow (float value) override { toneStack.setLow (value); }
    void setMid (float value) override { toneStack.setMid (value); }
    void setHigh (float value) override { toneStack.setHigh (value); }
    void setPresence (float value) override { presence.setPresence (value); }
    // Only stores the target; startMasterRamp glides to it.
    void setMaster (float value) override { master.setTarget (value); }

    void updateCoefficients() override
    {
        updateGain();
        updateToneStack();
        updatePresence();
        startMasterRamp();
    }

    void updateGain() { gainStage.computeAnalogCoefficients(); }
    void updateToneStack() { toneStack.computeAnalogCoefficients(); }
    void updatePresence() { presence.computeAnalogCoefficients(); }
    void startMasterRamp() noexcept { master.startRamp(); }

    void updateForKnob (AmpKnob knob) override
    {
        switch (knob)
        {
            case AmpKnob::gain: updateGain(); break;
            // The three tone knobs share one stage, so any of them redesigns the whole tone stack.
            case AmpKnob::low:
            case AmpKnob::mid:
            case AmpKnob::high: updateToneStack(); break;
            case AmpKnob::presence: updatePresence(); break;
            case AmpKnob::master: startMasterRamp(); break;
        }
    }

    void setSampleRate (float rate) override
    {
        ModuleBase::setSampleRate (rate);
        tube.setSampleRate (rate);
        this->setCutoff (tubeHighPass, rate, highPassHz);
        this->design (rate, gainStage, toneStack);
        power.setSampleRate (rate);
        this->setCutoff (outputHighPass, rate, highPassHz);
        this->design (rate, presence);
        master.setSampleRate (rate);
        // Restarts the master glide once its rate is set.
        startMasterRamp();
    }

    const DornGain& getGainStage() const noexcept { return gainStage; }
    const DornTS& getToneStack() const noexcept { return toneStack; }
    const DornPresence& getPresenceStage() const noexcept { return presence; }
    const SmoothVolume& getMaster() const noexcept { return master; }

protected:
    // Everything but the master, whose reset rule differs between the models.
    void resetStages() noexcept
    {
        this->resetAll (tube, tubeHighPass, gainStage, toneStack, power, outputHighPass, presence);
    }

    // The head of both chains: gain and tone stages, then the tube stage.
    template <int n>
    auto frontGroups() noexcept
    {
        using Sample = ChainSample<n>;
        // Four separate groups, so the pipeline can skew the gain stage, tone stack, tube drive
        // and tube integration by one sample each.
        return std::tuple {
            [this] (Sample& x) { x.filter (gainStage); },
            [this] (Sample& x) { x.filter (toneStack); },
            [this] (Sample& x) { tube.drive (x); },
            [this] (Sample& x) { tube.integrate (x); },
        };
    }

    template <int n>
    void applyMaster (ChainSample<n>& x) noexcept
    {
        // Stereo uses the two-channel path. Mono names SmoothVolume::process directly, so no
        // virtual dispatch occurs per sample.
        if constexpr (ChainSample<n>::stereo)
            master.processStereo (&x[0], &x[1]);
        else
            master.SmoothVolume::process (&x[0]);
    }

    DornGain gainStage;
    DornTS toneStack;
    OnePole tubeHighPass;
    TubeStage tube { Model::tubeDrive, Model::tubeCutoffHz };
    PowerStage power { powerBias, powerFeedbackCutoffHz };
    OnePole outputHighPass;
    DornPresence presence;
    SmoothVolume master;
};
