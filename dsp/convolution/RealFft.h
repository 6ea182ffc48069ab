#pragma once

#include <array>
#include <string>

struct fftw_plan_s;

// A real FFT of fixed power-of-two length N over FFTW, in double precision.
// Spectra use the packed half-complex layout: positions 0..N/2 hold the real
// parts of bins 0..N/2, positions N/2 + k (k = 1..N/2 - 1) the imaginary part
// of bin k. The inverse is unscaled; `rescale` applies the 1/N.
//
// The plans are made by the constructor (FFTW's planner is serialised across
// all objects); the transforms themselves allocate nothing and lock nothing,
// so one object may be used on the audio thread while another is built.
//
// No plan is ever timed by default: the first object in a process imports the
// wisdom kept in resources/FftWisdom.txt (measured once by saffrel-fftwisdom for
// `wisdomLengths`), and a length it does not cover, or a process whose FFTW or
// processor the wisdom does not fit, gets FFTW's estimated plan. So every
// process plans the same transforms and renders repeat to the bit.
class RealFft
{
public:
    // `untimed` takes the kept wisdom or estimates; the timed kinds are for the
    // tool that makes that wisdom.
    enum class Planning { untimed, measured, patient };

    // The transform lengths of the convolvers, which the kept wisdom covers.
    static constexpr std::array<int, 4> wisdomLengths { 128, 256, 1024, 2048 };

    explicit RealFft (int length, Planning planning = Planning::untimed);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getLength() const noexcept { return length; }

    // N real samples to N packed spectrum values. The arrays may be the same.
    void forward (const double* samples, double* spectrum) noexcept;

    // N packed spectrum values to N real samples, without the 1/N. The arrays may be the same.
    void inverse (const double* spectrum, double* samples) noexcept;

    // Multiplies N samples by 1/N.
    void rescale (double* samples) const noexcept;

    // Whether both plans came from measured wisdom rather than FFTW's estimate.
    bool isFromWisdom() const noexcept { return fromWisdom; }

    // Whether this process took the kept wisdom: false when it was made for
    // another FFTW build or a processor with other vector units.
    static bool tookKeptWisdom();

    // The wisdom of every plan made so far in this process, as FFTW's text.
    static std::string exportWisdom();

    // Whether the layout conversions may use AVX2 with FMA (when the processor has
    // them; the default). For tests and diagnostics.
    void useWideVectors (bool shouldUse) noexcept;

private:
    void release() noexcept;
    bool fitsPlan (const double* samples) const noexcept;

    const int length;
    const int half;
    const double scale;
    bool wideVectors;
    bool fromWisdom = false;

    // FFTW's aligned buffers that the plans were made on: N reals and N/2 + 1
    // interleaved complex bins.
    double* timeBuffer = nullptr;
    double* binBuffer = nullptr;

    fftw_plan_s* forwardPlan = nullptr;
    fftw_plan_s* inversePlan = nullptr;
};
