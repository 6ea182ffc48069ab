// Drives one prepared processor with audio and parameter changes that the input
// bytes decide: the layout, the rate, block sizes from 1 to 4096, parameter
// values of any float (NaN and infinities included) between blocks, program and
// A/B switches, housekeeping ticks, and audio that mixes ordinary samples with
// NaN, infinities, 1e30 and denormals. It aborts when an output sample is not
// finite, and when a block of clean input that follows 48000 clean samples still
// gives a non-finite or a wildly loud output: bad samples must never hold the
// chain. One processor serves the whole process; an input prepares it again
// when it asks for other settings or a fresh start.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/WavTestFiles.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
constexpr int maxBlockSamples = 4096;
constexpr int recoverySamples = 48000;
constexpr float loudestRecoveredSample = 100.0f;        // +40 dBFS
// Past this many samples an input ends: the fuzzer keeps its pace.
constexpr int sampleBudgetPerInput = 1024;

// Never destroyed: the framework and the exit handler outlive every input.
CorvantaSaffrelAudioProcessor& processor()
{
    static auto* instance = new CorvantaSaffrelAudioProcessor();
    return *instance;
}

const juce::File& irFile()
{
    static const auto* file = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("saffrel-fuzz-audio-" + juce::String (juce::Time::getHighResolutionTicks()) + ".wav"));
    return *file;
}

// A short stereo room: decaying alternating taps.
void writeIrFile()
{
    std::vector<float> interleaved;
    float gain = 0.9f;
    for (int i = 0; i < 1024; ++i, gain *= 0.995f)
    {
        interleaved.push_back ((i % 3 == 0 ? gain : -0.5f * gain));
        interleaved.push_back ((i % 5 == 0 ? -gain : 0.4f * gain));
    }
    const auto bytes = WavTestFiles::floatWav (interleaved, 2, 48000);
    if (! irFile().replaceWithData (bytes.data(), bytes.size()))
        std::abort();
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

// Reads the input front to back; past its end every read gives 0.
class Bytes
{
public:
    Bytes (const std::uint8_t* d, size_t n) noexcept : data (d), size (n) {}

    bool empty() const noexcept { return position >= size; }
    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }
    int below (int n) noexcept { return byte() % n; }
    std::uint16_t u16() noexcept { return (std::uint16_t) (byte() | (byte() << 8)); }

    float rawFloat() noexcept
    {
        const std::uint32_t bits = (std::uint32_t) u16() | ((std::uint32_t) u16() << 16);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

private:
    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};

float parameterValue (Bytes& in)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (in.below (8))
    {
        case 0:  return std::numeric_limits<float>::quiet_NaN();
        case 1:  return in.byte() & 1 ? inf : -inf;
        case 2:  return in.byte() & 1 ? 1e30f : -1e30f;
        case 3:  return in.rawFloat();
        case 4:  return 1.0f + (float) in.byte() / 16.0f;
        case 5:  return -(float) in.byte() / 64.0f;
        default: return (float) in.byte() / 255.0f;
    }
}

// A sample that the chain must take without harm.
float badSample (Bytes& in)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (in.below (6))
    {
        case 0:  return std::numeric_limits<float>::quiet_NaN();
        case 1:  return inf;
        case 2:  return -inf;
        case 3:  return in.byte() & 1 ? 1e30f : -1e30f;
        case 4:  return in.byte() & 1 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        default: return std::numeric_limits<float>::denorm_min() * (float) (1 + in.byte());
    }
}

bool isClean (float x) noexcept { return std::abs (x) <= 1.0f; }

struct Layout
{
    int inputs, outputs;
    bool operator== (const Layout&) const = default;
};
constexpr std::array<Layout, 3> layouts { { { 1, 1 }, { 1, 2 }, { 2, 2 } } };
constexpr std::array<double, 3> rates { 44100.0, 48000.0, 96000.0 };

// The layout the processor was last prepared with; none before the first input.
std::optional<Layout> prepared;

// Clean input samples in a row, counted across inputs: the processor and its
// state outlive each of them.
int cleanSamples = 0;

// The recovery check renders 48000 samples, as long as a hundred ordinary
// inputs take; it runs after every 256th input, on whatever state the inputs
// before it left (a failure there names the input it followed), and whenever
// clean inputs in a row reach it on their own.
constexpr int inputsPerRecoveryCheck = 256;
int inputsRun = 0;

class Run
{
public:
    explicit Run (Bytes& input) : in (input) {}

    void prepare()
    {
        auto& p = processor();

        // Every input starts from the default programs; the modules keep what
        // the inputs before left them, unless this one prepares.
        for (int k = 0; k < CorvantaSaffrelAudioProcessor::numPrograms; ++k)
        {
            auto& program = p.getProgram (k);
            program.activeChannel.store (0);
            for (auto& channel : program.channel)
            {
                for (int i = 0; i < numParameters; ++i)
                    channel.value[(size_t) i].store (parameterInfos[(size_t) i].defaultValue);
                channel.irPath = {};
            }
        }
        p.setCurrentProgram (0);

        // Preparing builds the cabinet's responses, far slower than most inputs
        // run: only the first input and those that ask for it prepare.
        const auto flags = in.byte();
        const Layout wanted = layouts[(size_t) in.below ((int) layouts.size())];
        const double rate = rates[(size_t) in.below ((int) rates.size())];
        const int announcedBlock = 1 + in.u16() % maxBlockSamples;
        const bool userIr = (flags & 1) != 0;
        if (userIr)
            p.setIrPath (irFile().getFullPathName());

        if (prepared && (flags & 14) != 14)
        {
            layout = *prepared;
            return;
        }

        layout = wanted;
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.inputs));
        buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.outputs));
        p.releaseResources();
        require (p.setBusesLayout (buses));
        p.setRateAndBufferSizeDetails (rate, announcedBlock);
        p.prepareToPlay (rate, announcedBlock);
        prepared = layout;
    }

    void runOperations()
    {
        auto& p = processor();
        while (! in.empty() && rendered < sampleBudgetPerInput)
        {
            switch (in.below (8))
            {
                case 0:
                case 1:
                    p.setParameter (in.below (numParameters + 2), parameterValue (in));
                    break;
                case 2:
                    p.setParameterNotifyingHost (in.below (numParameters), parameterValue (in));
                    break;
                case 3:
                    p.setCurrentProgram (in.below (CorvantaSaffrelAudioProcessor::numPrograms + 1));
                    break;
                case 4:
                    switchChannel (in.byte() & 1);
                    break;
                case 5:
                    p.runHousekeeping();
                    break;
                default:
                    renderBlock (blockSize());
                    break;
            }
        }
    }

    // The sound must come back: clean audio in blocks of n until one block has
    // been checked after 48000 clean samples.
    void recover (int n)
    {
        while (cleanSamples < recoverySamples)
            renderBlock (std::min (n, recoverySamples - cleanSamples), true);
        renderBlock (n, true);
    }

private:
    // 1 to 4096 samples, small blocks more often than large ones.
    int blockSize() noexcept
    {
        const int shift = in.below (4);
        return 1 + ((in.u16() % maxBlockSamples) >> (3 * shift));
    }

    // As the editor's A/B switch does it.
    static void switchChannel (int channel)
    {
        auto& p = processor();
        p.getCurrentProgramSlot().activeChannel.store (channel);
        for (int i = 0; i < numParameters; ++i)
            p.setParameterNotifyingHost (i, p.getParameter (i));
    }

    void fillBlock (int n, bool cleanOnly)
    {
        const int channels = std::max (layout.inputs, layout.outputs);
        const float step = 0.002f + 0.2f * (float) in.byte() / 255.0f;
        const float level = cleanOnly ? 0.3f : (float) in.byte() / 255.0f;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                samples[(size_t) c][(size_t) i] = c < layout.inputs ? level * std::sin (phase + step * (float) (i + 7 * c)) : 0.0f;
        phase = std::fmod (phase + step * (float) n, 6.2831853f);

        if (cleanOnly)
            return;

        // Bad samples: runs of one value on one or both input channels.
        for (int runs = in.below (4); runs > 0; --runs)
        {
            const float value = badSample (in);
            const int start = in.u16() % n;
            const int length = std::min (n - start, 1 + in.below (96));
            const int channelMask = layout.inputs == 1 ? 1 : 1 + in.below (3);
            for (int c = 0; c < layout.inputs; ++c)
                if ((channelMask & (1 << c)) != 0)
                    std::fill_n (samples[(size_t) c].data() + start, length, value);
        }
    }

    void renderBlock (int n, bool cleanOnly = false)
    {
        fillBlock (n, cleanOnly);

        bool cleanBlock = true, finiteInput = true;
        for (int c = 0; c < layout.inputs; ++c)
            for (int i = 0; i < n; ++i)
            {
                cleanBlock = cleanBlock && isClean (samples[(size_t) c][(size_t) i]);
                finiteInput = finiteInput && std::isfinite (samples[(size_t) c][(size_t) i]);
            }

        auto& p = processor();
        // With the power switch off the host's samples pass untouched, bad ones
        // included. The block runs with denormals flushed: a denormal switch is off.
        const bool poweredOn = std::abs (p.getLiveValue (ParamIndex::bypass)) >= std::numeric_limits<float>::min();
        const bool recovering = cleanBlock && cleanSamples >= recoverySamples;

        std::array<float*, 2> pointers { samples[0].data(), samples[1].data() };
        juce::AudioBuffer<float> buffer (pointers.data(), std::max (layout.inputs, layout.outputs), n);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        for (int c = 0; c < layout.outputs; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float y = samples[(size_t) c][(size_t) i];
                require (std::isfinite (y) || (! poweredOn && ! finiteInput));
                require (! recovering || std::abs (y) <= loudestRecoveredSample);
            }

        cleanSamples = cleanBlock ? cleanSamples + n : 0;
        rendered += n;
    }

    Bytes& in;
    Layout layout { 2, 2 };
    float phase = 0.0f;
    int rendered = 0;
    std::array<std::array<float, maxBlockSamples>, 2> samples {};
};
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseJuceOnce();
    writeIrFile();
    processor();
    std::atexit ([] { irFile().deleteFile(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    Bytes input (data, size);
    Run run (input);
    run.prepare();
    run.runOperations();
    if (++inputsRun % inputsPerRecoveryCheck == 0)
        run.recover (512);
    return 0;
}
