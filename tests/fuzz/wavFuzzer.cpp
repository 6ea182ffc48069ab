// Offers arbitrary bytes as a WAV file to the reader, from memory and from a
// file, and loads every file that the check accepts as an impulse response.

#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/WavReader.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Never destroyed, so that the exit handler can still remove the file.
const juce::File& wavFile()
{
    static const auto* file = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("saffrel-fuzz-wav-" + juce::String (juce::Time::getHighResolutionTicks()) + ".wav"));
    return *file;
}

IRLoader2& loader()
{
    static auto* instance = new IRLoader2();
    return *instance;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

void writeFile (const std::uint8_t* data, size_t size)
{
    juce::FileOutputStream out (wavFile());
    require (out.openedOk());
    out.setPosition (0);
    out.truncate();
    out.write (data, size);
}

// A loaded reader holds whole frames that the input's bytes cover; a refused one holds nothing.
void checkReader (const WavReader& reader, size_t inputSize)
{
    if (! reader.isLoaded())
    {
        require (reader.getSamples() == nullptr && reader.getNumSamples() == 0 && reader.getSampleRate() == 1);
        return;
    }

    const int n = reader.getNumSamples();
    require (n > 0 && reader.getSamples() != nullptr);
    require (reader.getNumChannels() > 0 && n % reader.getNumChannels() == 0);
    require ((size_t) n * (size_t) (reader.getHeader().bitsPerSample / 8) <= inputSize);
    require (reader.getSample (-1) == 0.0 && reader.getSample (n) == 0.0);

    volatile double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum = sum + reader.getSamples()[i];
}

// The taps beyond those kept stay zero whatever the file held, and every tap is
// finite; a file refused for its samples loads as one silent channel.
void loadAsResponse (size_t size, int fileChannels)
{
    static constexpr float rates[] { 44100.0f, 48000.0f, 96000.0f };
    auto& l = loader();
    const bool resample = (size & 4) != 0;
    l.setSampleRate (rates[size % 3]);
    l.reset();
    l.setAutoResample (resample);
    l.setPath (wavFile().getFullPathName());
    const bool accepted = l.acceptsFile (wavFile().getFullPathName(), resample);
    l.parametersChanged();

    require (l.getNumChannels() == (accepted && fileChannels != 1 ? 2 : 1));
    require (! l.getReader().isLoaded());

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int j = 0; j < ZeroLatencyConvolver::maxIrLengthTaps; ++j)
            require (std::isfinite (l.getStagedIr (channel)[j]) && (accepted || l.getStagedIr (channel)[j] == 0.0));
        for (int j = l.getMaxLength(); j < ZeroLatencyConvolver::maxIrLengthTaps; ++j)
            require (l.getStagedIr (channel)[j] == 0.0);
    }

    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    left[0] = right[0] = 1.0f;
    l.adoptStagedIr();
    l.processStereo (left.data(), right.data(), 64);
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    wavFile();
    loader();
    std::atexit ([] { wavFile().deleteFile(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    juce::MemoryInputStream stream (data, size, false);
    WavReader reader;
    const bool checked = reader.checkStream (stream);
    require (! reader.isLoaded());
    const bool loaded = reader.loadFromStream (stream);
    require (checked == loaded);
    checkReader (reader, size);

    writeFile (data, size);
    WavReader fileReader;
    require (fileReader.checkFile (wavFile().getFullPathName().toRawUTF8()) == checked);

    if (checked)
        loadAsResponse (size, reader.getNumChannels());

    return 0;
}
