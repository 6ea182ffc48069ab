#pragma once

#include "dsp/amps/PowerStage.h"
#include "dsp/amps/TarqAmpBase.h"
#include "dsp/amps/TubeStage.h"
#include "dsp/filters/OnePole.h"

#include <tuple>

// The Tarq Drive channel: two 130 Hz high-passes, the input and gain networks, a
// hot tube stage, the tone stack, a second tube stage and the power stage.
class TarqAmpLead final : public TarqAmpBase<TarqAmpLead>
{
public:
    static constexpr float inputHighPassHz = 130.0f;
    static constexpr float powerHighPassHz = 20.0f;
    static constexpr float outputHighPassHz = 20.0f;
    static constexpr double firstTubeDrive = 0.25;
    static constexpr double firstTubeCutoffHz = 10000.0;
    static constexpr double secondTubeDrive = 0.014;
    static constexpr double secondTubeCutoffHz = 7560.0;
    static constexpr double powerBias = 0.2;
    static constexpr float powerFeedbackCutoffHz = 50.0f;
    static constexpr double powerFeedbackGain = 0.5;
    static constexpr double powerInputGain = 5.0;
    static constexpr double outputGain = 1.2;

    void setSampleRate (float rate) override;
    void reset() override;

    // The chain in order, one group per stage, the tubes split so that their
    // input tanh, which depends on nothing before it, runs apart from their
    // integrators (ChainPipeline then overlaps the groups).
    template <int n>
    auto stageGroups() noexcept
    {
        using Sample = ChainSample<n>;
        return std::tuple {
            [this] (Sample& x) { x.highpass (inputHighPass1); },
            [this] (Sample& x) { x.highpass (inputHighPass2); },
            [this] (Sample& x) { x.filter (input); },
            [this] (Sample& x) { x.filter (gainStage); },
            [this] (Sample& x) { firstTube.drive (x); },
            [this] (Sample& x) { firstTube.integrate (x); },
            [this] (Sample& x) { x.filter (toneStack); },
            [this] (Sample& x) { secondTube.drive (x); },
            [this] (Sample& x) { secondTube.integrate (x); },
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
    OnePole inputHighPass1;
    OnePole inputHighPass2;
    OnePole powerHighPass;
    TubeStage firstTube { firstTubeDrive, firstTubeCutoffHz };
    TubeStage secondTube { secondTubeDrive, secondTubeCutoffHz };
    PowerStage power { powerBias, powerFeedbackCutoffHz };
    OnePole outputHighPass;
};
