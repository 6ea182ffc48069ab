#pragma once

struct fftw_plan_s;

// A real FFT of fixed power-of-two length N over FFTW, in double precision.
// Spectra use the packed half-complex layout: positions 0..N/2 hold the real
// parts of bins 0..N/2, positions N/2 + k (k = 1..N/2 - 1) the imaginary part
// of bin k. The inverse is unscaled; `rescale` applies the 1/N.
//
// The plans are made by the constructor (FFTW's planner is serialised across
// all objects); the transforms themselves allocate nothing and lock nothing,
// so one object may be used on the audio thread while another is built.
class RealFft
{
public:
    explicit RealFft (int length);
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

    // FFTW's aligned buffers that the plans were made on: N reals and N/2 + 1
    // interleaved complex bins.
    double* timeBuffer = nullptr;
    double* binBuffer = nullptr;

    fftw_plan_s* forwardPlan = nullptr;
    fftw_plan_s* inversePlan = nullptr;
};
