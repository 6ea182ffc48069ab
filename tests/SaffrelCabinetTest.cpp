/*
 * Tests SaffrelCabinet, which blends measured responses from a table into one response per slot,
 * mixes its two slots to a mono or stereo staged response, converts that response to the running
 * sample rate and adopts it on the next process call. Settings go in through setCabinetParam and a
 * rebuild runs in parametersChanged. getSlotIr and getStagedIr expose the slot and staged arrays,
 * which are compared for exact equality against references computed here in the same order of
 * operations. Further tests cover fallback for choices outside the table, non-finite settings,
 * reset, adoption without clearing the signal, and a rebuild that allocates nothing.
 */
#include "dsp/cabinet/SaffrelCabinet.h"
#include "resources/CabinetIrTable.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
    using Conversion = SaffrelCabinet::RateConversion;
    using Response = std::vector<double>;

    constexpr int taps = SaffrelCabinet::irLengthTaps;
    // Distance between slot 1's entries and slot 2's, so a slot's entry is the slot 1 entry plus
    // slotIndex times this offset.
    constexpr int slotEntryOffset = SaffrelCabinet::cabOn2 - SaffrelCabinet::cabOn1;
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    // Defaults: on, the first cabinet, microphone and angle, straight phase, centred pan and full
    // volume.
    struct Slot
    {
        bool on = true;
        float cabType = 0.0f, micType = 0.0f, angle = 0.0f;
        // Position 0.5 and distance 0 give exactly response 0 of the set.
        float axis = 0.5f, distance = 0.0f;
        float phase = 0.0f, pan = 0.5f, volume = 1.0f;
    };

    // Writes all nine entries of one slot through setCabinetParam, the path that the rebuild
    // reads.
    void setSlot (SaffrelCabinet& cabinet, int slotIndex, const Slot& s)
    {
        const int offset = slotIndex * slotEntryOffset;
        const std::pair<int, float> entries[] {
            { SaffrelCabinet::cabOn1, s.on ? 1.0f : 0.0f }, { SaffrelCabinet::cabType1, s.cabType },
            { SaffrelCabinet::micType1, s.micType },         { SaffrelCabinet::micPhase1, s.phase },
            { SaffrelCabinet::micAngle1, s.angle },          { SaffrelCabinet::mixAxis1, s.axis },
            { SaffrelCabinet::micDistance1, s.distance },    { SaffrelCabinet::micPan1, s.pan },
            { SaffrelCabinet::micVol1, s.volume },
        };
        for (const auto& [entry, value] : entries)
            cabinet.setCabinetParam (entry + offset, value);
    }

    // Sets the rate before reset so the cabinet starts from a state prepared for that rate.
    std::unique_ptr<SaffrelCabinet> makeCabinet (float rate)
    {
        auto cabinet = std::make_unique<SaffrelCabinet>();
        cabinet->setSampleRate (rate);
        cabinet->reset();
        return cabinet;
    }

    // Turns a span into a vector so that whole responses can be compared with ==.
    Response copyOf (std::span<const double> ir) { return { ir.begin(), ir.end() }; }

    Response tableResponse (int set, int k)
    {
        const double* r = CabinetIrTable::response (set, k);
        return { r, r + taps };
    }

    // Combines the microphone and angle numbers into a placement before looking up the set.
    int setFor (int cabinet, int family, int microphone, int angle)
    {
        return CabinetIrTable::setIndex (cabinet, family, CabinetIrTable::placement (microphone, angle));
    }

    // The bilinear blend over positions 0, 0.5, 1 and distances 0, 1, with the weights
    // in single precision and the arithmetic in double.
    double referenceBlend (const double* const* r, float a, float b, int k)
    {
        const bool inner = a < 0.5f;
        const float g = inner ? 2.0f * a : 2.0f * (a - 0.5f);
        const float oneMinusG = 1.0f - g, oneMinusB = 1.0f - b;
        const int i = inner ? 0 : 1;
        const double atFar = (double) oneMinusG * r[i + 3][k] + (double) g * r[i + 4][k];
        const double atNear = (double) oneMinusG * r[i][k] + (double) g * r[i + 1][k];
        return (double) b * atFar + (double) oneMinusB * atNear;
    }

    // An independent run of the conversion: fresh filters designed at the rate they
    // run at, the source scaled by the factor, every `factor`-th filtered value kept;
    // or the source interleaved with zeros and filtered.
    Response referenceConversion (const Response& source, float rate, Conversion conversion)
    {
        // The native rate uses the source unchanged.
        if (conversion == Conversion::native)
            return source;

        OversamplingFilter first, second;
        // Decimation runs the filters at the source's higher rate, 4× or 2× the target; upsampling
        // designs them at half the target rate.
        const float filterRate = conversion == Conversion::decimate4   ? 4.0f * rate
                                 : conversion == Conversion::decimate2 ? 2.0f * rate
                                                                       : 0.5f * rate;
        for (auto* f : { &first, &second })
        {
            f->setSampleRate (filterRate);
            f->setMode (conversion == Conversion::decimate4 ? 0.0f : 1.0f);
            f->updateCoefficients();
        }
        auto chain = [&] (double x) { return second.process (first.process (x)); };

        Response out ((size_t) taps, 0.0);
        // Even outputs take source value n/2 and odd outputs are zero, so only the first half of
        // the source is used.
        if (conversion == Conversion::upsample2)
        {
            for (int n = 0; n < taps; ++n)
                out[(size_t) n] = chain (n % 2 == 0 ? source[(size_t) (n / 2)] : 0.0);
            return out;
        }

        // Keeps the last of each group of factor values: with factor 4, k = 3 fills out[0] and k =
        // 7 fills out[1]. The rest of the output stays zero.
        const int factor = conversion == Conversion::decimate4 ? 4 : 2;
        for (int k = 0; k < taps; ++k)
        {
            const double y = chain (factor * source[(size_t) k]);
            if (k % factor == factor - 1)
                out[(size_t) (k / factor)] = y;
        }
        return out;
    }

    Response scaled (const Response& r, double gain)
    {
        Response out (r.size());
        std::transform (r.begin(), r.end(), out.begin(), [gain] (double v) { return gain * v; });
        return out;
    }

    std::vector<float> impulse (size_t length)
    {
        std::vector<float> x (length, 0.0f);
        x[0] = 1.0f;
        return x;
    }
}

//==============================================================================
struct RateCase
{
    float rate;
    int family;
    Conversion conversion;
};

// Lets gtest print a case as its rate alone.
void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz";
}

// The edges of every band and of every family interval, and the common rates.
class CabinetRates : public testing::TestWithParam<RateCase> {};

TEST_P (CabinetRates, FamilyAndConversionMatchAnIndependentFilterRun)
{
    const auto [rate, family, conversion] = GetParam();

    // Cabinet 2, "Condenser 1", straight; mono with slot 1 only: left = right = 0.5 × converted S1.
    // Built at the highest rate first, so every staged tap holds something before.
    auto cabinet = makeCabinet (192000.0f);
    setSlot (*cabinet, 0, { .cabType = 0.25f, .micType = 0.5f });
    cabinet->parametersChanged();
    cabinet->setSampleRate (rate);
    cabinet->parametersChanged();
    EXPECT_EQ (cabinet->getConversion(), conversion);
    // Low-rate mode is expected exactly below 68000 Hz.
    EXPECT_EQ (cabinet->isLowRateMode(), rate < 68000.0f);

    const int set = setFor (2, family, 3, 1);
    EXPECT_EQ (cabinet->getSetIndex (231), set);
    const auto s1 = tableResponse (set, 0);
    // The default slot, centred at distance 0, must equal the set's response 0 exactly.
    ASSERT_EQ (copyOf (cabinet->getSlotIr (0)), s1);

    // In mono with only slot 1 on, each channel is half of the converted slot response.
    const auto expected = scaled (referenceConversion (s1, rate, conversion), 0.5);
    const auto left = copyOf (cabinet->getStagedIr (0));
    EXPECT_EQ (left, expected);
    EXPECT_EQ (copyOf (cabinet->getStagedIr (1)), left);

    // Decimating by 4 or 2 fills only the first 2048 or 4096 taps; the rest must be zero, and the
    // filled part must be clearly not silent.
    const int usedTaps = conversion == Conversion::decimate4 ? 2048 : conversion == Conversion::decimate2 ? 4096 : taps;
    EXPECT_TRUE (std::all_of (left.begin() + usedTaps, left.end(), [] (double v) { return v == 0.0; }));
    EXPECT_GT (*std::max_element (left.begin(), left.begin() + usedTaps), 0.1);
}

// Each rate names its test through the integer rate, for example "44100".
INSTANTIATE_TEST_SUITE_P (
    SaffrelCabinet, CabinetRates,
    testing::Values (RateCase { 22050.0f, 0, Conversion::decimate4 }, RateCase { 23025.0f, 1, Conversion::decimate4 },
                     RateCase { 24000.0f, 1, Conversion::decimate4 }, RateCase { 32000.0f, 1, Conversion::decimate4 },
                     RateCase { 34050.0f, 0, Conversion::decimate2 }, RateCase { 44100.0f, 0, Conversion::decimate2 },
                     RateCase { 46050.0f, 1, Conversion::decimate2 }, RateCase { 48000.0f, 1, Conversion::decimate2 },
                     RateCase { 68000.0f, 1, Conversion::native },    RateCase { 68100.0f, 0, Conversion::native },
                     RateCase { 88200.0f, 0, Conversion::native },    RateCase { 96000.0f, 1, Conversion::native },
                     RateCase { 136000.0f, 1, Conversion::upsample2 }, RateCase { 136200.0f, 0, Conversion::upsample2 },
                     RateCase { 176400.0f, 0, Conversion::upsample2 }, RateCase { 192000.0f, 1, Conversion::upsample2 }),
    [] (const auto& rateCase) { return std::to_string ((int) rateCase.param.rate); });

//==============================================================================
TEST (SaffrelCabinet, SlotValuesSelectCabinetMicrophoneAngleOrFallBack)
{
    // The cases expect cabinet 1 + 4 × cabType rounded up, microphone 1 + 3 × micType rounded up
    // and angle 1 + angle. Anything outside 1..5, 1..5 and 1..2, or not a number, falls back to
    // cabinet 1, microphone 1, straight.
    struct Case
    {
        float cabType, micType, angle;
        int cabinet, microphone, angleNumber;
    };
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f, 1, 1, 1 },
        { 0.25f, 1.0f / 3.0f, 1.0f, 2, 2, 2 },
        { 1.0f, 0.5f, 0.0f, 5, 3, 1 },
        { 0.1f, 1.0f, 1.0f, 2, 4, 2 },        // ceilf(1.4) = 2
        { 0.75f, 0.6f, 0.0f, 4, 3, 1 },
        // Outside the table: cabinet 1, "Dynamic 57", straight, whatever the other digits.
        { 1.25f, 0.5f, 1.0f, 1, 1, 1 },       // cabinet 6
        { -0.5f, 1.0f, 1.0f, 1, 1, 1 },       // cabinet -1
        { 0.5f, 1.5f, 0.0f, 1, 1, 1 },        // microphone 6
        { 0.5f, 0.5f, 2.0f, 1, 1, 1 },        // angle 3
        { notANumber, 1.0f, 1.0f, 1, 1, 1 },
    };

    // One rate from each family in the rate cases above.
    for (const float rate : { 88200.0f, 96000.0f })
    {
        auto cabinet = makeCabinet (rate);
        const int family = SaffrelCabinet::familyForRate (rate);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.cabType << " " << c.micType << " " << c.angle);
            setSlot (*cabinet, 0, { .cabType = c.cabType, .micType = c.micType, .angle = c.angle });
            // Slot 2 reads its own entries.
            setSlot (*cabinet, 1, { .cabType = 0.5f, .micType = 0.0f, .angle = 1.0f });
            cabinet->parametersChanged();

            EXPECT_EQ (copyOf (cabinet->getSlotIr (0)), tableResponse (setFor (c.cabinet, family, c.microphone, c.angleNumber), 0));
            EXPECT_EQ (copyOf (cabinet->getSlotIr (1)), tableResponse (setFor (3, family, 1, 2), 0));
        }
    }
}

TEST (SaffrelCabinet, PositionAndDistanceBlendTheSixResponses)
{
    using Expected = std::function<double (const double* const* r, int k)>;
    // Wraps the reference blend for a given a and b.
    auto blendAt = [] (float a, float b) { return Expected ([=] (auto r, int k) { return referenceBlend (r, a, b, k); }); };
    struct Case
    {
        float axis, distance;
        Expected expected;
    };
    const Case cases[] {
        // Centre: only responses 0 and 3.
        { 0.5f, 0.25f, [] (auto r, int k) { return 0.25 * r[3][k] + 0.75 * r[0][k]; } },
        // Either edge: only responses 2 and 5.
        { 0.0f, 0.6f, [] (auto r, int k) { return (double) 0.6f * r[5][k] + (double) (1.0f - 0.6f) * r[2][k]; } },
        { 1.0f, 0.6f, [] (auto r, int k) { return (double) 0.6f * r[5][k] + (double) (1.0f - 0.6f) * r[2][k]; } },
        // Distance 0: only responses 0..2.
        { 0.375f, 0.0f, [] (auto r, int k) { return 0.5 * r[0][k] + 0.5 * r[1][k]; } },
        { 0.75f, 1.0f, [] (auto r, int k) { return r[4][k]; } },
        // Between the grid points, on both sides of the middle position.
        { 0.35f, 0.7f, blendAt (std::abs (2.0f * 0.35f - 1.0f), 0.7f) },
        { 0.9f, 0.3f, blendAt (std::abs (2.0f * 0.9f - 1.0f), 0.3f) },
        { 0.13f, 0.45f, blendAt (std::abs (2.0f * 0.13f - 1.0f), 0.45f) },
        // Weights whose complements round in single precision.
        { 0.47f, 0.1f, blendAt (std::abs (2.0f * 0.47f - 1.0f), 0.1f) },
    };

    auto cabinet = makeCabinet (96000.0f);
    const int set = setFor (3, 1, 2, 2);
    const double* r[6];
    for (int k = 0; k < 6; ++k)
        r[k] = CabinetIrTable::response (set, k);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "axis " << c.axis << ", distance " << c.distance);
        setSlot (*cabinet, 0, { .cabType = 0.5f, .micType = 0.3f, .angle = 1.0f, .axis = c.axis, .distance = c.distance });
        cabinet->parametersChanged();

        const auto slot = cabinet->getSlotIr (0);
        int mismatches = 0;
        // Counts exact mismatches with no tolerance, so the cabinet must compute the blend in the
        // same order and precision as referenceBlend.
        for (int k = 0; k < taps; ++k)
            mismatches += slot[(size_t) k] != c.expected (r, k) ? 1 : 0;
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (SaffrelCabinet, InvertedSlotIsTheExactNegative)
{
    auto cabinet = makeCabinet (44100.0f);
    Slot slot { .cabType = 0.5f, .micType = 0.7f, .angle = 1.0f, .axis = 0.2f, .distance = 0.4f };
    setSlot (*cabinet, 0, slot);
    cabinet->parametersChanged();
    const auto straight = copyOf (cabinet->getSlotIr (0));

    // A phase of 1 must give the exact negative of the straight response.
    slot.phase = 1.0f;
    setSlot (*cabinet, 0, slot);
    cabinet->parametersChanged();
    EXPECT_EQ (copyOf (cabinet->getSlotIr (0)), scaled (straight, -1.0));
}

//==============================================================================
TEST (SaffrelCabinet, MonoMixWeighsTheSlotsByRatioOrTakesTheOneThatIsOn)
{
    struct Case
    {
        bool on1, on2;
        float ratio;
        // Expected weights of slot 1 and slot 2 in the mono mix, before it is halved.
        double weight1, weight2;
    };
    const Case cases[] {
        { true, false, 0.3f, 1.0, 0.0 },
        { false, true, 0.3f, 0.0, 1.0 },
        { true, true, 0.5f, 0.5, 0.5 },                        // 0.25 × (S1 + S2) after the halving
        { true, true, 0.2f, 1.0f - 0.2f, 0.2f },
        { false, false, 0.25f, 0.75, 0.25 },                   // neither on: as both
    };

    auto cabinet = makeCabinet (96000.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.on1 << c.on2 << " ratio " << c.ratio);
        // Pans and volumes belong to the stereo mix only.
        setSlot (*cabinet, 0, { .on = c.on1, .cabType = 0.0f, .distance = 0.5f, .pan = 0.0f, .volume = 0.3f });
        setSlot (*cabinet, 1, { .on = c.on2, .cabType = 1.0f, .axis = 0.1f, .pan = 1.0f, .volume = 0.6f });
        // An IR type of 0 selects the mono mix; pans and volumes are ignored there.
        cabinet->setCabinetParam (SaffrelCabinet::cabIrType, 0.0f);
        cabinet->setCabinetParam (SaffrelCabinet::micRatio, c.ratio);
        cabinet->parametersChanged();

        const auto s1 = cabinet->getSlotIr (0), s2 = cabinet->getSlotIr (1);
        Response expected ((size_t) taps);
        for (size_t k = 0; k < expected.size(); ++k)
            expected[k] = 0.5 * (c.weight1 * s1[k] + c.weight2 * s2[k]);

        EXPECT_EQ (copyOf (cabinet->getStagedIr (0)), expected);
        EXPECT_EQ (copyOf (cabinet->getStagedIr (1)), expected);
    }
}

TEST (SaffrelCabinet, StereoMixPansEachSlotThatIsOn)
{
    struct Case
    {
        bool on1, on2;
        float pan1, volume1, pan2, volume2;
    };
    const Case cases[] {
        { true, false, 0.0f, 0.8f, 0.7f, 1.0f },     // slot 1 fully left, slot 2 off: right is silent
        { false, true, 0.3f, 0.8f, 0.7f, 0.9f },
        { true, true, 0.25f, 0.5f, 0.9f, 0.7f },
        { false, false, 0.4f, 0.6f, 0.1f, 0.3f },    // neither on: both count
    };

    auto cabinet = makeCabinet (88200.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.on1 << c.on2 << " pans " << c.pan1 << " " << c.pan2);
        setSlot (*cabinet, 0, { .on = c.on1, .cabType = 0.25f, .distance = 0.2f, .pan = c.pan1, .volume = c.volume1 });
        setSlot (*cabinet, 1, { .on = c.on2, .cabType = 0.75f, .axis = 0.8f, .pan = c.pan2, .volume = c.volume2 });
        cabinet->setCabinetParam (SaffrelCabinet::cabIrType, 1.0f);
        cabinet->setCabinetParam (SaffrelCabinet::micRatio, 0.5f);
        cabinet->parametersChanged();

        // A slot counts if it is on, or if neither is on.
        const bool counts1 = c.on1 || ! c.on2, counts2 = c.on2 || ! c.on1;
        // The left gain is (1 − pan) × volume and the right is pan × volume, both computed in
        // float as the cabinet is expected to, for example pan 0.25 and volume 0.5 give 0.375 and
        // 0.125.
        const double left1 = counts1 ? (1.0f - c.pan1) * c.volume1 : 0.0f, right1 = counts1 ? c.pan1 * c.volume1 : 0.0f;
        const double left2 = counts2 ? (1.0f - c.pan2) * c.volume2 : 0.0f, right2 = counts2 ? c.pan2 * c.volume2 : 0.0f;

        const auto s1 = cabinet->getSlotIr (0), s2 = cabinet->getSlotIr (1);
        Response expectedLeft ((size_t) taps), expectedRight ((size_t) taps);
        for (size_t k = 0; k < (size_t) taps; ++k)
        {
            expectedLeft[k] = left1 * s1[k] + left2 * s2[k];
            expectedRight[k] = right1 * s1[k] + right2 * s2[k];
        }

        const auto left = copyOf (cabinet->getStagedIr (0)), right = copyOf (cabinet->getStagedIr (1));
        EXPECT_EQ (left, expectedLeft);
        EXPECT_EQ (right, expectedRight);
        // Slot 1 panned fully left with slot 2 off must leave the right channel exactly zero.
        if (c.pan1 == 0.0f && ! c.on2)
        {
            EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (double v) { return v == 0.0; }));
        }
    }
}

// Each channel has its own pair of filters, cleared before every conversion.
TEST (SaffrelCabinet, StereoConversionsRunEachChannelFromClearedFilters)
{
    // One rate for each of decimate4, decimate2 and upsample2.
    for (const float rate : { 22050.0f, 48000.0f, 192000.0f })
    {
        SCOPED_TRACE (rate);
        auto cabinet = makeCabinet (rate);
        setSlot (*cabinet, 0, { .cabType = 0.25f, .micType = 1.0f, .axis = 0.3f, .distance = 0.6f, .pan = 0.2f, .volume = 0.9f });
        setSlot (*cabinet, 1, { .cabType = 1.0f, .angle = 1.0f, .axis = 0.9f, .pan = 0.85f, .volume = 0.6f });
        cabinet->setCabinetParam (SaffrelCabinet::cabIrType, 1.0f);

        // A bad volume first leaves both chains' states not a number.
        cabinet->setCabinetParam (SaffrelCabinet::micVol2, notANumber);
        cabinet->parametersChanged();
        cabinet->setCabinetParam (SaffrelCabinet::micVol2, 0.6f);
        cabinet->parametersChanged();

        const auto s1 = cabinet->getSlotIr (0), s2 = cabinet->getSlotIr (1);
        // Rows are channels, left then right; columns are slot 1 and slot 2.
        const double weights[2][2] { { (1.0f - 0.2f) * 0.9f, (1.0f - 0.85f) * 0.6f }, { 0.2f * 0.9f, 0.85f * 0.6f } };

        for (int pass = 0; pass < 2; ++pass)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                Response mixed ((size_t) taps);
                for (size_t k = 0; k < mixed.size(); ++k)
                    mixed[k] = weights[channel][0] * s1[k] + weights[channel][1] * s2[k];
                EXPECT_EQ (copyOf (cabinet->getStagedIr (channel)), referenceConversion (mixed, rate, cabinet->getConversion()))
                    << "pass " << pass << ", channel " << channel;
            }
            // A second rebuild of the same settings gives the same response.
            cabinet->parametersChanged();
        }
    }
}

//==============================================================================
TEST (SaffrelCabinet, OnlySetCabinetParamReachesTheRebuild)
{
    auto cabinet = makeCabinet (96000.0f);
    setSlot (*cabinet, 0, { .cabType = 0.0f });
    cabinet->parametersChanged();
    const auto before = copyOf (cabinet->getStagedIr (0));

    // setParameter stores a value that getParameter returns but that getCabinetParam does not, and
    // the rebuild ignores it.
    cabinet->setParameter (SaffrelCabinet::cabType1, 1.0f);
    EXPECT_EQ (cabinet->getParameter (SaffrelCabinet::cabType1), 1.0f);
    EXPECT_EQ (cabinet->getCabinetParam (SaffrelCabinet::cabType1), 0.0f);
    cabinet->parametersChanged();
    EXPECT_EQ (copyOf (cabinet->getStagedIr (0)), before);

    // 0.9 gives cabinet 5 (1 + 3.6, rounded up); family 1 is the 96000 Hz family. It also updates
    // what getParameter returns.
    cabinet->setCabinetParam (SaffrelCabinet::cabType1, 0.9f);
    cabinet->parametersChanged();
    EXPECT_EQ (copyOf (cabinet->getSlotIr (0)), tableResponse (setFor (5, 1, 1, 1), 0));
    EXPECT_EQ (cabinet->getParameter (SaffrelCabinet::cabType1), 0.9f);

    // Indices outside the array are ignored and read as 0.
    for (const int index : { -1, 0, (int) SaffrelCabinet::numCabinetParams })
    {
        cabinet->setCabinetParam (index, 0.7f);
        EXPECT_EQ (cabinet->getCabinetParam (index), 0.0f) << index;
    }
    cabinet->setParameter (SaffrelCabinet::numCabinetParams, 0.7f);
    EXPECT_EQ (cabinet->getParameter (SaffrelCabinet::numCabinetParams), 0.0f);
    EXPECT_EQ (cabinet->getParameters().size(), (size_t) SaffrelCabinet::numCabinetParams);
}

TEST (SaffrelCabinet, NextProcessCallAdoptsTheRebuildWithoutClearingTheSignal)
{
    auto cabinet = makeCabinet (44100.0f);
    EXPECT_STREQ (cabinet->getName(), "Saffrel Cabinet");
    setSlot (*cabinet, 0, { .cabType = 0.5f, .distance = 0.5f });
    cabinet->parametersChanged();
    // A rebuild stages a response, and the first process call consumes it.
    EXPECT_TRUE (cabinet->hasStagedIr());
    const auto first = copyOf (cabinet->getStagedIr (0));

    // Switched before the loudest taps, so that a cleared signal would show.
    constexpr int switchSample = 20;
    auto left = impulse (4096), right = impulse (4096);
    cabinet->processStereo (left.data(), right.data(), switchSample);
    EXPECT_FALSE (cabinet->hasStagedIr());

    // Both slots off still builds a response. Adopting it keeps the signal: the impulse
    // already taken in goes on through the new response.
    setSlot (*cabinet, 0, { .on = false, .cabType = 1.0f });
    cabinet->parametersChanged();
    const auto second = copyOf (cabinet->getStagedIr (0));
    ASSERT_NE (first, second);
    // The staged response is adopted directly, without a process call.
    cabinet->adoptStagedIr();
    EXPECT_FALSE (cabinet->hasStagedIr());
    cabinet->processStereo (left.data() + switchSample, right.data() + switchSample, 4096 - switchSample);

    for (size_t n = 0; n < 4096; ++n)
    {
        // The impulse taken in at sample 0 continues through the new response, so after the switch
        // sample n follows second[n] and not a response restarted at the switch.
        const double expected = 0.2 * (n < switchSample ? first[n] : second[n]);
        ASSERT_NEAR (left[n], expected, 1e-6) << n;
        ASSERT_NEAR (right[n], expected, 1e-6) << n;
    }

    auto next = impulse (4096);
    cabinet->processMono (next.data(), (int) next.size());
    for (size_t n = 0; n < 4096; ++n)
        ASSERT_NEAR (next[n], 0.2 * second[n], 1e-6) << n;

    // The double-precision slots are not used.
    std::vector<double> doubles { 1.0, -0.5 };
    cabinet->processStereoDouble (doubles.data(), doubles.data() + 1, 1);
    cabinet->processMonoDouble (doubles.data(), 2);
    EXPECT_EQ (doubles, (std::vector<double> { 1.0, -0.5 }));
}

TEST (SaffrelCabinet, ResetSilencesTheResponse)
{
    auto cabinet = makeCabinet (96000.0f);
    setSlot (*cabinet, 0, {});
    cabinet->parametersChanged();
    cabinet->adoptStagedIr();

    // After reset, even an adopted response yields silence, and both slot responses are zero.
    cabinet->reset();
    auto x = impulse (2048);
    cabinet->processMono (x.data(), (int) x.size());
    EXPECT_TRUE (std::all_of (x.begin(), x.end(), [] (float v) { return v == 0.0f; }));
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto ir = cabinet->getSlotIr (slot);
        EXPECT_TRUE (std::all_of (ir.begin(), ir.end(), [] (double v) { return v == 0.0; }));
    }
}

TEST (SaffrelCabinet, NonFiniteSettingsStageSilence)
{
    for (const int entry : { (int) SaffrelCabinet::mixAxis1, (int) SaffrelCabinet::micDistance1, (int) SaffrelCabinet::micVol1,
                             (int) SaffrelCabinet::micPan2 })
    {
        for (const float bad : { notANumber, std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (testing::Message() << "entry " << entry << ", " << bad);
            // A fresh cabinet each time, so one bad value cannot carry over into the next case.
            auto cabinet = makeCabinet (48000.0f);
            setSlot (*cabinet, 0, {});
            setSlot (*cabinet, 1, {});
            cabinet->setCabinetParam (SaffrelCabinet::cabIrType, 1.0f);
            cabinet->setCabinetParam (entry, bad);
            cabinet->parametersChanged();

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto ir = cabinet->getStagedIr (channel);
                EXPECT_TRUE (std::all_of (ir.begin(), ir.end(), [] (double v) { return v == 0.0; })) << channel;
            }

            auto x = impulse (512);
            cabinet->processMono (x.data(), (int) x.size());
            // Processing with the silent staged response must give finite output.
            EXPECT_TRUE (std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); }));
        }
    }
}

TEST (SaffrelCabinet, RebuildAllocatesNothing)
{
    for (const float rate : { 22050.0f, 44100.0f, 96000.0f, 192000.0f })
    {
        auto cabinet = makeCabinet (rate);
        setSlot (*cabinet, 0, { .axis = 0.3f, .distance = 0.4f });
        setSlot (*cabinet, 1, { .cabType = 1.0f });
        // The table is made on first use.
        cabinet->parametersChanged();

        std::vector<float> left (512, 0.25f), right (512, -0.25f);
        for (const float stereo : { 0.0f, 1.0f })
        {
            cabinet->setCabinetParam (SaffrelCabinet::cabIrType, stereo);
            // The count covers both the rebuild and the process call that adopts it, in mono and
            // in stereo.
            AllocationCounter::ScopedCount count;
            cabinet->parametersChanged();
            cabinet->processStereo (left.data(), right.data(), 512);
            EXPECT_EQ (count.allocations(), 0u) << rate << " Hz, stereo " << stereo;
        }
    }
}
