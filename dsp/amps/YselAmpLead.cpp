/*
 * Sends knob changes to whichever of the three analog networks holds the knob, and passes the
 * sample rate and reset on to every stage of the drive chain.
 */
#include "dsp/amps/YselAmpLead.h"

void YselAmpLead::updateCoefficients()
{
    updateGain();
    updateToneStack();
    updatePresenceMaster();
}

void YselAmpLead::updateForKnob (AmpKnob knob)
{
    // Each knob redesigns only the network that holds it; the switch has no default, so a value
    // outside these six cases leaves every coefficient as it was.
    switch (knob)
    {
        case AmpKnob::gain: updateGain(); break;
        case AmpKnob::low:
        case AmpKnob::mid:
        case AmpKnob::high: updateToneStack(); break;
        case AmpKnob::presence:
        case AmpKnob::master: updatePresenceMaster(); break;
    }
}

void YselAmpLead::setSampleRate (float rate)
{
    ModuleBase::setSampleRate (rate);
    tube.setSampleRate (rate);
    setCutoff (inputHighPass, rate, inputHighPassHz);
    design (rate, gainStage, toneStack);
    preamp.setSampleRate (rate);
    power.setSampleRate (rate);
    design (rate, presenceMaster);
    setCutoff (outputHighPass, rate, outputHighPassHz);
}

void YselAmpLead::reset()
{
    resetAll (inputHighPass, gainStage, toneStack, presenceMaster, preamp, tube, power, outputHighPass);
}
