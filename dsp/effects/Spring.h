#pragma once

#include "dsp/amps/ModuleBase.h"
#include "dsp/effects/spring/SpringLanes.h"
#include "dsp/effects/spring/SpringLowpassFilter.h"
#include "dsp/effects/spring/TrellEq.h"
#include "dsp/effects/spring/TrellLowDS.h"

#include <array>

// Spring reverb: two delayed copies of the input pass through dispersion
// stages; their average is shaped by the resonant equaliser and a steep
// low-pass and added to the dry signal with a gliding mix. The mix glide is
// single precision; everything else runs in double.
//
// The stages normally run as lanes of a vector (`SpringLanes`); the plain
// per-sample path gives the same output to the bit and is kept as its reference.
class Spring : public ModuleBase
{
public:
    enum class Path
    {
        scalar,       // the stages one sample and one channel at a time
        sse2,         // lanes, two doubles to a vector
        fastest       // lanes, four doubles to a vector where the processor has AVX2
    };

    static constexpr int lineLength = 16384;
    static constexpr float dispersionFrequencyHz = 5500.0f;
    static constexpr float tapDelay1Seconds = 0.035833f;
    static constexpr float tapDelay2Seconds = 0.042343f;
    static constexpr float tapGain1Value = 1.0f;
    static constexpr float tapGain2Value = 0.927083f;
    static constexpr int numStages1 = 50;
    static constexpr int numStages2 = 55;
    static constexpr float allpassCoefficientValue = 0.7f;
    static constexpr float feedbackValue = -0.71354f;
    static constexpr float loopLength1Seconds = 0.06f;
    static constexpr float loopLength2Seconds = 0.0677f;
    static constexpr float tapSpacingFactorValue = 0.5f;
    static constexpr float innerTapGains1[2] { 0.081249f, 0.096875f };
    static constexpr float innerTapGains2[2] { 0.095833f, 0.090625f };
    static constexpr float equaliserResonanceHz = 10.0f;
    static constexpr float equaliserBandwidthHz = 2250.0f;

    explicit Spring (Path path = Path::fastest) noexcept;

    void setSampleRate (float rate) override;
    void reset() override;
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    void setOn (float value);
    void setMix (float value);

    static constexpr int modulationDepth1For (float rate) noexcept { return TrellLowDS::decimationFor (rate); }
    static constexpr int modulationDepth2For (float rate) noexcept
    {
        if (rate < 34050.0f)  return 3;
        if (rate < 68000.0f)  return 5;
        if (rate < 136000.0f) return 10;
        return 20;
    }

    bool isActive() const noexcept { return active; }
    float getCurrentMix() const noexcept { return currentMix; }
    int getGlideLength() const noexcept { return glideLength; }
    int getTapDelay1() const noexcept { return tapDelay1; }
    int getTapDelay2() const noexcept { return tapDelay2; }
    const TrellLowDS& getDispersion1() const noexcept { return dispersion1; }
    const TrellLowDS& getDispersion2() const noexcept { return dispersion2; }
    const TrellEq& getEqualiser() const noexcept { return equaliser; }
    bool usesLanes() const noexcept { return vectorised; }
    bool usesAvx2() const noexcept { return vectorised && lanes.usesAvx2(); }

private:
    static constexpr int lineMask = lineLength - 1;

    void updateActive();
    void snapMix() noexcept;
    void startMixGlide() noexcept;
    float nextMix() noexcept;
    void processStereoLanes (float* left, float* right, int numSamples) noexcept;
    void processMonoLanes (float* samples, int numSamples) noexcept;

    bool mixNotZero = false;
    bool active = false;
    float mix = 0.0f;
    float mixStep = 0.0f;
    float currentMix = 0.0f;
    float mixSeen = 0.0f;
    int mixCounter = 2048;
    int glideLength = 2048;
    float glideScale = 1.0f / 2048.0f;
    int tapDelay1 = 0, tapDelay2 = 0;
    float tapGain1 = tapGain1Value, tapGain2 = tapGain2Value;
    TrellLowDS dispersion1, dispersion2;
    std::array<double, lineLength> inputLineLeft {}, inputLineRight {};
    int writeIndex = 0;
    TrellEq equaliser;
    SpringLowpassFilter lowpass;
    bool vectorised = true;
    SpringLanes lanes;
};
