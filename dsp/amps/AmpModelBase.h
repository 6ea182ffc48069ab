#pragma once

#include "dsp/amps/ModuleBase.h"

// The six front-panel knobs of an amplifier model.
enum class AmpKnob { gain, low, mid, high, presence, master };

// What the processor needs of every amplifier model: the knob setters, the
// design of every stage at once when the model is switched in, and the
// redesign of just the stage that holds a changed knob.
class AmpModelBase : public ModuleBase
{
public:
    virtual void setGain (float value) = 0;
    virtual void setLow (float value) = 0;
    virtual void setMid (float value) = 0;
    virtual void setHigh (float value) = 0;
    virtual void setPresence (float value) = 0;
    virtual void setMaster (float value) = 0;

    // Designs every stage in chain order.
    virtual void updateCoefficients() = 0;

    // Redesigns the stage that owns the knob (the stage then glides to it).
    virtual void updateForKnob (AmpKnob knob) = 0;

    void setKnob (AmpKnob knob, float value)
    {
        switch (knob)
        {
            case AmpKnob::gain:     setGain (value); break;
            case AmpKnob::low:      setLow (value); break;
            case AmpKnob::mid:      setMid (value); break;
            case AmpKnob::high:     setHigh (value); break;
            case AmpKnob::presence: setPresence (value); break;
            case AmpKnob::master:   setMaster (value); break;
        }
    }
};
