#pragma once

#include "dsp/amps/DornAmpBase.h"

#include <tuple>

// The Dorn Drive channel: gain and tone stages into a tube stage and the power
// stage, the presence boost at the end. Its master glides in on every switch-in.
class DornAmpLead final : public DornAmpBase<DornAmpLead>
{
public:
    static constexpr double tubeDrive = 0.05;
    static constexpr double tubeCutoffHz = 10000.0;
    static constexpr double outputGain = -0.1;

    // Starts a master glide from the gain last reached, so that after the knob
    // copy of a switch-in the master glides to the new value.
    void reset() override
    {
        resetStages();
        startMasterRamp();
    }

    template <int n>
    auto stageGroups() noexcept
    {
        using Sample = ChainSample<n>;
        return std::tuple_cat (frontGroups<n>(), std::tuple {
            [this] (Sample& x)
            {
                x.highpass (tubeHighPass);
                x = x - powerFeedbackGain * power.previousFeedback (x);
                power.process (x);
            },
            [this] (Sample& x)
            {
                x.highpass (outputHighPass);
                x.filter (presence);
                x = outputGain * x;
                applyMaster (x);
            },
        });
    }
};
