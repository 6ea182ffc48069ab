#pragma once

// The frame of every effect module: a sample rate, a constant name, and a reset
// split into clearing the signal state and recomputing the coefficients.
class DspBase
{
public:
    static constexpr float defaultSampleRateHz = 44100.0f;

    explicit DspBase (const char* moduleName) noexcept : name (moduleName) {}
    virtual ~DspBase() = default;

    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual const char* getName() const { return name; }

    virtual void reset()
    {
        clearState();
        resetCoefficients();
    }

    // Histories, envelopes and delay lines.
    virtual void clearState() {}
    // Coefficients derived from the sample rate and the parameters.
    virtual void resetCoefficients() {}
    // Applies the parameters after they were written.
    virtual void parametersChanged() {}

    float getSampleRate() const noexcept { return sampleRate; }

protected:
    float sampleRate = defaultSampleRateHz;

private:
    const char* name;
};
