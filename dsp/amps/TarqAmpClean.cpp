/*
 * Stores the sample rate, then sets up each stage of the clean chain for it in chain order; reset
 * resets the same stages.
 */
#include "dsp/amps/TarqAmpClean.h"

void TarqAmpClean::setSampleRate (float rate)
{
    ModuleBase::setSampleRate (rate);
    designStages (rate);
    tube.setSampleRate (rate);
    setCutoff (powerHighPass, rate, powerHighPassHz);
    power.setSampleRate (rate);
    setCutoff (outputHighPass, rate, outputHighPassHz);
}

void TarqAmpClean::reset()
{
    resetStages();
    resetAll (tube, powerHighPass, power, outputHighPass);
}
