#include "dsp/convolution/RealFft.h"

#include "dsp/convolution/SimdSupport.h"
#include "resources/FftWisdom.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace
{
    // FFTW's interleaved (re, im) bins 0..N/2 to the packed layout; bins 0 and N/2
    // have no imaginary part.
    struct UnpackBins
    {
        template <typename>
        [[gnu::always_inline]] static void apply (const double* bins, double* spectrum, int half) noexcept
        {
            for (int k = 0; k <= half; ++k)
                spectrum[k] = bins[2 * k];

            for (int k = 1; k < half; ++k)
                spectrum[half + k] = bins[2 * k + 1];
        }
    };

    struct PackBins
    {
        template <typename>
        [[gnu::always_inline]] static void apply (const double* spectrum, double* bins, int half) noexcept
        {
            bins[0] = spectrum[0];
            bins[1] = 0.0;

            for (int k = 1; k < half; ++k)
            {
                bins[2 * k] = spectrum[k];
                bins[2 * k + 1] = spectrum[half + k];
            }

            bins[2 * half] = spectrum[half];
            bins[2 * half + 1] = 0.0;
        }
    };

    // FFTW's planner keeps global state; plan creation and destruction must not
    // run on two threads at once. Neither ever runs on the audio thread.
    std::mutex& plannerMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // With the planner's mutex held. FFTW refuses the whole text, keeping what it
    // had, when it was made by another FFTW version or for other vector units.
    bool importKeptWisdomOnce()
    {
        static const bool took = fftw_import_wisdom_from_string (FftWisdom::keptText) != 0;
        return took;
    }
}

RealFft::RealFft (int lengthToUse, Planning planning)
    : length (lengthToUse),
      half (lengthToUse / 2),
      scale (1.0 / static_cast<double> (lengthToUse)),
      wideVectors (SimdSupport::hasAvx2AndFma())
{
    assert (length >= 4 && (length & (length - 1)) == 0);

    const auto numReals = static_cast<size_t> (length);
    const auto numBins = static_cast<size_t> (half + 1);

    timeBuffer = fftw_alloc_real (numReals);
    binBuffer = reinterpret_cast<double*> (fftw_alloc_complex (numBins));

    if (timeBuffer == nullptr || binBuffer == nullptr)
    {
        release();
        throw std::bad_alloc();
    }

    auto* bins = reinterpret_cast<fftw_complex*> (binBuffer);

    // Timed planning overwrites the buffers, so it runs before anything is stored there.
    const auto plan = [&] (unsigned rigour)
    {
        if (forwardPlan == nullptr)
            forwardPlan = fftw_plan_dft_r2c_1d (length, timeBuffer, bins, rigour | FFTW_PRESERVE_INPUT);

        if (inversePlan == nullptr)
            inversePlan = fftw_plan_dft_c2r_1d (length, bins, timeBuffer, rigour);
    };

    {
        const std::lock_guard<std::mutex> lock (plannerMutex());

        if (planning == Planning::untimed)
        {
            importKeptWisdomOnce();
            // Only wisdom measured (or better) gives a plan here, never a timing; an
            // estimate, which FFTW makes from operation counts alone, fills the gaps.
            plan (FFTW_WISDOM_ONLY | FFTW_MEASURE);
            fromWisdom = forwardPlan != nullptr && inversePlan != nullptr;
            plan (FFTW_ESTIMATE);
        }
        else
        {
            plan (planning == Planning::patient ? FFTW_PATIENT : FFTW_MEASURE);
        }
    }

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        release();
        throw std::bad_alloc();
    }
}

RealFft::~RealFft()
{
    release();
}

void RealFft::release() noexcept
{
    {
        const std::lock_guard<std::mutex> lock (plannerMutex());

        if (forwardPlan != nullptr)
            fftw_destroy_plan (forwardPlan);

        if (inversePlan != nullptr)
            fftw_destroy_plan (inversePlan);
    }

    forwardPlan = nullptr;
    inversePlan = nullptr;
    fftw_free (timeBuffer);
    fftw_free (binBuffer);
    timeBuffer = nullptr;
    binBuffer = nullptr;
}

bool RealFft::tookKeptWisdom()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    return importKeptWisdomOnce();
}

std::string RealFft::exportWisdom()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    const std::unique_ptr<char, decltype (&std::free)> text (fftw_export_wisdom_to_string(), &std::free);
    return text != nullptr ? std::string (text.get()) : std::string();
}

bool RealFft::fitsPlan (const double* samples) const noexcept
{
    // The plans were made on FFTW's own buffers; another array may stand in for
    // the real one only with the same SIMD alignment.
    return fftw_alignment_of (const_cast<double*> (samples)) == fftw_alignment_of (timeBuffer);
}

void RealFft::forward (const double* samples, double* spectrum) noexcept
{
    auto* bins = reinterpret_cast<fftw_complex*> (binBuffer);

    if (fitsPlan (samples))
    {
        // The out-of-place forward plan leaves its input as it is.
        fftw_execute_dft_r2c (forwardPlan, const_cast<double*> (samples), bins);
    }
    else
    {
        std::copy (samples, samples + length, timeBuffer);
        fftw_execute_dft_r2c (forwardPlan, timeBuffer, bins);
    }

    SimdSupport::run<UnpackBins> (wideVectors, static_cast<const double*> (binBuffer), spectrum, half);
}

void RealFft::inverse (const double* spectrum, double* samples) noexcept
{
    SimdSupport::run<PackBins> (wideVectors, spectrum, binBuffer, half);

    // The complex-to-real plan may overwrite its input, which is our own buffer.
    auto* bins = reinterpret_cast<fftw_complex*> (binBuffer);

    if (fitsPlan (samples))
    {
        fftw_execute_dft_c2r (inversePlan, bins, samples);
    }
    else
    {
        fftw_execute_dft_c2r (inversePlan, bins, timeBuffer);
        std::copy (timeBuffer, timeBuffer + length, samples);
    }
}

void RealFft::useWideVectors (bool shouldUse) noexcept
{
    wideVectors = shouldUse && SimdSupport::hasAvx2AndFma();
}

void RealFft::rescale (double* samples) const noexcept
{
    for (int i = 0; i < length; ++i)
        samples[i] *= scale;
}
