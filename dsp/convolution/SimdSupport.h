#pragma once

#include <juce_core/system/juce_TargetPlatform.h>

#include <cstring>

// Vectors of doubles for the convolution kernels, and the choice between two builds
// of each kernel: one on `Double2` for any x86-64 processor (SSE2), one on `Double4`
// with the AVX2 and FMA target, used where `hasAvx2AndFma` says so.
//
// A kernel is a struct with `template <typename Vector> static void apply (...)`,
// marked always_inline so that each build compiles it for its own target;
// `run<Kernel> (wide, args...)` calls the one chosen.
struct SimdSupport
{
    using Double2 = double __attribute__ ((vector_size (2 * sizeof (double))));
    using Double4 = double __attribute__ ((vector_size (4 * sizeof (double))));

    template <typename Vector>
    static constexpr int width = (int) (sizeof (Vector) / sizeof (double));

    // Unaligned loads and stores (by reference, so that no function passes a wide
    // vector by value outside the code built for it).
    template <typename Vector>
    static void load (Vector& v, const double* source) noexcept
    {
        std::memcpy (&v, source, sizeof (v));
    }

    template <typename Vector>
    static void store (double* destination, const Vector& v) noexcept
    {
        std::memcpy (destination, &v, sizeof (v));
    }

    // Ask the processor; call them at construction, not on the audio thread.
    static bool hasAvx2() noexcept
    {
       #if JUCE_INTEL
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
       #else
        return false;
       #endif
    }

    static bool hasAvx2AndFma() noexcept
    {
       #if JUCE_INTEL
        return hasAvx2() && __builtin_cpu_supports ("fma");
       #else
        return false;
       #endif
    }

    template <typename Kernel, typename... Args>
    static void run (bool wide, Args... args) noexcept
    {
        if (wide)
            runWide<Kernel> (args...);
        else
            Kernel::template apply<Double2> (args...);
    }

private:
   #if JUCE_INTEL
    template <typename Kernel, typename... Args>
    [[gnu::target ("avx2,fma")]] static void runWide (Args... args) noexcept
    {
        Kernel::template apply<Double4> (args...);
    }
   #else
    template <typename Kernel, typename... Args>
    static void runWide (Args... args) noexcept
    {
        Kernel::template apply<Double2> (args...);
    }
   #endif
};
