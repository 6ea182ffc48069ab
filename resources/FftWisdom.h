#pragma once

// FFTW's wisdom for the plans RealFft makes, in FFTW's text form: measured by
// saffrel-fftwisdom into resources/FftWisdom.txt, which the build compiles in.
struct FftWisdom
{
    static const char* const keptText;
};
