#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/TarqGain.h"
#include "dsp/amps/TarqInput.h"
#include "dsp/amps/TarqTSPresenceMaster.h"

// What the two Tarq models share: the input network, the gain network holding the
// gain knob and the tone stack holding the other five knobs.
template <typename Model>
class TarqAmpBase : public AmpModelFrame<Model>
{
public:
    void setGain (float value) override { gainStage.gain = value; }
    void setLow (float value) override { toneStack.low = value; }
    void setMid (float value) override { toneStack.mid = value; }
    void setHigh (float value) override { toneStack.high = value; }
    void setPresence (float value) override { toneStack.presence = value; }
    void setMaster (float value) override { toneStack.master = value; }

    void updateCoefficients() override
    {
        input.computeAnalogCoefficients();
        gainStage.computeAnalogCoefficients();
        toneStack.computeAnalogCoefficients();
    }

    void updateGain() { gainStage.computeAnalogCoefficients(); }
    void updateToneStack() { toneStack.computeAnalogCoefficients(); }

    void updateForKnob (AmpKnob knob) override
    {
        if (knob == AmpKnob::gain)
            updateGain();
        else
            updateToneStack();
    }

    const TarqInput& getInputStage() const noexcept { return input; }
    const TarqGain& getGainStage() const noexcept { return gainStage; }
    const TarqTSPresenceMaster& getToneStack() const noexcept { return toneStack; }

protected:
    // Rate and design of the three stages, in chain order.
    void designStages (float rate) { this->design (rate, input, gainStage, toneStack); }

    void resetStages() noexcept { this->resetAll (input, gainStage, toneStack); }

    TarqInput input;
    TarqGain gainStage;
    TarqTSPresenceMaster toneStack;
};
