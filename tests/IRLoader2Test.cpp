/*
 * Tests IRLoader2 by writing temporary WAV files and loading them through the same reset,
 * setAutoResample, setPath, parametersChanged sequence the processor uses. It then compares the
 * staged left and right taps with a reference built here. The reference keeps the first n frames
 * (4096 below 68000 Hz, 8192 from there up, as the tests expect), finds the first tap of largest
 * magnitude over both channels, and applies a Hamming-shaped window that is 1 at that peak and
 * 0.08 at tap n − 1, mirrored on the other side. Resampled files are checked against IrResampler
 * output scaled by the rate ratio. Other tests feed impulses, noise or sines through processStereo
 * and processMono after adoptStagedIr, and check refused files, engine counts and that
 * audio-thread calls do not allocate.
 */
#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/IrResampler.h"
#include "tests/AllocationCounter.h"
#include "tests/SparseWavFiles.h"
#include "tests/TempFolder.h"
#include "tests/UniformNoise.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <memory>
#include <numbers>
#include <optional>
#include <tuple>
#include <vector>

using namespace WavTestFiles;

namespace
{
    // Length of every staged buffer that staged() reads; taps past the kept count must read 0.0,
    // so comparisons run over all maxTaps entries.
    constexpr int maxTaps = ZeroLatencyConvolver::maxIrLengthTaps;

    // Every loader here gets its rate before any load, since the kept tap count and the resampling
    // target depend on it (44100 keeps 4096 taps, 96000 keeps 8192).
    std::unique_ptr<IRLoader2> makeLoader (float rate)
    {
        auto loader = std::make_unique<IRLoader2>();
        loader->setSampleRate (rate);
        return loader;
    }

    // The processor's calling order for a new path or switch.
    void load (IRLoader2& loader, const juce::String& path, bool autoResample = false)
    {
        // reset comes first: a later test shows that a reset after setPath and parametersChanged
        // leaves the stage all zero, so calling it last would withdraw the response just loaded.
        loader.reset();
        loader.setAutoResample (autoResample);
        loader.setPath (path);
        // The tests read staged taps right after this call, so loading and windowing are complete
        // by the time it returns.
        loader.parametersChanged();
    }

    // Copies one channel's staged buffer (0 left, 1 right) into maxTaps doubles, so whole
    // responses can be compared with == or tap by tap.
    std::vector<double> staged (IRLoader2& loader, int channel)
    {
        const auto* ir = loader.getStagedIr (channel);
        return { ir, ir + maxTaps };
    }

    std::vector<double> toDouble (const std::vector<float>& v) { return { v.begin(), v.end() }; }

    // Builds frame-major data as a WAV stores it: {a, b} gives a0 b0 a1 b1 …; every channel is
    // read to the length of the first.
    std::vector<float> interleave (const std::vector<std::vector<float>>& channels)
    {
        std::vector<float> out;
        for (std::size_t f = 0; f < channels[0].size(); ++f)
            for (const auto& c : channels)
                out.push_back (c[f]);
        return out;
    }

    // What the loader should stage from a (left, right) response: the first n taps,
    // windowed around the first tap of largest magnitude over both channels.
    struct Expected
    {
        // Both channels are sized maxTaps and zero past the kept count; peak is the tap the window
        // is centred on.
        std::vector<double> left, right;
        int peak = 0;
    };

    // The peak search uses a strict >, so ties keep the earliest tap, and an all-zero input leaves
    // peak at 0. Without a right channel only left magnitudes count, and right receives the
    // windowed left, as the loader stages a mono file into both channels.
    Expected expectedResponse (const std::vector<double>& left, const std::optional<std::vector<double>>& right, int keep)
    {
        // n is capped by keep; taps from n up to maxTaps stay 0.0.
        const int n = std::min ((int) left.size(), keep);
        Expected e { std::vector<double> ((std::size_t) maxTaps), std::vector<double> ((std::size_t) maxTaps), 0 };
        double largest = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double m = std::max (std::abs (left[(std::size_t) j]), right ? std::abs ((*right)[(std::size_t) j]) : 0.0);
            if (m > largest)
            {
                largest = m;
                e.peak = j;
            }
        }
        const int p = e.peak;
        for (int j = 0; j < n; ++j)
        {
            // With p = n − 1 the denominator below would be zero, so the response stays untapered.
            // Otherwise the cosine argument is π at j = p, giving w = 0.54 + 0.46 = 1, and 2π at j
            // = n − 1, giving 0.08. Taps p − k and p + k lie equally far from π, so the window is
            // mirrored about the peak. Example: n = 4096, p = 0 gives w(0) = 1 and w(4095) = 0.08.
            const double w = p == n - 1 ? 1.0
                                        : 0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * (j + n - 2 * p - 1) / (2.0 * (n - p - 1)));
            e.left[(std::size_t) j] = left[(std::size_t) j] * w;
            e.right[(std::size_t) j] = (right ? (*right)[(std::size_t) j] : left[(std::size_t) j]) * w;
        }
        return e;
    }

    // The default 1e-15 asks for agreement to rounding only; callers with samples near 1e6 pass a
    // looser tolerance. ASSERT_NEAR returns from this helper at the first mismatch, so one wrong
    // tap is reported once rather than for every tap after it.
    void expectStaged (IRLoader2& loader, const Expected& e, double tolerance = 1e-15)
    {
        const auto left = staged (loader, 0), right = staged (loader, 1);
        for (std::size_t j = 0; j < (std::size_t) maxTaps; ++j)
        {
            ASSERT_NEAR (left[j], e.left[j], tolerance) << "left tap " << j;
            ASSERT_NEAR (right[j], e.right[j], tolerance) << "right tap " << j;
        }
    }

    // Exact comparison with 0.0, which −0.0 also passes; used to tell silence from a loaded
    // response.
    bool allZero (const std::vector<double>& v)
    {
        return std::all_of (v.begin(), v.end(), [] (double x) { return x == 0.0; });
    }

    // A 48 kHz channel converted to `toRate` as a whole, scaled by 48000 / toRate
    // so that the longer (or shorter) response keeps its level.
    std::vector<double> resampledFrom48k (const std::vector<float>& x, int toRate)
    {
        // The whole channel is converted, not the loader's cut, so a match also shows that the
        // loader decoded enough frames.
        const auto in = toDouble (x);
        IrResampler r (in.data(), (int) in.size(), 48000, toRate);
        const auto* y = r.process();
        std::vector<double> out (y, y + r.getOutputLength());
        for (auto& v : out)
            v *= 48000.0 / toRate;
        return out;
    }

    // Impulses into both channels after adoption: the output is 0.2 times each
    // response, then silence.
    void expectImpulseResponses (IRLoader2& loader, std::vector<double> left, std::vector<double> right, int length)
    {
        // Shorter responses are padded with zeros, so every sample after the response's end must
        // be silent; longer ones are cut to length.
        left.resize ((std::size_t) length);
        right.resize ((std::size_t) length);
        std::vector<float> l ((std::size_t) length), r ((std::size_t) length);
        // A unit impulse at sample 0 in each channel, so the output is the adopted response times
        // the engine's gain.
        l[0] = r[0] = 1.0f;
        // Adoption happens here, so callers pass the taps they read while staged. If nothing is
        // staged, the engine already in use plays on, which the reset test relies on.
        loader.adoptStagedIr();
        loader.processStereo (l.data(), r.data(), length);
        for (std::size_t n = 0; n < (std::size_t) length; ++n)
        {
            // 1e-6 allows for the float output buffers, far looser than the staging checks.
            ASSERT_NEAR (l[n], 0.2 * left[n], 1e-6) << "left sample " << n;
            ASSERT_NEAR (r[n], 0.2 * right[n], 1e-6) << "right sample " << n;
        }
    }
}

// A default-constructed loader with no rate set reports 4096 taps and one channel. Writes to
// parameter indices 1 and −1 are ignored, reading index 1 gives 0, and the stage starts all zero.
TEST (IRLoader2, NameParametersAndInitialState)
{
    IRLoader2 loader;
    EXPECT_STREQ (loader.getName(), "Saffrel IRLoader 2");
    EXPECT_EQ (loader.getParameters().size(), 1u);
    EXPECT_EQ (loader.getNumChannels(), 1);
    EXPECT_FALSE (loader.getAutoResample());
    EXPECT_TRUE (loader.getPath().isEmpty());
    EXPECT_EQ (loader.getMaxLength(), 4096);

    loader.setParameter (0, 0.7f);
    loader.setParameter (1, 0.3f);
    loader.setParameter (-1, 0.3f);
    EXPECT_EQ (loader.getParameter (0), 0.7f);
    EXPECT_EQ (loader.getParameter (1), 0.0f);
    EXPECT_TRUE (allZero (staged (loader, 0)));
}

TEST (IRLoader2, KeepsTapsByRateWithTheWindowFallingFromAPeakOnTapZero)
{
    std::vector<float> x (10000, 0.5f);
    x[0] = 0.9f;
    const TempWav file (floatWav (x, 1, 44100));

    // The boundary lies between 67999 and 68000 Hz: below it 4096 taps are kept, from it 8192. The
    // 10000 frames exceed both counts, so each cut shows at tap taps − 1 and tap taps.
    for (const auto& [rate, taps] : { std::pair { 44100.0f, 4096 }, std::pair { 67999.0f, 4096 },
                                      std::pair { 68000.0f, 8192 }, std::pair { 96000.0f, 8192 } })
    {
        SCOPED_TRACE (rate);
        auto loader = makeLoader (rate);
        load (*loader, file.getPath());

        EXPECT_EQ (loader->getMaxLength(), taps);
        EXPECT_EQ (loader->getNumChannels(), 1);
        // Once the load is staged, the reader reports nothing loaded.
        EXPECT_FALSE (loader->getReader().isLoaded());

        const auto left = staged (*loader, 0);
        EXPECT_NEAR (left[0], 0.9f, 1e-15);                         // w(0) = 1
        EXPECT_NEAR (left[(std::size_t) taps - 1], 0.5 * 0.08, 1e-15); // w(n - 1) = 0.08
        // Checked only when the kept count is below maxTaps; otherwise index taps would be out of
        // range.
        if (taps < maxTaps)
        {
            EXPECT_EQ (left[(std::size_t) taps], 0.0);
        }
        expectStaged (*loader, expectedResponse (toDouble (x), std::nullopt, taps));
    }
}

TEST (IRLoader2, StereoSplitsIntoEvenAndOddSamplesInBothRateModes)
{
    // Both channels are noise bounded by 0.3 (seeds 1 and 2), so a single −0.95 on the right is
    // the largest magnitude in either channel.
    auto left = uniformNoise<float> (10000, 1, 0.3f), right = uniformNoise<float> (10000, 2, 0.3f);
    right[700] = -0.95f; // the louder channel decides the peak of both
    const TempWav file (floatWav (interleave ({ left, right }), 2, 44100));

    for (const auto& [rate, taps] : { std::pair { 44100.0f, 4096 }, std::pair { 96000.0f, 8192 } })
    {
        SCOPED_TRACE (rate);
        auto loader = makeLoader (rate);
        load (*loader, file.getPath());
        EXPECT_EQ (loader->getNumChannels(), 2);

        const auto e = expectedResponse (toDouble (left), toDouble (right), taps);
        // Guards the reference itself: were a noise sample larger, the test would be checking a
        // different peak.
        ASSERT_EQ (e.peak, 700);
        expectStaged (*loader, e);
        // The window is 1 at the peak, so the peak sample passes unchanged into the right channel.
        EXPECT_NEAR (staged (*loader, 1)[700], -0.95f, 1e-15);
    }
}

TEST (IRLoader2, WindowIsMirroredAroundAnInteriorPeakThatTheFirstMaximumHolds)
{
    // A constant 0.25 elsewhere, so any asymmetry of the window shows as unequal taps on either
    // side of 1000.
    std::vector<float> x (4096, 0.25f);
    x[1000] = 0.8f;
    x[3000] = -0.8f; // as large, but later: the peak stays at 1000
    const TempWav file (floatWav (x, 1, 44100));
    auto loader = makeLoader (44100.0f);
    load (*loader, file.getPath());

    const auto left = staged (*loader, 0);
    EXPECT_NEAR (left[1000], 0.8f, 1e-15);
    EXPECT_NEAR (left[4095], 0.25 * 0.08, 1e-15);
    // k up to 1000 covers taps 0 to 2000; beyond 2000 only the right side continues, falling to
    // 0.08 at 4095.
    for (std::size_t k = 1; k <= 1000; ++k)
        ASSERT_NEAR (left[1000 - k], left[1000 + k], 1e-15) << k;
    expectStaged (*loader, expectedResponse (toDouble (x), std::nullopt, 4096));
}

TEST (IRLoader2, PeakOnTheLastKeptTapLeavesTheResponseUntapered)
{
    // Three ways to put the peak on tap n − 1: a single tap (n = 1, p = 0), a rising ramp whose
    // last of 300 taps is largest, and a peak at 4095 when 4096 taps are kept.
    std::vector<float> ramp (300);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.001f * (float) (i + 1);
    std::vector<float> peakAt4095 (10000, 0.1f);
    peakAt4095[4095] = 0.9f;

    struct Case
    {
        const char* name;
        std::vector<float> samples;
        float rate;
    };
    const Case cases[] { { "one tap", { 0.7f }, 44100.0f }, { "rising ramp", ramp, 44100.0f },
                         { "peak on tap 4095 at 44100", peakAt4095, 44100.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempWav file (floatWav (c.samples, 1, 44100));
        auto loader = makeLoader (c.rate);
        load (*loader, file.getPath());

        const auto left = staged (*loader, 0), right = staged (*loader, 1);
        const auto n = std::min (c.samples.size(), (std::size_t) 4096);
        for (std::size_t j = 0; j < (std::size_t) maxTaps; ++j)
        {
            const double expected = j < n ? (double) c.samples[j] : 0.0;
            // Exact equality: an untapered response must arrive with no rounding at all, each
            // float sample simply widened to double, in both channels.
            ASSERT_EQ (left[j], expected) << j;
            ASSERT_EQ (right[j], expected) << j;
        }
    }

    // At 96000 Hz the same peak lies inside the 8192 taps and is windowed.
    const TempWav file (floatWav (peakAt4095, 1, 44100));
    // At 96000 Hz 8192 taps are kept, so the peak at 4095 is interior and tap 8191 becomes 0.1 ×
    // 0.08, below the 0.1 × 0.081 bound.
    auto loader = makeLoader (96000.0f);
    load (*loader, file.getPath());
    expectStaged (*loader, expectedResponse (toDouble (peakAt4095), std::nullopt, 8192));
    EXPECT_LT (staged (*loader, 0)[8191], 0.1 * 0.081);
}

TEST (IRLoader2, FilesOfMoreThanTwoChannelsGiveTheirFirstTwo)
{
    // The third channel has twice the range of the other two (1.0 against 0.5), so including it in
    // the peak search would likely move the window's centre.
    const auto a = uniformNoise<float> (3000, 3, 0.5f), b = uniformNoise<float> (3000, 4, 0.5f), c = uniformNoise<float> (3000, 5, 1.0f);
    const TempWav file (floatWav (interleave ({ a, b, c }), 3, 44100));
    auto loader = makeLoader (44100.0f);
    load (*loader, file.getPath());

    EXPECT_EQ (loader->getNumChannels(), 2);
    expectStaged (*loader, expectedResponse (toDouble (a), toDouble (b), 4096));
}

TEST (IRLoader2, ExtensibleFilesGiveTheTapsOfThePlainTags)
{
    const auto x = uniformNoise<float> (6000, 22, 0.9f);
    // Each pair holds the same samples written once with a plain format tag and once with an
    // extensible one; both loaders must stage identical taps, as is and resampled from 48000 to
    // 44100.
    for (const auto& pair : plainAndExtensiblePairs (x, 48000))
        for (const bool autoResample : { false, true })
        {
            SCOPED_TRACE (testing::Message() << pair.name << (autoResample ? ", resampled" : ", as is"));
            const TempWav plainFile (pair.plain), extensibleFile (pair.extensible);
            auto plain = makeLoader (44100.0f), extensible = makeLoader (44100.0f);
            load (*plain, plainFile.getPath(), autoResample);
            load (*extensible, extensibleFile.getPath(), autoResample);

            EXPECT_EQ (extensible->getNumChannels(), plain->getNumChannels());
            // Guards against both loaders refusing the file, which would make the equalities below
            // hold trivially.
            EXPECT_FALSE (allZero (staged (*extensible, 0)));
            EXPECT_TRUE (staged (*extensible, 0) == staged (*plain, 0));
            EXPECT_TRUE (staged (*extensible, 1) == staged (*plain, 1));
        }
}

TEST (IRLoader2, WithoutResamplingOrWithoutAFileRateTheSamplesAreUsedAsTheyAre)
{
    const auto x = uniformNoise<float> (3000, 6, 0.8f);

    // A 48000 Hz file without resampling, and a file whose header gives rate 0, with and without
    // resampling: each is staged from the raw 3000 samples at 44100 Hz.
    for (const auto& [fileRate, autoResample] : { std::pair { 48000u, false }, std::pair { 0u, true }, std::pair { 0u, false } })
    {
        SCOPED_TRACE (testing::Message() << fileRate << (autoResample ? " resampling" : " as is"));
        const TempWav file (floatWav (x, 1, fileRate));
        auto loader = makeLoader (44100.0f);
        load (*loader, file.getPath(), autoResample);
        expectStaged (*loader, expectedResponse (toDouble (x), std::nullopt, 4096));
    }
}

TEST (IRLoader2, ResamplesEachChannelToTheTruncatedHostRate)
{
    const auto left = uniformNoise<float> (3000, 7, 0.8f), right = uniformNoise<float> (3000, 8, 0.8f);
    const TempWav file (floatWav (interleave ({ left, right }), 2, 48000));

    // 48000 -> 44100 keeps floor(3000 x 44100 / 48000) = 2756 taps, filtered first;
    // 48000 -> 96000 keeps 6000, interpolated first.
    for (const auto& [hostRate, s, taps] : { std::tuple { 44100.7f, 44100, 2756 }, std::tuple { 96000.0f, 96000, 6000 } })
    {
        SCOPED_TRACE (hostRate);
        auto loader = makeLoader (hostRate);
        load (*loader, file.getPath(), true);

        // The reference resamples each channel separately, then applies the same peak search and
        // window over the loader's kept count.
        const auto l = resampledFrom48k (left, s), r = resampledFrom48k (right, s);
        ASSERT_EQ ((int) l.size(), taps);
        expectStaged (*loader, expectedResponse (l, r, loader->getMaxLength()));
        // The last resampled tap is nonzero and the next one is zero, so the staged length equals
        // the resampled length exactly.
        EXPECT_NE (staged (*loader, 0)[(std::size_t) taps - 1], 0.0);
        EXPECT_EQ (staged (*loader, 0)[(std::size_t) taps], 0.0);
    }
}

// The same continuous response, sampled at any rate, passes a sine with the same
// gain: resampled to each session rate, a file plays a sine as loud as its own
// taps do at the file's rate. (Unscaled, a 48000 Hz file played 0.7 dB quieter
// at 44100 Hz and 6 or 12 dB louder at 96000 or 192000 Hz.)
TEST (IRLoader2, ResampledResponsePlaysAtTheFilesLevelAtEverySessionRate)
{
    constexpr int fileLength = 1500; // kept whole at every rate: at most 6531 taps
    constexpr int onset = 8;         // samples before the peak, as in recorded responses
    constexpr double tauSeconds = 0.001;
    constexpr double durationSeconds = 0.25;

    // One file at 48000 and one at 44100, each played at five session rates, so downsampling,
    // upsampling and equal rates are all covered.
    for (const int fileRate : { 48000, 44100 })
    {
        // A pulse and a decaying 700 Hz ring, so that the level differs between
        // the test frequencies.
        std::vector<float> x ((std::size_t) fileLength);
        for (int i = onset; i < fileLength; ++i)
        {
            // Time since the onset in seconds at the file's rate, so the ring decays with a 1 ms
            // time constant whatever the rate.
            const double t = (i - onset) / (double) fileRate;
            // At the onset the pulse plus the ring give 0.5 + 0.4 × cos 0 = 0.9, the largest
            // sample, so the loader's peak is tap 8.
            x[(std::size_t) i] = (float) ((i == onset ? 0.5 : 0.0) + 0.4 * std::exp (-t / tauSeconds) * std::cos (2.0 * std::numbers::pi * 700.0 * t));
        }
        const TempWav file (floatWav (x, 1, (std::uint32_t) fileRate));

        for (const double frequency : { 200.0, 1000.0, 3000.0 })
        {
            // The gain of the file's own taps at its rate, windowed around the
            // peak at the onset as the loader does there, times the engine's 0.2.
            constexpr int n = fileLength, p = onset;
            // h is the discrete-time Fourier transform of the windowed taps at this frequency: the
            // complex gain the file itself gives a sine.
            std::complex<double> h;
            for (int j = 0; j < n; ++j)
            {
                // The same window as expectedResponse with p = 8 and n = 1500; p is not n − 1, so
                // the general formula applies.
                const double w = 0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * (j + n - 2 * p - 1) / (2.0 * (n - p - 1)));
                h += (double) x[(std::size_t) j] * w * std::polar (1.0, -2.0 * std::numbers::pi * frequency * j / fileRate);
            }
            const double expectedGain = 0.2 * std::abs (h);

            for (const double sessionRate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
            {
                SCOPED_TRACE (testing::Message() << fileRate << " Hz file, " << sessionRate << " Hz session, " << frequency << " Hz");
                auto loader = makeLoader ((float) sessionRate);
                load (*loader, file.getPath(), true);
                loader->adoptStagedIr();

                // 0.25 s of sine, for example 11025 samples at 44100 Hz.
                const int length = (int) (durationSeconds * sessionRate);
                std::vector<float> sine ((std::size_t) length);
                for (int k = 0; k < length; ++k)
                    sine[(std::size_t) k] = (float) std::sin (2.0 * std::numbers::pi * frequency * k / sessionRate);
                loader->processMono (sine.data(), length);

                // The amplitude over the second half, long after the response has settled.
                double sumOfSquares = 0.0;
                for (int k = length / 2; k < length; ++k)
                    sumOfSquares += (double) sine[(std::size_t) k] * sine[(std::size_t) k];
                // A sine of amplitude A has mean square A²/2, so sqrt(2 × mean square) recovers A;
                // the divisor counts the samples from length / 2 to the end, correct for odd
                // lengths too.
                const double gain = std::sqrt (2.0 * sumOfSquares / (length - length / 2));

                // Compared in decibels, where a ratio of 1 gives 0 dB.
                EXPECT_NEAR (20.0 * std::log10 (gain / expectedGain), 0.0, 0.5);
            }
        }
    }
}

TEST (IRLoader2, LongFilesGiveTheTapsThatTheWholeFileGives)
{
    // Far longer than any cut: the loader decodes only the leading frames, which
    // must hold every frame that the kept taps interpolate, at every rate.
    constexpr int frames = 40000;
    const auto left = uniformNoise<float> (frames, 21, 0.8f), right = uniformNoise<float> (frames, 22, 0.8f);
    const TempWav file (floatWav (interleave ({ left, right }), 2, 48000));

    // Rates from 8000 to 192000, including each side of 48000 and of the 68000 boundary, so the
    // kept count, the direction of conversion and the equal-rate case all vary.
    for (const float hostRate : { 8000.0f, 22050.0f, 44100.0f, 47999.0f, 48000.0f, 67999.0f, 88200.0f, 96000.0f, 192000.0f })
    {
        SCOPED_TRACE (hostRate);
        auto loader = makeLoader (hostRate);
        load (*loader, file.getPath(), true);
        const auto s = (int) hostRate;
        // At the file's own rate the reference is the raw samples, since equal rates leave the
        // file as it is.
        if (s == 48000)
            expectStaged (*loader, expectedResponse (toDouble (left), toDouble (right), loader->getMaxLength()));
        else
            expectStaged (*loader, expectedResponse (resampledFrom48k (left, s), resampledFrom48k (right, s), loader->getMaxLength()));

        // The same loader then reloads without resampling and must give the raw samples whatever
        // the host rate.
        load (*loader, file.getPath(), false);
        expectStaged (*loader, expectedResponse (toDouble (left), toDouble (right), loader->getMaxLength()));
    }
}

namespace
{
    // 24-bit stereo frames: a decaying noise response of `responseFrames`, then
    // `silentFrames` of zeros.
    void writeResponseThenSilence (const juce::File& file, int responseFrames, std::int64_t silentFrames)
    {
        // 2 × responseFrames interleaved samples; i / 2 is the frame index, so both channels of a
        // frame share one decay factor exp(−3 × frame / responseFrames).
        const auto noise = uniformNoise<float> (2 * (std::size_t) responseFrames, 23, 0.9f);
        std::vector<int> values;
        for (std::size_t i = 0; i < noise.size(); ++i)
            values.push_back ((int) std::lround (noise[i] * std::exp (-3.0f * (float) (i / 2) / (float) responseFrames) * 8388607.0f));

        // Two channels of three bytes each.
        constexpr int bytesPerFrame = 6;
        // The data size covers response and silence together; for the huge file, 35 000 000 silent
        // frames × 6 bytes give the 210 MB.
        const auto dataBytes = ((std::int64_t) responseFrames + silentFrames) * bytesPerFrame;
        ASSERT_TRUE (writeExtendedWithSilence (file, wav ({ 1, 2, 48000, 24 }, pcm24 (values)), (std::uint32_t) dataBytes));
    }
}

TEST (IRLoader2, ResponseFollowedBy200MBOfSilenceRendersAsTheResponsePaddedPastTheCut)
{
    const TempFolder folder;
    const auto padded = folder.file ("padded.wav"), huge = folder.file ("huge.wav");
    // The padded file holds 16384 frames in all: 9000 of response, then 7384 of zeros.
    writeResponseThenSilence (padded, 9000, 16384 - 9000);
    writeResponseThenSilence (huge, 9000, 35'000'000); // 210 MB of 24-bit stereo zeros
    ASSERT_GT (huge.getSize(), 200'000'000);

    const auto input = uniformNoise<float> (4096, 24, 0.5f);
    // Returns each channel's staged taps followed by 4096 output samples of one noise input, so a
    // single comparison covers staging and playback.
    auto render = [&input] (float hostRate, bool autoResample, const juce::File& file) {
        auto loader = makeLoader (hostRate);
        load (*loader, file.getFullPathName(), autoResample);
        EXPECT_EQ (loader->getNumChannels(), 2);
        auto result = std::make_pair (staged (*loader, 0), staged (*loader, 1));
        auto l = input, r = input;
        loader->adoptStagedIr();
        loader->processStereo (l.data(), r.data(), (int) input.size());
        result.first.insert (result.first.end(), l.begin(), l.end());
        result.second.insert (result.second.end(), r.begin(), r.end());
        return result;
    };

    for (const auto& [hostRate, autoResample] : { std::pair { 44100.0f, false }, std::pair { 96000.0f, false },
                                                  std::pair { 22050.0f, true }, std::pair { 44100.0f, true },
                                                  std::pair { 96000.0f, true } })
    {
        SCOPED_TRACE (testing::Message() << hostRate << (autoResample ? " resampled" : " as is"));
        // The short padded file gives the reference; the huge file differs from it only in the
        // length of its trailing silence.
        const auto expected = render (hostRate, autoResample, padded);
        ASSERT_FALSE (allZero (expected.first));
        // Bit for bit, taps and output alike.
        EXPECT_TRUE (render (hostRate, autoResample, huge) == expected);
    }
    huge.deleteFile();
}

TEST (IRLoader2, AtEqualRatesTheFileIsUsedAsItIsWithOrWithoutResampling)
{
    // One and two frames were where the resampler's filter changed the level most.
    const std::vector<std::vector<float>> responses { { 0.5f }, { 0.5f, -0.25f }, uniformNoise<float> (5000, 9, 0.8f) };

    for (int rate : { 44100, 96000 })
        for (const auto& x : responses)
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String ((int) x.size()) + " frames, "
                              + juce::String (channels) + " channels");
                // The stereo case writes the same response to both channels, so one mono reference
                // fits both.
                const auto interleaved = channels == 1 ? x : interleave ({ x, x });
                const TempWav file (floatWav (interleaved, channels, (std::uint32_t) rate));
                auto loader = makeLoader ((float) rate);

                // Loaded without and then with resampling into the same loader; at equal rates the
                // taps must be identical either way.
                load (*loader, file.getPath(), false);
                const auto plainLeft = staged (*loader, 0), plainRight = staged (*loader, 1);
                load (*loader, file.getPath(), true);
                EXPECT_EQ (staged (*loader, 0), plainLeft);
                EXPECT_EQ (staged (*loader, 1), plainRight);
                EXPECT_EQ (loader->getNumChannels(), channels);

                const auto keep = rate < 68000 ? 4096 : 8192;
                expectStaged (*loader, expectedResponse (toDouble (x), std::nullopt, keep));
            }
}

TEST (IRLoader2, EmptyPathOrRefusedFileStagesSilenceWithOneChannel)
{
    const TempWav stereo (floatWav (uniformNoise<float> (2000, 10, 0.5f), 2, 44100));
    const TempWav eightBit (wav ({ 1, 1, 44100, 8 }, { 1, 2, 3, 4 }));
    const auto missing = stereo.getFile().getSiblingFile ("missing.wav").getFullPathName();
    auto loader = makeLoader (44100.0f);

    // An empty path, a file that does not exist, and an eight-bit file: each must behave as no
    // file.
    for (const auto& path : { juce::String(), missing, eightBit.getPath() })
    {
        SCOPED_TRACE (path);
        // A stereo file is loaded first each time, so the fall back to one channel and silence
        // shows that the refused load replaced it.
        load (*loader, stereo.getPath());
        ASSERT_EQ (loader->getNumChannels(), 2);
        ASSERT_FALSE (allZero (staged (*loader, 0)));

        load (*loader, path, true);
        EXPECT_EQ (loader->getNumChannels(), 1);
        EXPECT_TRUE (allZero (staged (*loader, 0)));
        EXPECT_TRUE (allZero (staged (*loader, 1)));
        // Zero responses of 512 taps: after adoption every output sample must be silent.
        expectImpulseResponses (*loader, std::vector<double> (512), std::vector<double> (512), 512);
    }
}

TEST (IRLoader2, HugeSparseFilesAreRefusedLikeAnUnreadableFile)
{
    const TempFolder folder;
    const auto huge = sparsewav::makeHugeFiles (folder.path());
    // Creating sparse files can fail on some file systems; the test then skips rather than fails.
    if (! huge)
        GTEST_SKIP() << "this file system makes no sparse files";
    const TempWav room (floatWav (uniformNoise<float> (2000, 11, 0.5f), 1, 44100));
    auto loader = makeLoader (48000.0f);

    for (const auto& file : { huge->headerOnly, huge->behindJunk })
    {
        SCOPED_TRACE (file.getFileName());
        for (const bool resampled : { false, true })
        {
            // acceptsFile is asked first, without loading, and must refuse in both modes.
            EXPECT_FALSE (loader->acceptsFile (file.getFullPathName(), resampled));
            // A readable file is loaded between attempts, so the silence afterwards comes from
            // this refusal and not an earlier one.
            load (*loader, room.getPath(), resampled);
            ASSERT_FALSE (allZero (staged (*loader, 0)));
            load (*loader, file.getFullPathName(), resampled);
            EXPECT_TRUE (allZero (staged (*loader, 0)));
        }
    }
}

TEST (IRLoader2, SamplesNotFiniteOrBeyond120DbfsAreRefusedLikeAnUnreadableFile)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto withSampleAt = [] (int index, float value)
    {
        auto frames = uniformNoise<float> (200, 11, 0.5f);
        frames[(std::size_t) index] = value;
        return frames;
    };
    // Decaying noise scaled by 1e30: a plausible response shape at an absurd level, so the refusal
    // rests on level alone.
    auto sensible = uniformNoise<float> (3000, 12, 1.0f);
    for (std::size_t j = 0; j < sensible.size(); ++j)
        sensible[j] *= 1.0e30f * std::exp (-0.002f * (float) j);

    struct Case { const char* name; std::vector<float> interleaved; int channels; };
    // Each case puts in samples beyond 1e6 in magnitude, which is 120 dB above 1.0, or samples
    // that are not finite; the 1e38 file is tiny, so file size is not what refuses it.
    const std::vector<Case> refused {
        { "64 samples of 1e38 (300 bytes)", std::vector<float> (64, 1.0e38f), 1 },
        { "a decaying response scaled by 1e30", sensible, 1 },
        { "NaN in a stereo file", withSampleAt (77, std::numeric_limits<float>::quiet_NaN()), 2 },
        { "infinity", withSampleAt (5, inf), 1 },
        { "minus infinity in a stereo file", withSampleAt (0, -inf), 2 },
        { "one sample just beyond -1e6", withSampleAt (150, -std::nextafter (1.0e6f, inf)), 1 },
    };

    for (float rate : { 44100.0f, 96000.0f })
        for (bool resample : { false, true })
            for (const auto& c : refused)
            {
                SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate) + " Hz, resampling " + juce::String ((int) resample));
                const TempWav file (floatWav (c.interleaved, c.channels, 48000));
                // The fresh stereo load makes the drop to one channel and silence observable.
                const TempWav stereo (floatWav (uniformNoise<float> (2000, 10, 0.5f), 2, 48000));
                auto loader = makeLoader (rate);
                load (*loader, stereo.getPath(), resample);
                ASSERT_EQ (loader->getNumChannels(), 2);

                EXPECT_FALSE (loader->acceptsFile (file.getPath(), resample));
                load (*loader, file.getPath(), resample);
                EXPECT_EQ (loader->getNumChannels(), 1);
                EXPECT_TRUE (allZero (staged (*loader, 0)));
                EXPECT_TRUE (allZero (staged (*loader, 1)));
                // A refused file also leaves the reader reporting nothing loaded.
                EXPECT_FALSE (loader->getReader().isLoaded());
                expectImpulseResponses (*loader, std::vector<double> (512), std::vector<double> (512), 512);
            }

    // The bound itself is kept, and only the frames that the kept taps are made of
    // are looked at: a bad sample past them plays no part.
    auto atTheBound = withSampleAt (150, -1.0e6f);
    auto pastTheTaps = uniformNoise<float> (5000, 13, 0.5f);
    // Frame 4200 lies past the 4096 taps kept at 44100 Hz.
    pastTheTaps[4200] = inf;
    for (const auto& frames : { atTheBound, pastTheTaps })
    {
        const TempWav file (floatWav (frames, 1, 44100));
        auto loader = makeLoader (44100.0f);
        EXPECT_TRUE (loader->acceptsFile (file.getPath(), false));
        load (*loader, file.getPath());
        // 1e-9 because taps near 1e6 carry rounding near 1e-10, beyond the default 1e-15.
        expectStaged (*loader, expectedResponse (toDouble (frames), std::nullopt, 4096), 1e-9);
    }
}

TEST (IRLoader2, ConvolvesWithTheAdoptedResponseFromSilence)
{
    const TempWav first (floatWav (uniformNoise<float> (6000, 11, 0.9f), 1, 44100));
    const TempWav second (floatWav (uniformNoise<float> (2 * 9000, 12, 0.9f), 2, 96000));

    for (const float rate : { 44100.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        auto loader = makeLoader (rate);
        // 256 samples past the longest kept response check that the output falls silent after it.
        const int length = loader->getMaxLength() + 256;

        load (*loader, first.getPath());
        expectImpulseResponses (*loader, staged (*loader, 0), staged (*loader, 0), length);

        // Signal still in the rings when the next response arrives: its adoption
        // clears them, so the impulse meets the new response alone.
        auto noise = uniformNoise<float> ((std::size_t) length, 13, 1.0f);
        auto noiseRight = noise;
        // Processed but not checked: this only leaves signal inside the engine before the next
        // load.
        loader->processStereo (noise.data(), noiseRight.data(), length);
        // The second file holds 9000 stereo frames at 96000 Hz, resampled at 44100 and used as is
        // at 96000.
        load (*loader, second.getPath(), true);
        expectImpulseResponses (*loader, staged (*loader, 0), staged (*loader, 1), length);

        // Mono runs the left response.
        load (*loader, first.getPath());
        std::vector<float> mono ((std::size_t) length);
        mono[0] = 1.0f;
        loader->processMono (mono.data(), length);
        // Compared with the left staged response, which for this mono file is also the right.
        auto h = staged (*loader, 0);
        h.resize ((std::size_t) length);
        for (std::size_t n = 0; n < (std::size_t) length; ++n)
            ASSERT_NEAR (mono[n], 0.2 * h[n], 1e-6) << n;
    }
}

TEST (IRLoader2, ResetWithdrawsAStagedResponseWhileTheActiveOneKeepsPlaying)
{
    const TempWav first (floatWav (uniformNoise<float> (1000, 14, 0.9f), 1, 44100));
    const TempWav second (floatWav (uniformNoise<float> (1000, 15, 0.9f), 1, 44100));
    auto loader = makeLoader (44100.0f);

    load (*loader, first.getPath());
    const auto response = staged (*loader, 0);
    loader->adoptStagedIr();

    // setPath and parametersChanged without the reset that load() does first, so this reset comes
    // after a response has been staged.
    loader->setPath (second.getPath());
    loader->parametersChanged();
    loader->reset();
    EXPECT_TRUE (allZero (staged (*loader, 0)));

    // The helper's adoptStagedIr finds nothing staged, so the first response, adopted above, must
    // still play: 1000 taps, then 200 silent samples.
    expectImpulseResponses (*loader, response, response, 1200);
}

// Without a response the stage holds no engine and writes +0 where an engine
// with an all-zero response would: both channels in stereo, the left in mono.
TEST (IRLoader2, WithoutAResponseNoEngineIsHeldAndTheStageGivesPositiveZeros)
{
    const TempWav stereo (floatWav (uniformNoise<float> (2 * 3000, 17, 0.9f), 2, 44100));
    const TempWav eightBit (wav ({ 1, 1, 44100, 8 }, { 1, 2, 3, 4 }));
    const auto missing = stereo.getFile().getSiblingFile ("missing.wav").getFullPathName();
    // Compares bit patterns, so −0.0, which compares equal to 0.0, fails.
    const auto isPositiveZero = [] (float x) { return std::bit_cast<std::uint32_t> (x) == 0u; };

    auto loader = makeLoader (44100.0f);
    // A fresh loader holds no engine before any load.
    EXPECT_EQ (loader->getNumEngines(), 0);

    for (const auto& path : { juce::String(), missing, eightBit.getPath() })
    {
        SCOPED_TRACE (path);
        load (*loader, stereo.getPath());
        auto left = uniformNoise<float> (700, 18, 1.0f), right = uniformNoise<float> (700, 19, 1.0f);
        loader->processStereo (left.data(), right.data(), 700);
        // With a stereo response playing, exactly one engine is held.
        ASSERT_EQ (loader->getNumEngines(), 1);

        load (*loader, path);
        EXPECT_EQ (loader->getNumChannels(), 1);
        left = uniformNoise<float> (700, 20, 1.0f);
        right = uniformNoise<float> (700, 21, 1.0f);
        loader->processStereo (left.data(), right.data(), 700);
        EXPECT_TRUE (std::all_of (left.begin(), left.end(), isPositiveZero));
        EXPECT_TRUE (std::all_of (right.begin(), right.end(), isPositiveZero));

        // The engine put aside goes with the next housekeeping, not with the block.
        EXPECT_EQ (loader->getNumEngines(), 1);
        loader->freeRetiredEngine();
        EXPECT_EQ (loader->getNumEngines(), 0);

        left = uniformNoise<float> (700, 22, 1.0f);
        // The right buffer is set and kept aside to show that processMono leaves it untouched.
        const auto rightBefore = right = uniformNoise<float> (700, 23, 1.0f);
        loader->processMono (left.data(), 700);
        EXPECT_TRUE (std::all_of (left.begin(), left.end(), isPositiveZero));
        EXPECT_EQ (right, rightBefore);
    }
}

// An offline host may run no housekeeping: loads alone keep the engines to at most
// two between blocks (in use, and staged or put aside), and each new engine takes
// the mode of the rate set before its load.
TEST (IRLoader2, LoadsWithoutHousekeepingKeepAtMostTwoEnginesAndFollowTheRate)
{
    const TempWav file (floatWav (uniformNoise<float> (2 * 9000, 24, 0.9f), 2, 44100));
    auto loader = makeLoader (44100.0f);
    const float rates[] { 44100.0f, 96000.0f };

    // Rates alternate between 44100 and 96000; every round with round % 3 == 2 loads an empty
    // path, and rounds 3, 7 and 11 skip adoption.
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        loader->setSampleRate (rates[round % 2]);
        load (*loader, round % 3 == 2 ? juce::String() : file.getPath());
        EXPECT_LE (loader->getNumEngines(), 2);

        if (round % 4 == 3)
            continue;   // a response staged over one not yet adopted

        if (round % 3 == 2)
            expectImpulseResponses (*loader, std::vector<double> (512), std::vector<double> (512), 512);
        else
            expectImpulseResponses (*loader, staged (*loader, 0), staged (*loader, 1), loader->getMaxLength() + 256);
        // The count is checked again after adoption and a block, since adoption can put the
        // previous engine aside.
        EXPECT_LE (loader->getNumEngines(), 2);
    }

    // Destroyed with one engine in use and one put aside, or with one staged.
    load (*loader, file.getPath());
    // One engine in use plus the one this adoption put aside: two.
    loader->adoptStagedIr();
    EXPECT_EQ (loader->getNumEngines(), 2);
    // A second loader only stages: it holds one engine and is destroyed without ever adopting it.
    auto staging = makeLoader (48000.0f);
    load (*staging, file.getPath());
    EXPECT_EQ (staging->getNumEngines(), 1);
}

TEST (IRLoader2, TheAudioThreadAllocatesNothing)
{
    const TempWav file (floatWav (uniformNoise<float> (2 * 5000, 16, 0.9f), 2, 48000));
    auto loader = makeLoader (48000.0f);
    std::vector<float> left (512, 0.25f), right (512, -0.25f);

    // Adopting a new engine, the lack of one, and a new one again: the audio thread
    // neither allocates nor frees.
    const juce::String paths[] { file.getPath(), file.getPath(), {}, file.getPath() };
    // Only adoption and processing are counted; the loads, which may allocate, run outside the
    // counting scope.
    std::size_t allocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        // Resampling is switched on in rounds 0 and 2 and off in rounds 1 and 3; file and host are
        // both at 48000 Hz.
        load (*loader, paths[round], round % 2 == 0);
        AllocationCounter::ScopedCount count;
        loader->adoptStagedIr();
        loader->processStereo (left.data(), right.data(), 512);
        loader->processMono (left.data(), 512);
        allocations += count.allocations();
    }
    // Summed over all four rounds, so a single allocation in any of them fails the test.
    EXPECT_EQ (allocations, 0u);
}
