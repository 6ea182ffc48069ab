#include "tools/imagegen/ArtworkSet.h"

#include "tools/imagegen/AmpArtwork.h"
#include "tools/imagegen/ControlArtwork.h"
#include "tools/imagegen/DialogArtwork.h"
#include "tools/imagegen/MicArtwork.h"

#include <cstdio>
#include <thread>
#include <vector>

namespace
{
using Id = EditorImageId;

juce::Image renderPanelAndControls (Id id, const AmpArtwork& amp)
{
    const auto& spec = editorImageSpec (id);
    switch (id)
    {
        case Id::backgroundPng:          return amp.background();
        case Id::headerPanelPng:         return ControlArtwork::headerPanel (spec);
        case Id::footerPanelPng:         return ControlArtwork::footerPanel (spec);
        case Id::smallKnobPng:           return ControlArtwork::knob (spec, 10.5f);
        case Id::gateKnobPng:            return ControlArtwork::knob (spec, 6.6f);
        case Id::ampGainKnobPng:         return amp.knobStrip (spec, ArtLayout::ampGainKnob);
        case Id::ampLowKnobPng:          return amp.knobStrip (spec, ArtLayout::ampLowKnob);
        case Id::ampMidKnobPng:          return amp.knobStrip (spec, ArtLayout::ampMidKnob);
        case Id::ampHighKnobPng:         return amp.knobStrip (spec, ArtLayout::ampHighKnob);
        case Id::ampPresenceKnobPng:     return amp.knobStrip (spec, ArtLayout::ampPresKnob);
        case Id::ampMasterKnobPng:       return amp.knobStrip (spec, ArtLayout::ampMasterKnob);
        case Id::fxSpeedKnobPng:         return amp.knobStrip (spec, ArtLayout::fxSpeedKnob);
        case Id::fxDepthKnobPng:         return amp.knobStrip (spec, ArtLayout::fxDepthKnob);
        case Id::fxReverbKnobPng:        return amp.knobStrip (spec, ArtLayout::fxReverbKnob);
        case Id::ampTypeSwitchPng:       return amp.ampTypeSwitch (spec);
        case Id::ampChannelSwitchPng:    return amp.ampChannelSwitch (spec);
        case Id::inputMeterPng:          return ControlArtwork::inputMeter (spec);
        case Id::clipLedPng:             return ControlArtwork::clipLed (spec);
        case Id::powerButtonPng:         return ControlArtwork::powerButton (spec);
        case Id::ampOnSwitchPng:         return amp.ampOnSwitch (spec);
        case Id::hiqButtonPng:           return ControlArtwork::captionButton (spec, "HQ", true);
        case Id::cabSectionButtonPng:    return ControlArtwork::captionButton (spec, "CAB", true);
        case Id::gateOnSwitchPng:        return ControlArtwork::gateOnSwitch (spec);
        case Id::abButtonPng:            return ControlArtwork::abButton (spec);
        case Id::copyAToBPng:            return ControlArtwork::copyButton (spec, true);
        case Id::copyBToAPng:            return ControlArtwork::copyButton (spec, false);
        case Id::fxOnSwitchPng:          return amp.fxOnSwitch (spec);
        case Id::fxSyncButtonPng:        return amp.fxSyncButton (spec);
        case Id::monoStereoButtonPng:    return ControlArtwork::monoStereoButton (spec);
        case Id::cabOnButtonPng:         return ControlArtwork::cabOnButton (spec);
        case Id::micPhaseButtonPng:      return ControlArtwork::micPhaseButton (spec);
        case Id::micAngleButton1Png:     return ControlArtwork::micAngleButton (spec, true);
        case Id::micAngleButton2Png:     return ControlArtwork::micAngleButton (spec, false);
        case Id::autoResampleButtonPng:  return ControlArtwork::captionButton (spec, "AUTO", true);
        case Id::limiterButtonPng:       return ControlArtwork::captionButton (spec, "LIM", true);
        case Id::fileButtonPng:          return ControlArtwork::captionButton (spec, "FILE", false);
        case Id::stepPrevPng:            return ControlArtwork::stepButton (spec, false);
        case Id::stepNextPng:            return ControlArtwork::stepButton (spec, true);
        case Id::irLoadButtonPng:        return ControlArtwork::irFileButton (spec, true);
        case Id::irUnloadButtonPng:      return ControlArtwork::irFileButton (spec, false);
        case Id::irPrevPng:              return ControlArtwork::stepButton (spec, false);
        case Id::irNextPng:              return ControlArtwork::stepButton (spec, true);
        case Id::menuStripPng:           return ControlArtwork::menuStrip (spec);
        case Id::monoPanningPanelPng:    return ControlArtwork::monoPanningPanel (spec);
        case Id::micVolPanLeftPanelPng:  return ControlArtwork::micVolPanPanel (spec, true);
        case Id::micVolPanRightPanelPng: return ControlArtwork::micVolPanPanel (spec, false);
        case Id::sliderThumbPng:         return ControlArtwork::sliderThumb (spec);
        case Id::cabMicPng:              return ControlArtwork::cabMic (spec);

        case Id::browserBackgroundPng:   return DialogArtwork::browserBackground (spec);
        case Id::saveAsTitlePng:         return DialogArtwork::title (spec, "SAVE AS");
        case Id::loadTitlePng:           return DialogArtwork::title (spec, "LOAD");
        case Id::okButtonPng:            return DialogArtwork::button (spec, "OK");
        case Id::cancelButtonPng:        return DialogArtwork::button (spec, "CANCEL");
        case Id::saveButtonPng:          return DialogArtwork::button (spec, "SAVE");
        case Id::loadButtonPng:          return DialogArtwork::button (spec, "LOAD");
        case Id::newFolderButtonPng:     return DialogArtwork::button (spec, "NEW FOLDER");
        case Id::alertBackgroundPng:     return DialogArtwork::alertBackground (spec);
        case Id::warningIconPng:         return DialogArtwork::warningIcon (spec);
        case Id::sadIconPng:             return DialogArtwork::sadIcon (spec);
        case Id::aboutBackgroundPng:     return {}; // needs the finished background, drawn afterwards
        case Id::aboutCloseButtonPng:    return DialogArtwork::aboutCloseButton (spec);
        default:                         break;
    }
    return {};
}
}

ArtworkSet::ArtworkSet()
{
    // Everything with text is drawn on this thread (the font engine's faces are
    // not shared safely); the microphone strips have none and are drawn in parallel.
    std::vector<std::thread> workers;
    const int threads = (int) juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([this, t, threads]
        {
            for (int i = t; i < numMicImages; i += threads)
            {
                const auto id = (EditorImageId) (firstMicImage + i);
                images[(size_t) id] = MicArtwork::strip (editorImageSpec (id), MicArtwork::placementFor (i));
            }
        });

    const AmpArtwork amp;
    for (int i = 0; i < firstMicImage; ++i)
        images[(size_t) i] = renderPanelAndControls ((EditorImageId) i, amp);

    images[(size_t) Id::aboutBackgroundPng] = DialogArtwork::aboutBackground (editorImageSpec (Id::aboutBackgroundPng),
                                                                               images[(size_t) Id::backgroundPng]);
    for (auto& worker : workers)
        worker.join();
}

bool ArtworkSet::matchesCatalogue() const
{
    bool ok = true;
    for (int i = 0; i < numEditorImages; ++i)
    {
        const auto& spec = editorImageCatalogue[(size_t) i];
        const auto& image = images[(size_t) i];
        const bool rgb = image.getFormat() == juce::Image::RGB;

        if (! image.isValid() || image.getWidth() != spec.width || image.getHeight() != spec.height || rgb != spec.rgb)
        {
            std::fprintf (stderr, "imagegen: %.*s drawn as %d x %d%s, expected %d x %d%s\n",
                          (int) spec.name.size(), spec.name.data(), image.getWidth(), image.getHeight(), rgb ? " RGB" : "",
                          spec.width, spec.height, spec.rgb ? " RGB" : "");
            ok = false;
        }
    }
    return ok;
}
