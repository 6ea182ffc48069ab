#pragma once

#include "dsp/amps/DornAmpBase.h"

#include <tuple>

// The Dorn Clean channel: gain and tone stages, an almost linear tube stage, the
// presence boost before the power stage. Its master jumps on every switch-in.
class DornAmpClean final : public DornAmpBase<DornAmpClean>
{
public:
    static constexpr double tubeDrive = 0.0003;
    static constexpr double tubeCutoffHz = 22050.0;
    static constexpr double powerDrive = 6.0;
    static constexpr double powerInputGain = 0.175;
    static constexpr double outputGain = -1.6;

    // The master returns to silence and jumps to its target at the next ramp.
    void reset() override
    {
        resetStages();
        master.reset();
    }

    template <int n>
    auto stageGroups() noexcept
    {
        using Sample = ChainSample<n>;
        return std::tuple_cat (frontGroups<n>(), std::tuple {
            [this] (Sample& x)
            {
                x.highpass (tubeHighPass);
                x = (x - powerFeedbackGain * power.previousFeedback (x)) * powerDrive;
                x.filter (presence);
                x = powerInputGain * x;
                power.process (x);
            },
            [this] (Sample& x)
            {
                x.highpass (outputHighPass);
                x = outputGain * x;
                applyMaster (x);
            },
        });
    }
};
