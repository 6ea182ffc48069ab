#pragma once

#include "dsp/effects/DspBase.h"

#include <span>

// An effect module with a parameter array addressed by index (normalised values,
// switches as 0 or 1), processing stereo or mono buffers in place.
class FxBase : public DspBase
{
public:
    explicit FxBase (const char* moduleName) noexcept : DspBase (moduleName) {}

    // The parameter view points into the object itself.
    FxBase (const FxBase&) = delete;
    FxBase& operator= (const FxBase&) = delete;

    virtual void setParameter (int index, float value) = 0;

    // An index outside the array reads as 0.
    virtual float getParameter (int index) const
    {
        return index >= 0 && static_cast<std::size_t> (index) < params.size() ? params[static_cast<std::size_t> (index)]
                                                                               : 0.0f;
    }

    virtual std::span<const float> getParameters() const { return params; }

    virtual void processStereoDouble (double* left, double* right, int numSamples) = 0;
    virtual void processMonoDouble (double* samples, int numSamples) = 0;
    virtual void processStereo (float* left, float* right, int numSamples) = 0;
    virtual void processMono (float* samples, int numSamples) = 0;

protected:
    // A view of the subclass's own storage, which it sizes and binds in its constructor.
    std::span<float> params;
};
