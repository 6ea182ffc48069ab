#pragma once

// A module working in place on the host's float buffers, in stereo or mono,
// in double precision inside. It processes only while `on` is set.
class ModuleBase
{
public:
    static constexpr float defaultSampleRateHz = 44100.0f;

    ModuleBase() = default;
    virtual ~ModuleBase() = default;

    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual void reset() {}
    virtual void processStereo (float* left, float* right, int numSamples) = 0;
    virtual void processMono (float* samples, int numSamples) = 0;

    float getSampleRate() const noexcept { return sampleRate; }

    bool on = false;

protected:
    float sampleRate = defaultSampleRateHz;
};
