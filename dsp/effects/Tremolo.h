#pragma once

#include "dsp/amps/ModuleBase.h"

#include <array>

// Amplitude tremolo: both channels are multiplied by depth · sin² + (1 − depth),
// so the gain pulses twice per modulation period. The speed is free (0.0625 to
// 10 Hz) or one of 17 note values of the host tempo. Speed and depth changes
// glide linearly over the rate's glide length. Single precision throughout.
class Tremolo : public ModuleBase
{
public:
    static constexpr int numTempoBins = 17;
    // Beats (quarter notes) per modulation period; the thirds are kept as these
    // decimals on purpose so the pulse lengths match the knob's note texts.
    static constexpr std::array<float, numTempoBins> beatsPerBin {
        16.0f, 8.0f, 6.0f, 4.0f, 2.666f, 3.0f, 2.0f, 1.333f, 1.5f,
        1.0f, 0.666f, 0.75f, 0.5f, 0.333f, 0.375f, 0.25f, 0.166f
    };
    static constexpr float defaultTempoBpm = 120.0f;
    static constexpr float minimumFreeRateHz = 0.0625f;
    static constexpr float maximumFreeRateHz = 10.0f;
    static constexpr float minimumFreeSpeed = 0.00625f;

    Tremolo() = default;

    void setSampleRate (float rate) override;
    void reset() override;
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    void setOn (float value);
    void setSync (float value);
    void setSpeed (float value);
    void setDepth (float value);
    // A tempo of 0 or below (or not a number) keeps the last positive tempo,
    // since the synchronised period would otherwise become infinite.
    void setTempo (float bpm);

    // Bounds k/17 are single precision; a double speed is compared against them
    // as it stands, so the speed knob's texts and the tremolo agree on float values.
    static int tempoBin (double speed) noexcept;

    bool isActive() const noexcept { return active; }
    bool isSynced() const noexcept { return sync; }
    float getTempo() const noexcept { return bpm; }
    float getRate() const noexcept { return rate; }
    float getPeriod() const noexcept { return period; }
    float getCurrentRate() const noexcept { return currentRate; }
    float getCurrentPeriod() const noexcept { return currentPeriod; }
    float getCurrentDepth() const noexcept { return currentDepth; }
    int getGlideLength() const noexcept { return glideLength; }

private:
    void updateActive();
    void snapGlides() noexcept;
    void startGlides() noexcept;
    float nextGain() noexcept;

    bool depthNotZero = false;
    bool active = false;
    float bpm = defaultTempoBpm;
    bool sync = false;
    float rate = 0.0f;
    float speed = 0.0f;
    float period = 0.0f;
    float depth = 0.0f;
    int phase = 0;
    float rateStep = 0.0f;
    float currentRate = 0.0f;
    float rateSeen = 0.0f;
    int rateCounter = 2048;
    float periodStep = 0.0f;
    float currentPeriod = 0.0f;
    float depthStep = 0.0f;
    float currentDepth = 0.0f;
    float depthSeen = 0.0f;
    int depthCounter = 2048;
    int glideLength = 2048;
    float glideScale = 1.0f / 2048.0f;
};
