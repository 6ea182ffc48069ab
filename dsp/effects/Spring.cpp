/*
 * Adds spring reverb to a block. Each input sample is written into a per-channel delay line. Two
 * taps of that line, each scaled, pass through their own dispersion stage. Their average then goes
 * through the equaliser and low-pass, and the result is added to the dry sample scaled by a
 * gliding mix. setSampleRate configures every stage and the tap delays before processing. setOn
 * and setMix decide whether blocks run at all. Each block first checks for a new mix target, then
 * runs per sample or through SpringLanes in chunks whose inputs and outputs are interleaved per
 * sample.
 */
#include "dsp/effects/Spring.h"

#include "dsp/filters/SampleRateBands.h"

#include <algorithm>
#include <cstddef>

// Both non-scalar paths set vectorised; lanes is only told whether the fastest path was asked for.
Spring::Spring (Path path) noexcept
    : vectorised (path != Path::scalar),
      lanes (path == Path::fastest)
{
}

void Spring::setSampleRate (float rate)
{
    ModuleBase::setSampleRate (rate);

    dispersion1.setSampleRate (rate);
    dispersion2.setSampleRate (rate);
    equaliser.setSampleRate (rate);
    equaliser.updateCoefficients();
    lowpass.setSampleRate (rate);

    dispersion1.setFrequency (dispersionFrequencyHz);
    dispersion2.setFrequency (dispersionFrequencyHz);
    equaliser.setFrequency (dispersionFrequencyHz);

    dispersion1.setNumStages (numStages1);
    dispersion2.setNumStages (numStages2);
    dispersion1.setAllpassCoefficient (allpassCoefficientValue);
    dispersion2.setAllpassCoefficient (allpassCoefficientValue);
    dispersion1.setFeedback (feedbackValue);
    dispersion2.setFeedback (feedbackValue);
    dispersion1.recomputeDelays (loopLength1Seconds);
    dispersion2.recomputeDelays (loopLength2Seconds);
    dispersion1.setModulationDepth (modulationDepth1For (rate));
    dispersion2.setModulationDepth (modulationDepth2For (rate));

    // A glide moves currentMix by mixStep over glideLength samples; mixCounter equal to
    // glideLength means no glide is running.
    glideLength = glideLengthSamples (rate);
    glideScale = 1.0f / static_cast<float> (glideLength);
    mixCounter = glideLength;

    dispersion1.setTapSpacingFactor (tapSpacingFactorValue);
    dispersion2.setTapSpacingFactor (tapSpacingFactorValue);
    dispersion1.setInnerTapGains (innerTapGains1[0], innerTapGains1[1]);
    dispersion2.setInnerTapGains (innerTapGains2[0], innerTapGains2[1]);

    // Truncated to whole samples: at 44.1 kHz the taps sit 1580 and 1867 samples back, inside the
    // 16384-sample line.
    tapDelay1 = static_cast<int> (rate * tapDelay1Seconds);
    tapDelay2 = static_cast<int> (rate * tapDelay2Seconds);
    tapGain1 = tapGain1Value;
    tapGain2 = tapGain2Value;

    equaliser.setResonance (equaliserResonanceHz);
    equaliser.updateCoefficients();
    equaliser.setBandwidth (equaliserBandwidthHz);
    equaliser.updateCoefficients();

    // This runs last, so the lanes are handed both dispersion stages and the low-pass after all
    // their settings above.
    lanes.configure (dispersion1, dispersion2, lowpass);
}

void Spring::reset()
{
    inputLineLeft.fill (0.0);
    inputLineRight.fill (0.0);
    // Any glide is dropped, so the first block after a reset plays at the target mix.
    snapMix();
    mixStep = 0.0f;
    writeIndex = 0;
    dispersion1.reset();
    dispersion2.reset();
    equaliser.reset();
    lowpass.reset();
    lanes.reset();
}

void Spring::snapMix() noexcept
{
    currentMix = mixSeen = mix;
    mixCounter = glideLength;
}

void Spring::setOn (float value)
{
    // Only exactly 1.0 counts as on; a value such as 0.5 switches the reverb off.
    on = (value == 1.0f);
    updateActive();
}

void Spring::setMix (float value)
{
    mixNotZero = (value != 0.0f);
    mix = value;
    updateActive();
}

void Spring::updateActive()
{
    active = on && mixNotZero;
    // Snapping here means that turning back on starts at the current mix instead of gliding from a
    // stale value.
    if (! active)
        snapMix();
}

void Spring::startMixGlide() noexcept
{
    // This is checked once per block against the last target, so a mix change takes effect from
    // the next block. With glideLength 2048, currentMix 0.2 and a new mix of 0.6, the step is 0.4
    // / 2048, about 0.000195.
    if (mix != mixSeen)
    {
        mixSeen = mix;
        mixCounter = 0;
        mixStep = (mix - currentMix) * glideScale;
    }
}

inline float Spring::nextMix() noexcept
{
    // After glideLength steps currentMix is not snapped to mix, so it ends within float rounding
    // of it.
    if (mixCounter < glideLength)
    {
        ++mixCounter;
        currentMix += mixStep;
    }
    return currentMix;
}

void Spring::processStereo (float* left, float* right, int numSamples)
{
    // Inactive blocks leave the buffer dry and advance neither the line nor the stages.
    if (! active)
        return;

    startMixGlide();

    if (vectorised)
    {
        processStereoLanes (left, right, numSamples);
        return;
    }

    for (int s = 0; s < numSamples; ++s)
    {
        const int i = writeIndex;
        const auto tap = [i] (int delay) { return (std::size_t) ((i - delay) & lineMask); };

        // The current sample is stored before the taps read the line behind it.
        inputLineLeft[(std::size_t) i] = static_cast<double> (left[s]);
        inputLineRight[(std::size_t) i] = static_cast<double> (right[s]);

        const auto g1 = static_cast<double> (tapGain1), g2 = static_cast<double> (tapGain2);
        double aLeft = g1 * inputLineLeft[tap (tapDelay1)], aRight = g1 * inputLineRight[tap (tapDelay1)];
        double bLeft = g2 * inputLineLeft[tap (tapDelay2)], bRight = g2 * inputLineRight[tap (tapDelay2)];

        dispersion1.processStereo (&aLeft, &aRight);
        dispersion2.processStereo (&bLeft, &bRight);

        double wetLeft = (aLeft + bLeft) * 0.5;
        double wetRight = (aRight + bRight) * 0.5;
        equaliser.processStereo (&wetLeft, &wetRight);
        lowpass.processStereo (&wetLeft, &wetRight);

        const float m = nextMix();
        // The wet signal is added to the dry input, so at a mix of 0 the output equals the input.
        left[s] = static_cast<float> (wetLeft) * m + left[s];
        right[s] = static_cast<float> (wetRight) * m + right[s];

        writeIndex = (writeIndex + 1) & lineMask;
    }
}

void Spring::processMono (float* samples, int numSamples)
{
    if (! active)
        return;

    startMixGlide();

    if (vectorised)
    {
        processMonoLanes (samples, numSamples);
        return;
    }

    for (int s = 0; s < numSamples; ++s)
    {
        const int i = writeIndex;
        inputLineLeft[(std::size_t) i] = static_cast<double> (samples[s]);

        double a = static_cast<double> (tapGain1) * inputLineLeft[(std::size_t) ((i - tapDelay1) & lineMask)];
        double b = static_cast<double> (tapGain2) * inputLineLeft[(std::size_t) ((i - tapDelay2) & lineMask)];
        dispersion1.process (&a);
        dispersion2.process (&b);

        double wet = (a + b) * 0.5;
        equaliser.process (&wet);
        lowpass.process (&wet);

        samples[s] = static_cast<float> (wet) * nextMix() + samples[s];
        writeIndex = (writeIndex + 1) & lineMask;
    }
}

void Spring::processStereoLanes (float* left, float* right, int numSamples) noexcept
{
    constexpr int stride = SpringLanes::numLanes;
    const auto g1 = static_cast<double> (tapGain1), g2 = static_cast<double> (tapGain2);
    // This holds one chunk's wet output, left then right for each sample.
    double wet[2 * SpringLanes::maxChunkSamples];

    for (int start = 0; start < numSamples; start += lanes.getChunkLength())
    {
        const int n = std::min (lanes.getChunkLength(), numSamples - start);
        double* in = lanes.inputs();
        // The whole chunk of tap values is gathered before processing. The lanes read only these
        // inputs, so advancing writeIndex early yields the same taps as the scalar path.
        for (int s = 0; s < n; ++s)
        {
            const int i = writeIndex;
            const auto tap = [i] (int delay) { return (std::size_t) ((i - delay) & lineMask); };
            inputLineLeft[(std::size_t) i] = static_cast<double> (left[start + s]);
            inputLineRight[(std::size_t) i] = static_cast<double> (right[start + s]);
            // The four slots carry the values the scalar path calls aLeft, aRight, bLeft and
            // bRight.
            in[stride * s] = g1 * inputLineLeft[tap (tapDelay1)];
            in[stride * s + 1] = g1 * inputLineRight[tap (tapDelay1)];
            in[stride * s + 2] = g2 * inputLineLeft[tap (tapDelay2)];
            in[stride * s + 3] = g2 * inputLineRight[tap (tapDelay2)];
            writeIndex = (writeIndex + 1) & lineMask;
        }

        lanes.processStereo (n, equaliser, wet);

        for (int s = 0; s < n; ++s)
        {
            // The mix glides per sample in the same order as the scalar path, after the lanes have
            // produced the whole chunk.
            const float m = nextMix();
            left[start + s] = static_cast<float> (wet[2 * s]) * m + left[start + s];
            right[start + s] = static_cast<float> (wet[2 * s + 1]) * m + right[start + s];
        }
    }
}

void Spring::processMonoLanes (float* samples, int numSamples) noexcept
{
    constexpr int stride = SpringLanes::numLanes;
    const auto g1 = static_cast<double> (tapGain1), g2 = static_cast<double> (tapGain2);
    double wet[SpringLanes::maxChunkSamples];

    for (int start = 0; start < numSamples; start += lanes.getChunkLength())
    {
        const int n = std::min (lanes.getChunkLength(), numSamples - start);
        double* in = lanes.inputs();
        for (int s = 0; s < n; ++s)
        {
            const int i = writeIndex;
            inputLineLeft[(std::size_t) i] = static_cast<double> (samples[start + s]);
            // Mono fills only slots 0 and 2; slots 1 and 3 are not written here.
            in[stride * s] = g1 * inputLineLeft[(std::size_t) ((i - tapDelay1) & lineMask)];
            in[stride * s + 2] = g2 * inputLineLeft[(std::size_t) ((i - tapDelay2) & lineMask)];
            writeIndex = (writeIndex + 1) & lineMask;
        }

        lanes.processMono (n, equaliser, wet);

        for (int s = 0; s < n; ++s)
            samples[start + s] = static_cast<float> (wet[s]) * nextMix() + samples[start + s];
    }
}
