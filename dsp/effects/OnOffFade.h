#pragma once

#include <cmath>

// Switches a module on and off without a click: the output crossfades between the
// dry input and the processed signal over 25 ms. Switching on takes effect at once
// (the module runs while its output fades in); switching off lets the module run
// until the block in which the fade reached the dry signal ends.
class OnOffFade
{
public:
    static constexpr float fadeTimeSeconds = 0.025f;
    static constexpr int initialLengthSamples = 220;

    // floor (rate x 25 ms), the product in single precision.
    void setSampleRate (float rate) noexcept
    {
        const float samples = std::floor (rate * fadeTimeSeconds);
        length = samples > 0.0f ? static_cast<int> (std::fmin (samples, maxLengthSamples)) : 0;
        lengthDouble = length;
    }

    // The next start jumps straight to its target.
    void resetFade() noexcept
    {
        firstFade = true;
        counter = 0;
        mix = 0.0;
        step = 0.0;
    }

    // A positive value switches on at once; anything else only aims the fade at off.
    void request (float value) noexcept
    {
        if (value > 0.0f)
        {
            on = true;
            target = 1.0;
        }
        else
        {
            target = 0.0;
        }
    }

    // Starts a fade from the current mix toward the target. Returns true when the
    // target is on, in which case the owner starts again from a cleared state.
    bool start() noexcept
    {
        // A zero length (rates below 40 Hz) switches at once instead of stepping by 1/0.
        if (firstFade || length <= 0)
        {
            firstFade = false;
            mix = target;
            on = target > 0.5;
        }

        end = target;
        counter = 0;
        fading = true;
        step = length > 0 ? (target - mix) * (1.0 / lengthDouble) : 0.0;
        return target > 0.5;
    }

    // One sample of a running fade, after the module computed its processed sample.
    // The fade ends at the end of the block; a finished fade-out switches the module off.
    void advance (bool lastSampleOfBlock) noexcept
    {
        if (counter < length)
        {
            mix += step;
            // The summed steps can stop a few ulps short of 0 or 1, which would
            // leave the fade running forever; the last step lands on the end.
            if (++counter == length)
                mix = end;
        }

        if (mix >= nearlyOne)
        {
            mix = 1.0;
            counter = length;
            if (lastSampleOfBlock)
                fading = false;
        }

        if (mix <= nearlyZero)
        {
            mix = 0.0;
            counter = length;
            if (lastSampleOfBlock)
            {
                fading = false;
                on = false;
            }
        }
    }

    // The crossfaded output, computed in double and stored in the buffer's precision.
    template <typename Sample>
    Sample blend (double dry, Sample processed) const noexcept
    {
        return static_cast<Sample> ((1.0 - mix) * dry + mix * static_cast<double> (processed));
    }

    bool isOn() const noexcept { return on; }
    bool isFading() const noexcept { return fading; }
    double getMix() const noexcept { return mix; }
    double getTarget() const noexcept { return target; }
    int getLength() const noexcept { return length; }

private:
    static constexpr double nearlyOne = 0.999999999999999;
    static constexpr double nearlyZero = 1e-15;
    static constexpr float maxLengthSamples = 1.0e8f;

    bool on = false;
    int length = initialLengthSamples;
    double lengthDouble = initialLengthSamples;
    double mix = 0.0;
    double target = 0.0;
    double end = 0.0;
    double step = 0.0;
    bool fading = false;
    int counter = 0;
    bool firstFade = true;
};
