#pragma once

#include "dsp/amps/AmpModelBase.h"
#include "dsp/amps/ChainPipeline.h"
#include "dsp/amps/ChainSample.h"
#include "dsp/filters/OnePole.h"


// The processing loop shared by the amplifier models. A model writes its chain
// once, as `template <int n> auto stageGroups()` returning a tuple of callables
// on ChainSample<n>& (mono n = 1, stereo n = 2) that together run its stages in
// chain order; the frame runs them over the host's buffers through a
// ChainPipeline (inlined: no virtual call per sample). A model that is not on
// leaves the buffers untouched.
template <typename Model>
class AmpModelFrame : public AmpModelBase
{
public:
    void processStereo (float* left, float* right, int numSamples) final
    {
        float* const channels[] { left, right };
        run<2> (channels, numSamples);
    }

    void processMono (float* samples, int numSamples) final
    {
        float* const channels[] { samples };
        run<1> (channels, numSamples);
    }

protected:
    // Set-up helpers for the models' setSampleRate and reset.
    static void setCutoff (OnePole& filter, float rate, float cutoffHz) noexcept
    {
        filter.setSampleRate (rate);
        filter.setCutoff (cutoffHz);
    }

    template <typename... Stages>
    static void design (float rate, Stages&... stages)
    {
        ((stages.setSampleRate (rate), stages.computeAnalogCoefficients()), ...);
    }

    template <typename... Parts>
    static void resetAll (Parts&... parts) noexcept
    {
        (parts.reset(), ...);
    }

private:
    template <int n>
    void run (float* const* channels, int numSamples) noexcept
    {
        if (! on)
            return;

        auto groups = static_cast<Model&> (*this).template stageGroups<n>();
        ChainPipeline<n, decltype (groups)> (groups, channels).run (numSamples);
    }
};
