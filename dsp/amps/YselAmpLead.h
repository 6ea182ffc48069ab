/*
 * Declares the Ysel drive model. The knob setters only store values in gainStage, toneStack and
 * presenceMaster, which take effect when updateCoefficients or updateForKnob redesigns them.
 * stageGroups lays out the per-sample chain as a tuple of in-place lambdas run in tuple order. Two
 * PowerStage members act as feedback shapers, one as preamp and one as power stage; each reads the
 * previous sample's low-passed output before shaping the current one.
 */
#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/PowerStage.h"
#include "dsp/amps/TubeStage.h"
#include "dsp/amps/YselLeadGain.h"
#include "dsp/amps/YselLeadTS.h"
#include "dsp/amps/YselMasterPresence.h"
#include "dsp/filters/OnePole.h"

#include <tuple>

// The Ysel Drive channel: the gain network into a hot preamp shaper, a tube
// stage, the tone stack, the presence and master network and the power stage.
class YselAmpLead final : public AmpModelFrame<YselAmpLead>
{
public:
    static constexpr float inputHighPassHz = 250.0f;
    static constexpr float outputHighPassHz = 20.0f;
    static constexpr double tubeDrive = 1.0;
    static constexpr double tubeCutoffHz = 10000.0;
    static constexpr double preampBias = 2.0;
    static constexpr float preampFeedbackCutoffHz = 60.0f;
    static constexpr double preampInputGain = 1.585;
    static constexpr double preampDrive = 20.0;
    // Applied before the 250 Hz high-pass, which sits between the preamp shaper and the tube
    // rather than at the chain's input.
    static constexpr double tubeInputGain = 5.0;
    static constexpr double toneStackGain = 4.0;
    static constexpr double powerBias = 0.2;
    static constexpr float powerFeedbackCutoffHz = 600.0f;
    static constexpr double powerFeedbackGain = 0.5;
    static constexpr double outputGain = 2.0;

    void setGain (float value) override { gainStage.setGain (value); }
    void setLow (float value) override { toneStack.setLow (value); }
    void setMid (float value) override { toneStack.setMid (value); }
    void setHigh (float value) override { toneStack.setHigh (value); }
    void setPresence (float value) override { presenceMaster.setPresence (value); }
    void setMaster (float value) override { presenceMaster.setMaster (value); }

    void updateCoefficients() override;
    void updateGain() { gainStage.computeAnalogCoefficients(); }
    void updateToneStack() { toneStack.computeAnalogCoefficients(); }
    void updatePresenceMaster() { presenceMaster.computeAnalogCoefficients(); }
    void updateForKnob (AmpKnob knob) override;

    void setSampleRate (float rate) override;
    void reset() override;

    const YselLeadGain& getGainStage() const noexcept { return gainStage; }
    const YselLeadTS& getToneStack() const noexcept { return toneStack; }
    const YselMasterPresence& getPresenceMaster() const noexcept { return presenceMaster; }

    // The gain network comes first, ahead of the preamp and the high-pass, and the tube's drive
    // and integrate are kept as separate groups.
    template <int n>
    auto stageGroups() noexcept
    {
        using Sample = ChainSample<n>;
        return std::tuple {
            [this] (Sample& x) { x.filter (gainStage); },
            [this] (Sample& x)
            {
                // Here the feedback is subtracted after the 1.585 input gain and before the drive
                // of 20, unlike processWithFeedback; with zero feedback, x = 0.01 enters the
                // shaper as 0.317.
                x = (preampInputGain * x - preamp.previousFeedback (x)) * preampDrive;
                preamp.process (x);
            },
            [this] (Sample& x)
            {
                x = tubeInputGain * x;
                x.highpass (inputHighPass);
            },
            [this] (Sample& x) { tube.drive (x); },
            [this] (Sample& x) { tube.integrate (x); },
            [this] (Sample& x)
            {
                x.filter (toneStack);
                x = toneStackGain * x;
            },
            [this] (Sample& x) { x.filter (presenceMaster); },
            [this] (Sample& x)
            {
                // Equivalent to processWithFeedback with an input gain of 1: half the previous
                // sample's low-passed output is subtracted before shaping.
                x = x - powerFeedbackGain * power.previousFeedback (x);
                power.process (x);
            },
            [this] (Sample& x)
            {
                x.highpass (outputHighPass);
                x = outputGain * x;
            },
        };
    }

private:
    OnePole inputHighPass;
    YselLeadGain gainStage;
    YselLeadTS toneStack;
    YselMasterPresence presenceMaster;
    PowerStage preamp { preampBias, preampFeedbackCutoffHz };
    // A drive of 1.0 gives a small-signal tube gain of about 95.5, against about 23.9 for the
    // clean channel's 0.25.
    TubeStage tube { tubeDrive, tubeCutoffHz };
    PowerStage power { powerBias, powerFeedbackCutoffHz };
    OnePole outputHighPass;
};
