/*
 * Sends each knob change to the network that holds that knob, and passes the sample rate and reset
 * on to every stage of the clean chain.
 */
#include "dsp/amps/YselAmpClean.h"

void YselAmpClean::updateCoefficients()
{
    updateGainToneStack();
    updatePresenceMaster();
}

void YselAmpClean::updateForKnob (AmpKnob knob)
{
    // Gain, low, mid and high all belong to gainToneStack, so every knob except these two
    // redesigns that network.
    if (knob == AmpKnob::presence || knob == AmpKnob::master)
        updatePresenceMaster();
    else
        updateGainToneStack();
}

void YselAmpClean::setSampleRate (float rate)
{
    ModuleBase::setSampleRate (rate);
    tube.setSampleRate (rate);
    setCutoff (inputHighPass, rate, inputHighPassHz);
    setCutoff (tubeHighPass, rate, tubeHighPassHz);
    design (rate, gainToneStack, presenceMaster);
    power.setSampleRate (rate);
    setCutoff (outputHighPass, rate, outputHighPassHz);
}

void YselAmpClean::reset()
{
    resetAll (gainToneStack, presenceMaster, inputHighPass, tubeHighPass, tube, power, outputHighPass);
}
