#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <benchmark/benchmark.h>

// Opening the window: construction (which decodes the artwork each time) up
// to the first paint of the whole window, which decodes the two microphone
// strips the pads show, down to the frames shown: they go with the window
// that showed them. The first opening of the process, which also loads fonts,
// is left out.
static void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    const auto close = [&] (juce::AudioProcessorEditor* editor)
    {
        processor->editorBeingDeleted (editor);
        delete editor;
    };
    close (processor->createEditorIfNeeded());

    juce::Image canvas (juce::Image::ARGB, 650, 500, true);
    for (auto _ : state)
    {
        auto* editor = processor->createEditorIfNeeded();
        {
            juce::Graphics g (canvas);
            editor->paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (canvas.getPixelAt (325, 250));
        close (editor);
    }
    processor->releaseResources();
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond)->MinTime (2.0);
