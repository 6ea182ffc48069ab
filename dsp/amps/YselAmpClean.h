/*
 * Declares the Ysel clean model. The knob setters only store values in gainToneStack and
 * presenceMaster, and the coefficients change once updateForKnob or updateCoefficients recomputes
 * them. stageGroups returns the per-sample chain as a tuple of lambdas, one per group, each
 * working in place on a ChainSample<n>. The groups run in tuple order. The tube and power stages
 * keep per-channel state that setSampleRate and reset prepare.
 */
#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/PowerStage.h"
#include "dsp/amps/TubeStage.h"
#include "dsp/amps/YselCleanGainTS.h"
#include "dsp/amps/YselMasterPresence.h"
#include "dsp/filters/OnePole.h"

#include <tuple>

// The Ysel Clean channel: the tone network with the gain pot after it, a gentle
// tube stage, the presence and master network and the power stage.
class YselAmpClean final : public AmpModelFrame<YselAmpClean>
{
public:
    static constexpr float inputHighPassHz = 50.0f;
    static constexpr float tubeHighPassHz = 20.0f;
    static constexpr float outputHighPassHz = 20.0f;
    static constexpr double tubeDrive = 0.25;
    static constexpr double tubeCutoffHz = 15000.0;
    // The tube's small-signal gain is 95.5 × drive, here 95.5 × 0.25 ≈ 23.9; this factor of 4,
    // applied after the 20 Hz high-pass, lifts it to about 95.5.
    static constexpr double tubeOutputGain = 4.0;
    static constexpr double powerBias = 0.2;
    static constexpr float powerFeedbackCutoffHz = 380.0f;
    static constexpr double powerFeedbackGain = 0.3;
    static constexpr double powerInputGain = 5.0;
    static constexpr double outputGain = 1.25;

    void setGain (float value) override { gainToneStack.setGain (value); }
    void setLow (float value) override { gainToneStack.setLow (value); }
    void setMid (float value) override { gainToneStack.setMid (value); }
    void setHigh (float value) override { gainToneStack.setHigh (value); }
    void setPresence (float value) override { presenceMaster.setPresence (value); }
    void setMaster (float value) override { presenceMaster.setMaster (value); }

    void updateCoefficients() override;
    void updateGainToneStack() { gainToneStack.computeAnalogCoefficients(); }
    void updatePresenceMaster() { presenceMaster.computeAnalogCoefficients(); }
    void updateForKnob (AmpKnob knob) override;

    void setSampleRate (float rate) override;
    void reset() override;

    const YselCleanGainTS& getGainToneStack() const noexcept { return gainToneStack; }
    const YselMasterPresence& getPresenceMaster() const noexcept { return presenceMaster; }

    // The tube's drive and integrate are separate groups: the tanh in drive reads only the sample
    // it is given, while integrate carries the tube's recursion.
    template <int n>
    auto stageGroups() noexcept
    {
        using Sample = ChainSample<n>;
        return std::tuple {
            [this] (Sample& x) { x.highpass (inputHighPass); },
            [this] (Sample& x) { x.filter (gainToneStack); },
            [this] (Sample& x) { tube.drive (x); },
            [this] (Sample& x) { tube.integrate (x); },
            [this] (Sample& x)
            {
                x.highpass (tubeHighPass);
                x = tubeOutputGain * x;
            },
            [this] (Sample& x) { x.filter (presenceMaster); },
            [this] (Sample& x) { power.processWithFeedback (x, powerFeedbackGain, powerInputGain); },
            [this] (Sample& x)
            {
                x.highpass (outputHighPass);
                x = outputGain * x;
            },
        };
    }

private:
    YselCleanGainTS gainToneStack;
    YselMasterPresence presenceMaster;
    OnePole inputHighPass;
    OnePole tubeHighPass;
    // Until setSampleRate runs, the tube's m is 0, so its integrator never moves and the stage
    // outputs 0.
    TubeStage tube { tubeDrive, tubeCutoffHz };
    PowerStage power { powerBias, powerFeedbackCutoffHz };
    OnePole outputHighPass;
};
