#pragma once

#include "dsp/convolution/ZeroLatencyConvolver.h"
#include "dsp/effects/FxBase.h"
#include "dsp/filters/OversamplingFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// A miked speaker cabinet with two microphone slots. Each slot blends one response
// out of six stored ones of the chosen cabinet, microphone and angle (a bilinear
// blend over position and distance); the slots are mixed into a mono response or a
// stereo pair, converted from the table's rate to the host rate and convolved.
//
// Parameters cross threads: setCabinetParam may run on any thread, the rebuild runs
// on the message thread and reads only the members, the audio thread runs only the
// engine, which adopts a rebuilt response at the start of its next call.
class SaffrelCabinet final : public FxBase
{
public:
    // Entry 0 is not used. Slot 2's entries follow slot 1's in the same order.
    enum CabinetParam : int
    {
        cabIrType = 1,
        cabOn1, cabType1, micType1, micPhase1, micAngle1, mixAxis1, micDistance1, micPan1, micVol1,
        cabOn2, cabType2, micType2, micPhase2, micAngle2, mixAxis2, micDistance2, micPan2, micVol2,
        micRatio,
        numCabinetParams
    };

    // How the table's responses (stored at 88200 or 96000 Hz) reach the host rate.
    enum class RateConversion { decimate4, decimate2, native, upsample2 };

    static constexpr int numSlots = 2;
    static constexpr int irLengthTaps = ZeroLatencyConvolver::maxIrLengthTaps;
    // The slot response that a code outside the table falls back to.
    static constexpr std::int16_t fallbackCode = 111;

    // Host rates below each edge take the conversion; a rate on an edge takes the next.
    static constexpr double decimate4BelowHz = 34050.0;
    static constexpr double decimate2BelowHz = 68000.0;
    static constexpr double nativeBelowHz = 136000.0;

    static constexpr RateConversion conversionForRate (float rate) noexcept
    {
        if (rate < decimate4BelowHz) return RateConversion::decimate4;
        if (rate < decimate2BelowHz) return RateConversion::decimate2;
        if (rate < nativeBelowHz)    return RateConversion::native;
        return RateConversion::upsample2;
    }

    // The host-rate bands, [from, below), that take the 44.1 kHz family of
    // responses; all other rates take the 48 kHz family.
    struct RateBand { double fromHz, belowHz; };
    static constexpr std::array<RateBand, 4> family441Bands { { { std::numeric_limits<double>::lowest(), 23025.0 }, { 34050.0, 46050.0 },
                                                                 { 68100.0, 92100.0 }, { 136200.0, 184200.0 } } };

    // 0 for the 44.1 kHz family of rates, 1 for the 48 kHz family.
    static constexpr int familyForRate (float rate) noexcept
    {
        const double r = rate;
        for (const auto& band : family441Bands)
            if (r >= band.fromHz && r < band.belowHz)
                return 0;
        return 1;
    }

    SaffrelCabinet();

    // Sets the engine's mode and designs the conversion filters; the caller rebuilds.
    void setSampleRate (float rate) override;
    void reset() override;
    void clearState() override;
    void resetCoefficients() override;
    // Rebuilds the response into the engine's staging storage (message thread).
    void parametersChanged() override;

    // Stores into the parameter array only: the next rebuild does not see it.
    void setParameter (int index, float value) override;
    float getParameter (int index) const override;

    // Entry k (1..20) of the parameter array and the member that the rebuild reads.
    void setCabinetParam (int k, float value) noexcept;
    float getCabinetParam (int k) const noexcept;

    void processStereoDouble (double*, double*, int) override {}
    void processMonoDouble (double*, int) override {}
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // Adopts a rebuilt response now (audio thread, start of a block), so that one
    // built while neither slot runs is still in place when a slot is switched on.
    void adoptStagedIr() noexcept { engine.swapStagedIr(); }

    //==============================================================================
    // Views for tests and diagnostics.
    std::span<const double> getSlotIr (int slotIndex) const noexcept;
    // Builder-side storage: valid between a rebuild and the engine's adoption.
    std::span<const double> getStagedIr (int channel) noexcept;
    bool hasStagedIr() const noexcept { return engine.getStagedState() != ZeroLatencyConvolver::StagedState::empty; }
    bool isLowRateMode() const noexcept { return engine.isLowRateMode(); }
    RateConversion getConversion() const noexcept { return conversionForRate (sampleRate); }
    // The table set that a slot code selects at the stored rate.
    int getSetIndex (std::int16_t code) const noexcept;

private:
    // The mixed source tap k of a channel is weight[0] × slot 1 + weight[1] × slot 2.
    struct MixWeights
    {
        bool stereo = false;
        std::array<std::array<double, numSlots>, 2> byChannel {};
    };

    // Entries 0..8 of a slot: on, cabinet, microphone, polarity, angle, position,
    // distance, pan, volume.
    static constexpr int slotFirstEntry (int slotIndex) noexcept { return slotIndex == 0 ? cabOn1 : cabOn2; }

    float member (int k) const noexcept { return members[(std::size_t) k].load (std::memory_order_relaxed); }
    float slotMember (int slotIndex, CabinetParam slot1Entry) const noexcept
    {
        return member (slotFirstEntry (slotIndex) + (slot1Entry - cabOn1));
    }
    bool slotOn (int slotIndex) const noexcept { return slotMember (slotIndex, cabOn1) > 0.0f; }

    void configureRateFilters() noexcept;
    void rebuild() noexcept;
    void buildSlot (int slotIndex) noexcept;
    void selectMicIr (double* out, float a, float b, std::int16_t code, bool invert) const noexcept;
    static void interpolateMicIr (double* out, float a, float b, const std::array<const double*, 6>& responses) noexcept;

    MixWeights mixWeights() const noexcept;
    double mixedTap (const MixWeights& weights, int channel, int k) const noexcept;
    // Runs the channel's two filters in series on their left states.
    double runChain (int channel, double x) noexcept;
    void clearChains (const MixWeights& weights) noexcept;
    int numChannels (const MixWeights& weights) const noexcept { return weights.stereo ? 2 : 1; }

    void mixNative (const MixWeights& weights) noexcept;
    void mixDecimate2 (const MixWeights& weights) noexcept { decimate (weights, 2); }
    void mixDecimate4 (const MixWeights& weights) noexcept { decimate (weights, 4); }
    void mixUpsample2 (const MixWeights& weights) noexcept;
    // Output tap j holds the filtered value of source tap factor × j + factor - 1.
    void decimate (const MixWeights& weights, int factor) noexcept;

    std::array<float, numCabinetParams> paramValues {};
    std::array<std::atomic<float>, numCabinetParams> members {};
    std::array<std::vector<double>, numSlots> slotIr;
    ZeroLatencyConvolver engine;
    // Left first, left second, right first, right second.
    std::array<OversamplingFilter, 4> rateFilters;
};
