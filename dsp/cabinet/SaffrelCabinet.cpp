/*
 * Builds a two-channel cabinet response from a table of microphone recordings. Each of two slots
 * picks a cabinet, microphone and angle, and blends four of six table responses by position and
 * distance. The slots are then mixed by pan and volume in stereo, or by ratio in mono. The mix is
 * converted to the session rate by decimating, upsampling or copying, and is written into the
 * engine's staged response between beginStaging and endStaging in parametersChanged. Parameters
 * are written through atomic references and per-slot members, and the build reads the members.
 */
#include "dsp/cabinet/SaffrelCabinet.h"

#include "dsp/common/IntegerConversion.h"
#include "dsp/common/SelectorStep.h"
#include "resources/CabinetIrTable.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int tableTaps = CabinetIrTable::tapsPerResponse;
    static_assert (tableTaps == SaffrelCabinet::irLengthTaps);

    // The integer part of ceilf(steps × v + 1), in single precision: numbered from 1.
    std::int32_t stepNumber (int steps, float v) noexcept
    {
        // For example, 4 steps and v 0.5 give ceil(3) = 3, and v 0 gives 1.
        return truncateToInt32 (SelectorStep::ceilOf (v, steps, 1.0f));
    }

    // The rate the conversion filters are designed for: the rate they run at.
    float filterRateFor (float rate) noexcept
    {
        switch (SaffrelCabinet::conversionForRate (rate))
        {
            case SaffrelCabinet::RateConversion::decimate4: return 4.0f * rate;
            case SaffrelCabinet::RateConversion::decimate2: return 2.0f * rate;
            case SaffrelCabinet::RateConversion::native:    return rate;
            case SaffrelCabinet::RateConversion::upsample2: break;
        }
        // upsample2 breaks out of the switch to this return of half the session rate.
        return 0.5f * rate;
    }
}

SaffrelCabinet::SaffrelCabinet() : FxBase ("Saffrel Cabinet")
{
    params = paramValues;

    for (auto& ir : slotIr)
        ir.assign ((std::size_t) irLengthTaps, 0.0);

    // Slot responses, the engine's response and the signal state all start zeroed.
    clearState();
    resetCoefficients();
    engine.resetSegments();
    // Designed for the starting rate, so that a rebuild before the first
    // setSampleRate is not silenced by all-zero filters.
    configureRateFilters();
}

void SaffrelCabinet::setSampleRate (float rate)
{
    sampleRate = rate;
    // Only the engine mode and the filters change here; the staged response is rebuilt only by
    // parametersChanged.
    engine.setLowRateMode (rate < ZeroLatencyConvolver::lowRateLimitHz);
    configureRateFilters();
}

void SaffrelCabinet::configureRateFilters() noexcept
{
    const float filterRate = filterRateFor (sampleRate);
    // Mode value 0 is the 10 kHz cut-off, 1 the 20 kHz one.
    const float modeValue = conversionForRate (sampleRate) == RateConversion::decimate4 ? 0.0f : 1.0f;

    for (auto& filter : rateFilters)
    {
        filter.setSampleRate (filterRate);
        filter.setMode (modeValue);
        filter.updateCoefficients();
        // The state is cleared after the redesign, so no filter continues from values computed
        // with the old coefficients.
        filter.clearState();
    }
}

void SaffrelCabinet::reset()
{
    clearState();
    resetCoefficients();
    engine.resetSegments();
}

void SaffrelCabinet::clearState()
{
    engine.clearState();
}

void SaffrelCabinet::resetCoefficients()
{
    for (auto& ir : slotIr)
        std::fill (ir.begin(), ir.end(), 0.0);

    // Zeroing slotIr makes getSlotIr return silence until the next rebuild.
    engine.clearIr();
}

void SaffrelCabinet::parametersChanged()
{
    // rebuild writes into the engine's staged response, so it runs only between beginStaging and
    // endStaging.
    engine.beginStaging();
    rebuild();
    engine.endStaging (false);
}

void SaffrelCabinet::setParameter (int index, float value)
{
    // Indices out of range are ignored, and the relaxed atomic store means a concurrent
    // getParameter never reads a half-written value.
    if (index >= 0 && index < numCabinetParams)
        std::atomic_ref<float> (paramValues[(std::size_t) index]).store (value, std::memory_order_relaxed);
}

float SaffrelCabinet::getParameter (int index) const
{
    if (index < 0 || index >= numCabinetParams)
        return 0.0f;

    // The array is written through atomic references only; a const one cannot be read through.
    auto& entry = const_cast<float&> (paramValues[(std::size_t) index]);
    return std::atomic_ref<float> (entry).load (std::memory_order_relaxed);
}

void SaffrelCabinet::setCabinetParam (int k, float value) noexcept
{
    // Only indices from cabIrType up to numCabinetParams are taken; any other returns before
    // either store.
    if (k < cabIrType || k >= numCabinetParams)
        return;

    setParameter (k, value);
    // Relaxed: the writer announces a change through its own flag, raised afterwards.
    members[(std::size_t) k].store (value, std::memory_order_relaxed);
}

float SaffrelCabinet::getCabinetParam (int k) const noexcept
{
    // This reads the member copy rather than paramValues, and an index out of range gives 0.
    return k >= cabIrType && k < numCabinetParams ? member (k) : 0.0f;
}

void SaffrelCabinet::processStereo (float* left, float* right, int numSamples)
{
    engine.processStereo (left, right, numSamples);
}

void SaffrelCabinet::processMono (float* samples, int numSamples)
{
    engine.processMono (samples, numSamples);
}

std::span<const double> SaffrelCabinet::getSlotIr (int slotIndex) const noexcept
{
    // Any non-zero index, negative ones included, selects the second slot.
    return slotIr[(std::size_t) (slotIndex != 0 ? 1 : 0)];
}

std::span<const double> SaffrelCabinet::getStagedIr (int channel) noexcept
{
    return { engine.getStagedIr (channel), (std::size_t) irLengthTaps };
}

int SaffrelCabinet::getSetIndex (std::int16_t code) const noexcept
{
    // For example, code 312 splits into cabinet 3, microphone 1 and angle 2.
    int cabinet = code / 100;
    int microphone = code / 10 % 10;
    int angle = code % 10;

    // If any one part is out of range, all three come from fallbackCode. A negative code also
    // falls back, because integer division truncates toward zero and so gives negative parts.
    if (cabinet < 1 || cabinet > CabinetIrTable::numCabinets || microphone < 1 || microphone > 4 || angle < 1 || angle > 2)
    {
        cabinet = fallbackCode / 100;
        microphone = fallbackCode / 10 % 10;
        angle = fallbackCode % 10;
    }

    // The set also depends on the rate family, so the same code can pick different table responses
    // at different session rates.
    return CabinetIrTable::setIndex (cabinet, familyForRate (sampleRate), CabinetIrTable::placement (microphone, angle));
}

//==============================================================================
void SaffrelCabinet::rebuild() noexcept
{
    // Both slots are rebuilt every time; mixWeights decides how much of each is heard.
    for (int slot = 0; slot < numSlots; ++slot)
        buildSlot (slot);

    const auto weights = mixWeights();

    switch (conversionForRate (sampleRate))
    {
        case RateConversion::decimate4: mixDecimate4 (weights); break;
        case RateConversion::decimate2: mixDecimate2 (weights); break;
        case RateConversion::native:    mixNative (weights); break;
        case RateConversion::upsample2: mixUpsample2 (weights); break;
    }

    // In mono the weights fill channel 0 only, and its taps are halved and copied to channel 1, so
    // a tap of 0.8 becomes 0.4 on both channels.
    if (! weights.stereo)
    {
        auto* left = engine.getStagedIr (0);
        std::for_each (left, left + irLengthTaps, [] (double& tap) { tap *= 0.5; });
        std::copy (left, left + irLengthTaps, engine.getStagedIr (1));
    }

    engine.silenceStagedIrIfNotFinite();
    engine.stageSegments();
}

void SaffrelCabinet::buildSlot (int slotIndex) noexcept
{
    // Each knob value becomes one digit of the code. For example, values 0.5, 0.5 and 1 give 3, 3
    // and 2, and so code 332.
    const std::int32_t c = stepNumber (4, slotMember (slotIndex, cabType1));
    const std::int32_t m = stepNumber (3, slotMember (slotIndex, micType1));
    const std::int32_t g = stepNumber (1, slotMember (slotIndex, micAngle1));
    // Wide arithmetic, then the low 16 bits: huge or NaN steps wrap instead of overflowing.
    const auto code = static_cast<std::int16_t> ((static_cast<std::int64_t> (c) * 10 + m) * 10 + g);

    // The axis folds around its centre: 0 and 1 both give a = 1, 0.5 gives 0 and 0.25 gives 0.5.
    const float a = std::abs (2.0f * slotMember (slotIndex, mixAxis1) - 1.0f);
    const float b = slotMember (slotIndex, micDistance1);
    // Any value above 0 inverts the phase; NaN does not, since the comparison is then false.
    const bool invert = slotMember (slotIndex, micPhase1) > 0.0f;

    selectMicIr (slotIr[(std::size_t) slotIndex].data(), a, b, code, invert);
}

void SaffrelCabinet::selectMicIr (double* out, float a, float b, std::int16_t code, bool invert) const noexcept
{
    const int set = getSetIndex (code);
    std::array<const double*, CabinetIrTable::responsesPerSet> responses {};

    for (int k = 0; k < CabinetIrTable::responsesPerSet; ++k)
        responses[(std::size_t) k] = CabinetIrTable::response (set, k);

    interpolateMicIr (out, a, b, responses);

    if (invert)
        std::for_each (out, out + tableTaps, [] (double& tap) { tap = -tap; });
}

void SaffrelCabinet::interpolateMicIr (double* out, float a, float b, const std::array<const double*, 6>& responses) noexcept
{
    // Responses 0..2 lie at distance 0 and positions 0, 0.5, 1; 3..5 at distance 1.
    const bool inner = a < 0.5f;
    // For example, a 0.25 gives g 0.5 and blends responses 0 and 1 equally, while a 0.75 also
    // gives g 0.5 but over responses 1 and 2.
    const float g = inner ? 2.0f * a : 2.0f * (a - 0.5f);
    const double gNext = g, gThis = 1.0f - g;
    // Distance b 0 uses only the near pair (responses 0..2) and b 1 only the far pair (3..5).
    const double far = b, near = 1.0f - b;

    const int first = inner ? 0 : 1;
    const double* near0 = responses[(std::size_t) first];
    const double* near1 = responses[(std::size_t) first + 1];
    const double* far0 = responses[(std::size_t) first + 3];
    const double* far1 = responses[(std::size_t) first + 4];

    for (int k = 0; k < tableTaps; ++k)
        out[k] = far * (gThis * far0[k] + gNext * far1[k]) + near * (gThis * near0[k] + gNext * near1[k]);
}

//==============================================================================
SaffrelCabinet::MixWeights SaffrelCabinet::mixWeights() const noexcept
{
    MixWeights weights;
    // Any cabIrType above 0 selects stereo mixing.
    weights.stereo = member (cabIrType) > 0.0f;

    const bool on1 = slotOn (0), on2 = slotOn (1);
    // When neither slot is on, stereo mixing weights both slots, as if both were on.
    const bool neither = ! on1 && ! on2;

    if (weights.stereo)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            if (! (neither || slotOn (slot)))
                continue;

            const float pan = slotMember (slot, micPan1);
            const float volume = slotMember (slot, micVol1);
            // For example, pan 0.25 and volume 0.8 give a left weight of 0.6 and a right weight of
            // 0.2.
            weights.byChannel[0][(std::size_t) slot] = (1.0f - pan) * volume;
            weights.byChannel[1][(std::size_t) slot] = pan * volume;
        }
    }
    else if (on1 == on2)
    {
        // Mono with both slots on, or both off, crossfades by micRatio, so 0.3 gives 0.7 × slot 1
        // + 0.3 × slot 2.
        const float ratio = member (micRatio);
        weights.byChannel[0] = { 1.0f - ratio, ratio };
    }
    else
    {
        // Mono with only one slot on plays that slot alone at full weight.
        weights.byChannel[0] = { on1 ? 1.0 : 0.0, on2 ? 1.0 : 0.0 };
    }

    return weights;
}

double SaffrelCabinet::mixedTap (const MixWeights& weights, int channel, int k) const noexcept
{
    const auto& w = weights.byChannel[(std::size_t) channel];
    return w[0] * slotIr[0][(std::size_t) k] + w[1] * slotIr[1][(std::size_t) k];
}

double SaffrelCabinet::runChain (int channel, double x) noexcept
{
    // Each channel runs two filters in series, at indices 2c and 2c + 1, so channel 1 uses filters
    // 2 and 3.
    auto& first = rateFilters[(std::size_t) (2 * channel)];
    auto& second = rateFilters[(std::size_t) (2 * channel + 1)];
    return second.process (first.process (x));
}

void SaffrelCabinet::clearChains (const MixWeights& weights) noexcept
{
    // Each conversion starts its channels' filters from rest, so the previous build leaves no
    // trace.
    for (int channel = 0; channel < numChannels (weights); ++channel)
    {
        rateFilters[(std::size_t) (2 * channel)].clearState();
        rateFilters[(std::size_t) (2 * channel + 1)].clearState();
    }
}

void SaffrelCabinet::mixNative (const MixWeights& weights) noexcept
{
    // At the table's own rate the mixed taps are copied one to one, since irLengthTaps equals
    // tableTaps.
    for (int channel = 0; channel < numChannels (weights); ++channel)
    {
        auto* out = engine.getStagedIr (channel);

        for (int k = 0; k < irLengthTaps; ++k)
            out[k] = mixedTap (weights, channel, k);
    }
}

void SaffrelCabinet::decimate (const MixWeights& weights, int factor) noexcept
{
    clearChains (weights);
    // Keeping one tap in `factor` divides the response's sum of taps by about that factor, and
    // this gain restores it.
    const double gain = factor;

    for (int channel = 0; channel < numChannels (weights); ++channel)
    {
        auto* out = engine.getStagedIr (channel);

        // Every source tap passes the filters; the last of each group of `factor` stays.
        for (int k = 0; k < tableTaps; ++k)
            out[k / factor] = runChain (channel, gain * mixedTap (weights, channel, k));

        std::fill (out + tableTaps / factor, out + irLengthTaps, 0.0);
    }
}

void SaffrelCabinet::mixUpsample2 (const MixWeights& weights) noexcept
{
    clearChains (weights);

    for (int channel = 0; channel < numChannels (weights); ++channel)
    {
        auto* out = engine.getStagedIr (channel);

        // Source taps 0..4095, each followed by a zero, through the anti-image filters.
        for (int k = 0; k < irLengthTaps; ++k)
            out[k] = runChain (channel, k % 2 == 0 ? mixedTap (weights, channel, k / 2) : 0.0);
    }
}
