/*
 * Hands out the editor's embedded PNG artwork as Entry values, each a pointer to one image's bytes
 * and their count, found by EditorImageId through get(). The named accessors below are one-line
 * calls of get(), so every lookup takes the same path. Entry carries the decoding: whole images,
 * fresh or cached, the PNG header's size without decoding, or only the top rows of a tall image
 * into one the caller keeps. The microphone filmstrips are also reachable by a computed index,
 * micImageIndex(), which micImage() takes. Because decoding is per Entry, a caller that needs many
 * images can pass their entries to decodeSideBySide() and wait once for all of them.
 */
#pragma once

#include "resources/EditorImageCatalogue.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <span>
#include <vector>

// The editor's artwork, embedded as complete PNG files. Each accessor gives one
// image's bytes and their count; decoding is left to the caller, either fresh
// (`decode`) or shared through the framework's image cache (`decodeCached`).
class EditorResourceImages
{
public:
    // A pointer and a byte count into the embedded data; copying an Entry copies only the pointer,
    // never the bytes, so Entries are cheap to pass and return by value.
    struct Entry
    {
        // Null, with `size` 0, in a default-constructed Entry, which is the only state the shown
        // code gives it.
        const char* data = nullptr;
        // Bytes at `data`; an int, so one image's bytes are counted in int range.
        int size = 0;

        // A fresh image each call; a null image when the bytes don't decode.
        juce::Image decode() const;
        // Keyed by the data, so repeated requests share one decoded image.
        juce::Image decodeCached() const;
        // Width and height from the PNG's header, without decoding; 0 x 0 when
        // the bytes are not a complete PNG.
        juce::Point<int> dimensions() const noexcept;
        // Decodes the top `rows` rows (all of them for as many as the height)
        // into `into`, made here, uncleared, when it is a null image, else an
        // ARGB image of the PNG's size, and gives the rows decoded: 0 when the
        // bytes are not a complete 8-bit RGBA PNG without interlacing. The
        // pixels are decode()'s, row for row.
        int decodeTopRows (juce::Image& into, int rows) const;
    };

    // The single lookup that every named accessor below goes through, so a change to how ids map
    // to bytes is made here alone.
    static Entry get (EditorImageId id) noexcept;

    // Microphone filmstrip of type 1..4, side 0 (slot 1, left) or 1 (slot 2, right), straight or angled.
    static constexpr int micImageIndex (int micType, int side, bool angled) noexcept
    {
        // Each type takes four consecutive indices, in the order side 0 straight, side 0 angled,
        // side 1 straight, side 1 angled: type 1, side 0, straight gives 0, and type 3, side 1,
        // angled gives 4 * 2 + 2 + 1 = 11, up to 15 for type 4, side 1, angled. Arguments outside
        // 1..4, 0..1 give indices outside 0..15, unchecked here.
        return 4 * (micType - 1) + 2 * side + (angled ? 1 : 0);
    }
    // Takes an index as micImageIndex gives it, so callers pick a filmstrip from type, side and
    // angle without naming one of the sixteen accessors.
    static Entry micImage (int index) noexcept;
    // Each entry as decode() gives it, decoded side by side on worker threads
    // that the calling thread waits for.
    static std::vector<juce::Image> decodeSideBySide (std::span<const Entry> entries);

    // Main editor window artwork: panels, knobs, switches, buttons, meters and sliders, each a
    // plain get() with its own id, so renaming an accessor does not touch the id it reads.
    static Entry backgroundPng() noexcept          { return get (EditorImageId::backgroundPng); }
    static Entry headerPanelPng() noexcept         { return get (EditorImageId::headerPanelPng); }
    static Entry footerPanelPng() noexcept         { return get (EditorImageId::footerPanelPng); }
    static Entry smallKnobPng() noexcept           { return get (EditorImageId::smallKnobPng); }
    static Entry gateKnobPng() noexcept            { return get (EditorImageId::gateKnobPng); }
    static Entry ampGainKnobPng() noexcept         { return get (EditorImageId::ampGainKnobPng); }
    static Entry ampLowKnobPng() noexcept          { return get (EditorImageId::ampLowKnobPng); }
    static Entry ampMidKnobPng() noexcept          { return get (EditorImageId::ampMidKnobPng); }
    static Entry ampHighKnobPng() noexcept         { return get (EditorImageId::ampHighKnobPng); }
    static Entry ampPresenceKnobPng() noexcept     { return get (EditorImageId::ampPresenceKnobPng); }
    static Entry ampMasterKnobPng() noexcept       { return get (EditorImageId::ampMasterKnobPng); }
    static Entry fxSpeedKnobPng() noexcept         { return get (EditorImageId::fxSpeedKnobPng); }
    static Entry fxDepthKnobPng() noexcept         { return get (EditorImageId::fxDepthKnobPng); }
    static Entry fxReverbKnobPng() noexcept        { return get (EditorImageId::fxReverbKnobPng); }
    static Entry ampTypeSwitchPng() noexcept       { return get (EditorImageId::ampTypeSwitchPng); }
    static Entry ampChannelSwitchPng() noexcept    { return get (EditorImageId::ampChannelSwitchPng); }
    // Like the knob and switch images, a picture that may hold several states; Entry gives its
    // bytes only, and how it is cut into frames is up to the component that draws it.
    static Entry inputMeterPng() noexcept          { return get (EditorImageId::inputMeterPng); }
    static Entry clipLedPng() noexcept             { return get (EditorImageId::clipLedPng); }
    static Entry powerButtonPng() noexcept         { return get (EditorImageId::powerButtonPng); }
    static Entry ampOnSwitchPng() noexcept         { return get (EditorImageId::ampOnSwitchPng); }
    static Entry hiqButtonPng() noexcept           { return get (EditorImageId::hiqButtonPng); }
    static Entry cabSectionButtonPng() noexcept    { return get (EditorImageId::cabSectionButtonPng); }
    static Entry gateOnSwitchPng() noexcept        { return get (EditorImageId::gateOnSwitchPng); }
    static Entry abButtonPng() noexcept            { return get (EditorImageId::abButtonPng); }
    static Entry copyAToBPng() noexcept            { return get (EditorImageId::copyAToBPng); }
    static Entry copyBToAPng() noexcept            { return get (EditorImageId::copyBToAPng); }
    static Entry fxOnSwitchPng() noexcept          { return get (EditorImageId::fxOnSwitchPng); }
    static Entry fxSyncButtonPng() noexcept        { return get (EditorImageId::fxSyncButtonPng); }
    static Entry monoStereoButtonPng() noexcept    { return get (EditorImageId::monoStereoButtonPng); }
    static Entry cabOnButtonPng() noexcept         { return get (EditorImageId::cabOnButtonPng); }
    static Entry micPhaseButtonPng() noexcept      { return get (EditorImageId::micPhaseButtonPng); }
    static Entry micAngleButton1Png() noexcept     { return get (EditorImageId::micAngleButton1Png); }
    static Entry micAngleButton2Png() noexcept     { return get (EditorImageId::micAngleButton2Png); }
    static Entry autoResampleButtonPng() noexcept  { return get (EditorImageId::autoResampleButtonPng); }
    static Entry limiterButtonPng() noexcept       { return get (EditorImageId::limiterButtonPng); }
    static Entry fileButtonPng() noexcept          { return get (EditorImageId::fileButtonPng); }
    static Entry stepPrevPng() noexcept            { return get (EditorImageId::stepPrevPng); }
    static Entry stepNextPng() noexcept            { return get (EditorImageId::stepNextPng); }
    static Entry irLoadButtonPng() noexcept        { return get (EditorImageId::irLoadButtonPng); }
    static Entry irUnloadButtonPng() noexcept      { return get (EditorImageId::irUnloadButtonPng); }
    static Entry irPrevPng() noexcept              { return get (EditorImageId::irPrevPng); }
    static Entry irNextPng() noexcept              { return get (EditorImageId::irNextPng); }
    // Panels and strips that sit behind controls, kept with the main window's artwork because they
    // are drawn with it.
    static Entry menuStripPng() noexcept           { return get (EditorImageId::menuStripPng); }
    static Entry monoPanningPanelPng() noexcept    { return get (EditorImageId::monoPanningPanelPng); }
    static Entry micVolPanLeftPanelPng() noexcept  { return get (EditorImageId::micVolPanLeftPanelPng); }
    static Entry micVolPanRightPanelPng() noexcept { return get (EditorImageId::micVolPanRightPanelPng); }
    static Entry sliderThumbPng() noexcept         { return get (EditorImageId::sliderThumbPng); }
    static Entry cabMicPng() noexcept              { return get (EditorImageId::cabMicPng); }

    // Artwork for the browser, the save and load dialogs, alerts and the about box, looked up only
    // when those are opened, as nothing here decodes in advance.
    static Entry browserBackgroundPng() noexcept   { return get (EditorImageId::browserBackgroundPng); }
    static Entry saveAsTitlePng() noexcept         { return get (EditorImageId::saveAsTitlePng); }
    static Entry loadTitlePng() noexcept           { return get (EditorImageId::loadTitlePng); }
    static Entry okButtonPng() noexcept            { return get (EditorImageId::okButtonPng); }
    static Entry cancelButtonPng() noexcept        { return get (EditorImageId::cancelButtonPng); }
    static Entry saveButtonPng() noexcept          { return get (EditorImageId::saveButtonPng); }
    static Entry loadButtonPng() noexcept          { return get (EditorImageId::loadButtonPng); }
    static Entry newFolderButtonPng() noexcept     { return get (EditorImageId::newFolderButtonPng); }
    static Entry alertBackgroundPng() noexcept     { return get (EditorImageId::alertBackgroundPng); }
    static Entry warningIconPng() noexcept         { return get (EditorImageId::warningIconPng); }
    static Entry sadIconPng() noexcept             { return get (EditorImageId::sadIconPng); }
    static Entry aboutBackgroundPng() noexcept     { return get (EditorImageId::aboutBackgroundPng); }
    static Entry aboutCloseButtonPng() noexcept    { return get (EditorImageId::aboutCloseButtonPng); }

    // The sixteen microphone filmstrips, four to a microphone and each four listed as left, left
    // angled, right, right angled, which is the order micImageIndex counts within a type.
    static Entry micDynamic57LeftPng() noexcept         { return get (EditorImageId::micDynamic57LeftPng); }
    static Entry micDynamic57LeftAngledPng() noexcept   { return get (EditorImageId::micDynamic57LeftAngledPng); }
    static Entry micDynamic57RightPng() noexcept        { return get (EditorImageId::micDynamic57RightPng); }
    static Entry micDynamic57RightAngledPng() noexcept  { return get (EditorImageId::micDynamic57RightAngledPng); }
    static Entry micDynamic441LeftPng() noexcept        { return get (EditorImageId::micDynamic441LeftPng); }
    static Entry micDynamic441LeftAngledPng() noexcept  { return get (EditorImageId::micDynamic441LeftAngledPng); }
    static Entry micDynamic441RightPng() noexcept       { return get (EditorImageId::micDynamic441RightPng); }
    static Entry micDynamic441RightAngledPng() noexcept { return get (EditorImageId::micDynamic441RightAngledPng); }
    static Entry micCondenser1LeftPng() noexcept        { return get (EditorImageId::micCondenser1LeftPng); }
    static Entry micCondenser1LeftAngledPng() noexcept  { return get (EditorImageId::micCondenser1LeftAngledPng); }
    static Entry micCondenser1RightPng() noexcept       { return get (EditorImageId::micCondenser1RightPng); }
    static Entry micCondenser1RightAngledPng() noexcept { return get (EditorImageId::micCondenser1RightAngledPng); }
    static Entry micRibbon1LeftPng() noexcept           { return get (EditorImageId::micRibbon1LeftPng); }
    static Entry micRibbon1LeftAngledPng() noexcept     { return get (EditorImageId::micRibbon1LeftAngledPng); }
    static Entry micRibbon1RightPng() noexcept          { return get (EditorImageId::micRibbon1RightPng); }
    // The last filmstrip accessor; a further microphone takes four more here, and micImageIndex's
    // type range with them.
    static Entry micRibbon1RightAngledPng() noexcept    { return get (EditorImageId::micRibbon1RightAngledPng); }
};
