// The headless host: creates the processor as a plug-in host would, streams
// audio through it and reads back its parameters and state.

#include "files/PathText.h"
#include "files/RegularFile.h"
#include "files/SafeFileWriter.h"
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/PresetFiles.h"
#include "tools/host/HostCommandLine.h"
#include "tools/host/PluckSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
// A path on the command line, relative ones from the working folder.
juce::File fileForArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

void say (const std::string& message)
{
    std::cerr << "saffrel-host: " << message << std::endl;
}

int fail (const std::string& message)
{
    say (message);
    return 1;
}

void applySets (CorvantaSaffrelAudioProcessor& processor, const HostCommandLine& options)
{
    for (const auto& [index, value] : options.sets)
        processor.setParameter (index, value);
}

int printParameters (const HostCommandLine& options)
{
    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    applySets (processor, options);

    for (int i = 0; i < processor.getNumParameters(); ++i)
    {
        std::printf ("%d\t%s\t%.9g\t%.9g\t%s\n", i,
                     processor.getParameterName (i).toRawUTF8(),
                     (double) processor.getParameterDefaultValue (i),
                     (double) processor.getParameter (i),
                     processor.getParameterText (i).toRawUTF8());
    }
    return 0;
}

struct InputAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

std::optional<InputAudio> readInput (const std::string& path, std::string& error)
{
    InputAudio input;
    if (path == "pluck")
    {
        const auto phrase = PluckSynth::render();
        input.samples.setSize (1, (int) phrase.size());
        input.samples.copyFrom (0, 0, phrase.data(), (int) phrase.size());
        input.sampleRate = PluckSynth::sampleRateHz;
        return input;
    }

    const auto file = fileForArgument (path);
    if (! file.exists())
    {
        error = "input file not found: " + path;
        return std::nullopt;
    }

    // A FIFO or a device would hold the render up or never end.
    auto stream = RegularFile::openForReading (file);
    if (stream == nullptr)
    {
        error = "input file not readable: " + path;
        return std::nullopt;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples > (1 << 28))
    {
        error = "not a readable WAV file: " + path;
        return std::nullopt;
    }

    input.samples.setSize ((int) juce::jmin (2u, reader->numChannels), (int) reader->lengthInSamples);
    reader->read (&input.samples, 0, (int) reader->lengthInSamples, 0, true, input.samples.getNumChannels() > 1);
    input.sampleRate = reader->sampleRate;
    return input;
}

// Complete or not at all, inside the folder that holds the file (see
// SafeFileWriter): a FIFO, a device or a folder at the path, a link out of
// that folder and a full disk leave what was there as it was.
bool writeFile (const std::string& path, const void* data, size_t size)
{
    return SafeFileWriter::replaceWithData (fileForArgument (path), data, size);
}

// A rendered file, in a folder made when missing.
bool writeOutput (const std::string& path, const void* data, size_t size)
{
    return fileForArgument (path).getParentDirectory().createDirectory() && writeFile (path, data, size);
}

// The files that one run writes besides its last: should a later one fail,
// they are put back as they were (a new one removed, one that was replaced
// given its former bytes again).
class OutputFiles
{
public:
    // A replaced file is kept in memory meanwhile, up to this size; a larger
    // one is not replaced.
    static constexpr std::int64_t maxFormerBytes = std::int64_t { 256 } << 20;

    // Writes `file` through `write`; false, with the earlier files put back,
    // when that fails or a former file there cannot be kept.
    bool write (const juce::File& file, const std::function<bool()>& write)
    {
        Former former { file, file.existsAsFile(), {} };
        if ((former.existed && ! RegularFile::readAll (file, maxFormerBytes, former.bytes)) || ! write())
        {
            putBack();
            return false;
        }
        written.push_back (std::move (former));
        return true;
    }

    void putBack()
    {
        for (auto f = written.rbegin(); f != written.rend(); ++f)
        {
            if (! (f->existed ? SafeFileWriter::replaceWithData (f->file, f->bytes.getData(), f->bytes.getSize())
                              : f->file.deleteFile()))
                say ("could not put back " + f->file.getFullPathName().toStdString());
        }
        written.clear();
    }

private:
    struct Former
    {
        juce::File file;
        bool existed;
        juce::MemoryBlock bytes;
    };
    std::vector<Former> written;
};

// The settings that render and snapshot share, in order: state, program,
// preset, single values, response file. A one-line error, or nothing.
std::optional<std::string> configure (CorvantaSaffrelAudioProcessor& processor, const HostCommandLine& options)
{
    if (! options.stateIn.empty())
    {
        juce::MemoryBlock state;
        const auto file = fileForArgument (options.stateIn);
        if (! file.exists())
            return std::string ("state file not found: " + options.stateIn);
        if (! RegularFile::readAll (file, PresetFiles::maxFileBytes, state))
            return std::string ("state file not readable: " + options.stateIn);
        if (! processor.restoreState (state.getData(), (int) state.getSize()))
            return std::string ("state file not taken (no state of this plug-in): " + options.stateIn);
    }

    if (options.program)
        processor.setCurrentProgram (*options.program);

    if (! options.presetIn.empty())
    {
        const auto file = fileForArgument (options.presetIn);
        if (! file.exists())
            return std::string ("preset file not found: " + options.presetIn);
        const auto result = processor.loadPresetFile (file.getFullPathName());
        if (result == PresetLoadResult::notPatch)
            return std::string ("preset file not taken (unreadable, or no preset): " + options.presetIn);
        if (result == PresetLoadResult::foreignProduct)
            return std::string ("preset file not taken (another product's preset): " + options.presetIn);
        std::printf ("preset %s: result %d\n", options.presetIn.c_str(), static_cast<int> (result));
    }

    applySets (processor, options);

    // The active channel's response, loaded by prepareToPlay below.
    if (! options.irPath.empty())
    {
        // The state and presets store the path as text: one that is not valid
        // UTF-8 would come back from them as another path.
        if (! PathText::isValidUtf8 (options.irPath.c_str()))
            return std::string ("impulse-response path is not valid UTF-8: " + options.irPath);
        const auto irFile = fileForArgument (options.irPath);
        if (! irFile.existsAsFile())
            return std::string ("impulse-response file not found: " + options.irPath);
        processor.setIrPath (irFile.getFullPathName());
    }

    return std::nullopt;
}

// prepareToPlay loads the response that the active channel names, whether
// --ir, a state or a preset named it: one that gave no response (missing,
// unreadable, not a WAV file the loader takes) would play as silence, so it is
// said aloud. The window shows it dimmed.
std::optional<std::string> unreadableResponse (const CorvantaSaffrelAudioProcessor& processor, const HostCommandLine& options)
{
    const auto path = processor.getIrPath();
    if (path.isEmpty() || processor.getIrLoader().tookResponseFromFile())
        return std::nullopt;
    const auto named = options.irPath.empty() ? path.toStdString() : options.irPath;
    return std::string ("impulse-response file not readable: " + named);
}

int render (const HostCommandLine& options)
{
    std::string error;
    auto input = readInput (options.inputPath, error);
    if (! input)
        return fail (error);

    const auto layout = options.layout.empty() ? (input->samples.getNumChannels() > 1 ? "2x2" : "1x2") : options.layout;
    const int numIns = layout[0] - '0';
    const int numOuts = layout[2] - '0';

    // The processor holds its delay lines by value: far too large for a stack.
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numIns));
    buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOuts));
    if (! processor.setBusesLayout (buses))
        return fail ("the processor refused layout " + layout);

    if (auto problem = configure (processor, options))
        return fail (*problem);

    // A render is an offline one: every change is heard where it is made and
    // the processor does its housekeeping before each block.
    const int block = options.blockSize;
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (input->sampleRate, block);
    processor.prepareToPlay (input->sampleRate, block);
    if (auto problem = unreadableResponse (processor, options))
        return fail (*problem);

    const int inputLength = input->samples.getNumSamples();
    const int totalLength = inputLength + (int) input->sampleRate;   // one second of tail
    const int channels = juce::jmax (numIns, numOuts);
    juce::AudioBuffer<float> output (numOuts, totalLength);
    juce::AudioBuffer<float> work (channels, block);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalLength; start += block)
    {
        const int n = juce::jmin (block, totalLength - start);
        work.setSize (channels, n, false, false, true);
        work.clear();
        for (int c = 0; c < numIns; ++c)
        {
            const int source = juce::jmin (c, input->samples.getNumChannels() - 1);
            const int available = juce::jlimit (0, n, inputLength - start);
            if (available > 0)
                work.copyFrom (c, 0, input->samples, source, start, available);
        }

        processor.processBlock (work, midi);

        for (int c = 0; c < numOuts; ++c)
            output.copyFrom (c, start, work, c, 0, n);
    }

    processor.releaseResources();

    // The whole file is made in memory and then saved as any other file is.
    juce::MemoryBlock wavBytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (wavBytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), input->sampleRate, (unsigned) numOuts, 32, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write " + options.outputPath);
        stream.release();   // the writer's now
        // A 32-bit WAV from JUCE's writer is float when the buffer holds floats.
        if (! writer->writeFromAudioSampleBuffer (output, 0, totalLength))
            return fail ("cannot write " + options.outputPath);
        // Closing the writer completes the header and trims the block to the file.
    }

    // The rendered file last: a state or preset that cannot be written leaves
    // no render behind, and a render that cannot be written puts them back.
    OutputFiles outputs;
    if (! options.stateOut.empty())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (! outputs.write (fileForArgument (options.stateOut), [&] { return writeFile (options.stateOut, state.getData(), state.getSize()); }))
            return fail ("cannot write " + options.stateOut);
    }

    if (! options.presetOut.empty())
    {
        const auto presetFile = fileForArgument (options.presetOut);
        if (! outputs.write (presetFile, [&] { return processor.savePresetFile (presetFile); }))
            return fail ("cannot write " + options.presetOut);
    }

    if (! writeOutput (options.outputPath, wavBytes.getData(), wavBytes.getSize()))
    {
        outputs.putBack();
        return fail ("cannot write " + options.outputPath);
    }

    std::printf ("rendered %d samples at %.0f Hz, layout %s, into %s\n",
                 totalLength, input->sampleRate, layout.c_str(), fileForArgument (options.outputPath).getFullPathName().toRawUTF8());
    return 0;
}

// Prepares the processor as render does, opens its editor, lets the first
// refresh tick run and writes the window as a PNG.
int snapshot (const HostCommandLine& options)
{
    auto processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    auto& processor = *processorOwner;
    if (auto error = configure (processor, options))
        return fail (*error);

    constexpr double sampleRate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);
    // A response named on the command line must be there; one that a state or
    // preset names is shown dimmed, as the user would see it, and said aloud.
    if (auto problem = unreadableResponse (processor, options))
    {
        if (! options.irPath.empty())
            return fail (*problem);
        say (*problem);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return fail ("the processor made no editor");

    // The first tick comes 50 ms after opening; a little longer lets the
    // asynchronous notifications of the controls arrive as well.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * CorvantaSaffrelAudioProcessorEditor::refreshIntervalMs);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.releaseResources();

    juce::MemoryOutputStream pngBytes;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, pngBytes) || ! writeOutput (options.outputPath, pngBytes.getData(), pngBytes.getDataSize()))
        return fail ("cannot write " + options.outputPath);

    std::printf ("wrote the %d x %d window into %s\n", image.getWidth(), image.getHeight(),
                 fileForArgument (options.outputPath).getFullPathName().toRawUTF8());
    return 0;
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    std::vector<std::string> args (argv + 1, argv + argc);
    HostCommandLine options;
    if (auto error = HostCommandLine::parse (args, options))
    {
        std::cerr << "saffrel-host: " << *error << "\n" << HostCommandLine::usage() << std::endl;
        return 2;
    }

    switch (options.command)
    {
        case HostCommandLine::Command::help:     std::cout << HostCommandLine::usage() << std::endl; return 0;
        case HostCommandLine::Command::params:   return printParameters (options);
        case HostCommandLine::Command::render:   return render (options);
        case HostCommandLine::Command::snapshot: return snapshot (options);
    }
    return 2;
}
