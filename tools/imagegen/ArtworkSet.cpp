/*
 * Builds every catalogue image once, in the constructor, and checks the results against the
 * catalogue's sizes and formats. The constructor starts between one and eight worker threads that
 * draw the microphone strips, which are the ids from firstMicImage onward. Meanwhile the calling
 * thread draws every earlier id through renderPanelAndControls, sharing one AmpArtwork. The about
 * background is drawn last on the calling thread because it is composed from the finished main
 * background. The workers are joined before the constructor returns, and each thread writes only
 * its own slots of the images array.
 */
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

// Maps one non-microphone id to its drawing routine and passes the catalogue entry, so each
// routine can use the catalogue's size and frame count. Any id without a case comes back as a null
// image, and matchesCatalogue later reports it because isValid fails.
juce::Image renderPanelAndControls (Id id, const AmpArtwork& amp)
{
    // Looked up once before the switch so that every case needing a size or frame count passes the
    // same entry.
    const auto& info = editorImageInfo (id);
    switch (id)
    {
        case Id::backgroundPng:          return amp.background();
        case Id::headerPanelPng:         return ControlArtwork::headerPanel (info);
        case Id::footerPanelPng:         return ControlArtwork::footerPanel (info);
        // The small knob and the gate knob share one knob drawing; only the radius differs, 10.5
        // here and 6.6 for the gate.
        case Id::smallKnobPng:           return ControlArtwork::knob (info, 10.5f);
        case Id::gateKnobPng:            return ControlArtwork::knob (info, 6.6f);
        // Amp and effect knobs are drawn by the shared AmpArtwork, which is given the ArtLayout
        // rectangle of that knob's place on the panel.
        case Id::ampGainKnobPng:         return amp.knobStrip (info, ArtLayout::ampGainKnob);
        case Id::ampLowKnobPng:          return amp.knobStrip (info, ArtLayout::ampLowKnob);
        case Id::ampMidKnobPng:          return amp.knobStrip (info, ArtLayout::ampMidKnob);
        case Id::ampHighKnobPng:         return amp.knobStrip (info, ArtLayout::ampHighKnob);
        case Id::ampPresenceKnobPng:     return amp.knobStrip (info, ArtLayout::ampPresKnob);
        case Id::ampMasterKnobPng:       return amp.knobStrip (info, ArtLayout::ampMasterKnob);
        case Id::fxSpeedKnobPng:         return amp.knobStrip (info, ArtLayout::fxSpeedKnob);
        case Id::fxDepthKnobPng:         return amp.knobStrip (info, ArtLayout::fxDepthKnob);
        case Id::fxReverbKnobPng:        return amp.knobStrip (info, ArtLayout::fxReverbKnob);
        case Id::ampTypeSwitchPng:       return amp.ampTypeSwitch (info);
        case Id::ampChannelSwitchPng:    return amp.ampChannelSwitch (info);
        case Id::inputMeterPng:          return ControlArtwork::inputMeter (info);
        case Id::clipLedPng:             return ControlArtwork::clipLed (info);
        case Id::powerButtonPng:         return ControlArtwork::powerButton (info);
        case Id::ampOnSwitchPng:         return amp.ampOnSwitch (info);
        // The last argument marks a toggle: true gives a lit second frame, false a pressed one
        // (see ControlArtwork::captionButton).
        case Id::hiqButtonPng:           return ControlArtwork::captionButton (info, "HQ", true);
        case Id::cabSectionButtonPng:    return ControlArtwork::captionButton (info, "CAB", true);
        case Id::gateOnSwitchPng:        return ControlArtwork::gateOnSwitch (info);
        case Id::abButtonPng:            return ControlArtwork::abButton (info);
        case Id::copyAToBPng:            return ControlArtwork::copyButton (info, true);
        case Id::copyBToAPng:            return ControlArtwork::copyButton (info, false);
        case Id::fxOnSwitchPng:          return amp.fxOnSwitch (info);
        case Id::fxSyncButtonPng:        return amp.fxSyncButton (info);
        case Id::monoStereoButtonPng:    return ControlArtwork::monoStereoButton (info);
        case Id::cabOnButtonPng:         return ControlArtwork::cabOnButton (info);
        case Id::micPhaseButtonPng:      return ControlArtwork::micPhaseButton (info);
        case Id::micAngleButton1Png:     return ControlArtwork::micAngleButton (info, true);
        case Id::micAngleButton2Png:     return ControlArtwork::micAngleButton (info, false);
        case Id::autoResampleButtonPng:  return ControlArtwork::captionButton (info, "AUTO", true);
        case Id::limiterButtonPng:       return ControlArtwork::captionButton (info, "LIM", true);
        case Id::fileButtonPng:          return ControlArtwork::captionButton (info, "FILE", false);
        case Id::stepPrevPng:            return ControlArtwork::stepButton (info, false);
        case Id::stepNextPng:            return ControlArtwork::stepButton (info, true);
        case Id::irLoadButtonPng:        return ControlArtwork::irFileButton (info, true);
        case Id::irUnloadButtonPng:      return ControlArtwork::irFileButton (info, false);
        // The IR step buttons reuse the preset step drawing; only their catalogue entries differ.
        case Id::irPrevPng:              return ControlArtwork::stepButton (info, false);
        case Id::irNextPng:              return ControlArtwork::stepButton (info, true);
        case Id::menuStripPng:           return ControlArtwork::menuStrip (info);
        case Id::monoPanningPanelPng:    return ControlArtwork::monoPanningPanel (info);
        case Id::micVolPanLeftPanelPng:  return ControlArtwork::micVolPanPanel (info, true);
        case Id::micVolPanRightPanelPng: return ControlArtwork::micVolPanPanel (info, false);
        case Id::sliderThumbPng:         return ControlArtwork::sliderThumb (info);
        case Id::cabMicPng:              return ControlArtwork::cabMic (info);

        case Id::browserBackgroundPng:   return DialogArtwork::browserBackground (info);
        case Id::saveAsTitlePng:         return DialogArtwork::title (info, "SAVE AS");
        case Id::loadTitlePng:           return DialogArtwork::title (info, "LOAD");
        case Id::okButtonPng:            return DialogArtwork::button (info, "OK");
        case Id::cancelButtonPng:        return DialogArtwork::button (info, "CANCEL");
        case Id::saveButtonPng:          return DialogArtwork::button (info, "SAVE");
        case Id::loadButtonPng:          return DialogArtwork::button (info, "LOAD");
        case Id::newFolderButtonPng:     return DialogArtwork::button (info, "NEW FOLDER");
        case Id::alertBackgroundPng:     return DialogArtwork::alertBackground (info);
        case Id::warningIconPng:         return DialogArtwork::warningIcon (info);
        case Id::sadIconPng:             return DialogArtwork::sadIcon (info);
        case Id::aboutBackgroundPng:     return {}; // needs the finished background, drawn afterwards
        case Id::aboutCloseButtonPng:    return DialogArtwork::aboutCloseButton (info);
        // The default also covers the microphone ids, which the constructor never passes here.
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
    // hardware_concurrency may report 0, which jlimit raises to 1; a machine reporting 16 is
    // capped at 8.
    const int threads = (int) juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([this, t, threads]
        {
            // Thread t draws mic indices t, t + threads, t + 2 * threads and so on. With 3
            // threads, thread 0 draws 0, 3, 6 and thread 1 draws 1, 4, 7, so no two threads ever
            // write the same slot.
            for (int i = t; i < numMicImages; i += threads)
            {
                // Mic ids follow firstMicImage contiguously; the index within the mic block, not
                // the id, chooses the placement.
                const auto id = (EditorImageId) (firstMicImage + i);
                images[(size_t) id] = MicArtwork::strip (editorImageInfo (id), MicArtwork::placementFor (i));
            }
        });

    // Constructed after the workers have started, so its setup and the loop below run while the
    // mic strips are being drawn.
    const AmpArtwork amp;
    // Every id below firstMicImage is drawn here, on the thread that owns the font faces.
    for (int i = 0; i < firstMicImage; ++i)
        images[(size_t) i] = renderPanelAndControls ((EditorImageId) i, amp);

    // This must come after the loop: it reads the finished backgroundPng, and it fills the slot
    // that renderPanelAndControls left empty.
    images[(size_t) Id::aboutBackgroundPng] = DialogArtwork::aboutBackground (editorImageInfo (Id::aboutBackgroundPng),
                                                                               images[(size_t) Id::backgroundPng]);
    // Joining here means every mic slot is written before the set can be read through operator[].
    for (auto& worker : workers)
        worker.join();
}

// Checks every slot without stopping at the first mismatch, so a single run lists all the wrong
// images.
bool ArtworkSet::matchesCatalogue() const
{
    bool ok = true;
    for (int i = 0; i < numEditorImages; ++i)
    {
        const auto& info = editorImageCatalogue[(size_t) i];
        const auto& image = images[(size_t) i];
        // The catalogue records only whether an image is RGB, so any other pixel format counts as
        // not RGB.
        const bool rgb = image.getFormat() == juce::Image::RGB;

        // A null image fails isValid and is reported as 0 x 0.
        if (! image.isValid() || image.getWidth() != info.width || image.getHeight() != info.height || rgb != info.rgb)
        {
            // The name is printed with an explicit length, so it need not be null-terminated. For
            // example, a 20 x 20 ARGB image expected at 20 x 40 prints "drawn as 20 x 20, expected
            // 20 x 40".
            std::fprintf (stderr, "imagegen: %.*s drawn as %d x %d%s, expected %d x %d%s\n",
                          (int) info.name.size(), info.name.data(), image.getWidth(), image.getHeight(), rgb ? " RGB" : "",
                          info.width, info.height, info.rgb ? " RGB" : "");
            ok = false;
        }
    }
    return ok;
}
