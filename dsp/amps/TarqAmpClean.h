#pragma once

#include "dsp/amps/PowerStage.h"
#include "dsp/amps/TarqAmpBase.h"
#include "dsp/amps/TubeStage.h"
#include "dsp/filters/OnePole.h"

#include <tuple>

// The Tarq Clean channel: the input and gain networks and the tone stack, one
// gentle wide-band tube stage and the power stage.
class TarqAmpClean final : public TarqAmpBase<TarqAmpClean>
{
public:
    static constexpr float powerHighPassHz = 20.0f;
    static constexpr float outputHighPassHz = 20.0f;
    static constexpr double tubeDrive = 0.038;
    static constexpr double tubeCutoffHz = 22000.0;
    static constexpr double powerBias = 0.2;
    static constexpr float powerFeedbackCutoffHz = 500.0f;
    static constexpr double powerFeedbackGain = 0.7;
    static constexpr double powerInputGain = 5.0;
    static constexpr double outputGain = 0.75;

    void setSampleRate (float rate) override;
    void reset() override;

    // The chain in order, one group per stage, the tube split so that its input
    // tanh, which depends on nothing before it, runs apart from its integrator
    // (ChainPipeline then overlaps the groups).
    template <int n>
    auto stageGroups() noexcept
    {
        using Sample = ChainSample<n>;
        return std::tuple {
            [this] (Sample& x) { x.filter (input); },
            [this] (Sample& x) { x.filter (gainStage); },
            [this] (Sample& x) { x.filter (toneStack); },
            [this] (Sample& x) { tube.drive (x); },
            [this] (Sample& x) { tube.integrate (x); },
            [this] (Sample& x) { x.highpass (powerHighPass); },
            [this] (Sample& x) { power.processWithFeedback (x, powerFeedbackGain, powerInputGain); },
            [this] (Sample& x)
            {
                x.highpass (outputHighPass);
                x = x * outputGain;
            },
        };
    }

private:
    TubeStage tube { tubeDrive, tubeCutoffHz };
    OnePole powerHighPass;
    PowerStage power { powerBias, powerFeedbackCutoffHz };
    OnePole outputHighPass;
};
