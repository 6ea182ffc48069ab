/*
 * Stores the sample rate, then sets up the two 130 Hz input high-passes, the three network stages,
 * both tubes and the power section for it; reset covers the same members.
 */
#include "dsp/amps/TarqAmpLead.h"

void TarqAmpLead::setSampleRate (float rate)
{
    ModuleBase::setSampleRate (rate);
    setCutoff (inputHighPass1, rate, inputHighPassHz);
    setCutoff (inputHighPass2, rate, inputHighPassHz);
    designStages (rate);
    firstTube.setSampleRate (rate);
    secondTube.setSampleRate (rate);
    setCutoff (powerHighPass, rate, powerHighPassHz);
    power.setSampleRate (rate);
    setCutoff (outputHighPass, rate, outputHighPassHz);
}

void TarqAmpLead::reset()
{
    resetStages();
    resetAll (inputHighPass1, inputHighPass2, firstTube, secondTube, powerHighPass, power, outputHighPass);
}
