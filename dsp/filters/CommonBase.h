#pragma once

// A per-sample filter in double precision: given the sample rate, resettable,
// filtering one value in place (the left, or only, channel's state).
class CommonBase
{
public:
    static constexpr float defaultSampleRateHz = 44100.0f;

    CommonBase() = default;
    virtual ~CommonBase() = default;

    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual void reset() {}
    virtual void process (double* sample) = 0;

    float getSampleRate() const noexcept { return sampleRate; }

protected:
    float sampleRate = defaultSampleRateHz;
};
