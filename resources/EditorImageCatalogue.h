/*
 * Describes each piece of embedded artwork at compile time. The enumeration's order gives each
 * image's index into editorImageCatalogue, and editorImageInfo reads an entry by that index. The
 * static_asserts stop the build if the count, the names at each group's edges, or any frame layout
 * disagrees with the enumeration.
 */
#pragma once

// The embedded artwork's table of contents: every image's name, pixel size,
// frame count and colour type. Shared by the artwork generator (which draws
// to these sizes), the embedding and its accessors. No JUCE dependency so the
// generator can use it on its own.

#include <array>
#include <string_view>

// Each enumerator's value is its position in editorImageCatalogue, so adding an image means
// inserting it at the same place in both lists and raising numEditorImages.
enum class EditorImageId : int
{
    backgroundPng,
    headerPanelPng,
    footerPanelPng,
    smallKnobPng,
    gateKnobPng,
    ampGainKnobPng,
    ampLowKnobPng,
    ampMidKnobPng,
    ampHighKnobPng,
    ampPresenceKnobPng,
    ampMasterKnobPng,
    fxSpeedKnobPng,
    fxDepthKnobPng,
    fxReverbKnobPng,
    ampTypeSwitchPng,
    ampChannelSwitchPng,
    inputMeterPng,
    clipLedPng,
    powerButtonPng,
    ampOnSwitchPng,
    hiqButtonPng,
    cabSectionButtonPng,
    gateOnSwitchPng,
    abButtonPng,
    copyAToBPng,
    copyBToAPng,
    fxOnSwitchPng,
    fxSyncButtonPng,
    monoStereoButtonPng,
    cabOnButtonPng,
    micPhaseButtonPng,
    micAngleButton1Png,
    micAngleButton2Png,
    autoResampleButtonPng,
    limiterButtonPng,
    fileButtonPng,
    stepPrevPng,
    stepNextPng,
    irLoadButtonPng,
    irUnloadButtonPng,
    irPrevPng,
    irNextPng,
    menuStripPng,
    monoPanningPanelPng,
    micVolPanLeftPanelPng,
    micVolPanRightPanelPng,
    sliderThumbPng,
    cabMicPng,

    browserBackgroundPng,
    saveAsTitlePng,
    loadTitlePng,
    okButtonPng,
    cancelButtonPng,
    saveButtonPng,
    loadButtonPng,
    newFolderButtonPng,
    alertBackgroundPng,
    warningIconPng,
    sadIconPng,
    aboutBackgroundPng,
    aboutCloseButtonPng,

    // Microphone filmstrips, in the order 4 x (type - 1) + 2 x side + angled.
    micDynamic57LeftPng,
    // By that order, micDynamic441RightAngledPng is at offset 4 x (2 - 1) + 2 x 1 + 1 = 7 from
    // micDynamic57LeftPng.
    micDynamic57LeftAngledPng,
    micDynamic57RightPng,
    micDynamic57RightAngledPng,
    micDynamic441LeftPng,
    micDynamic441LeftAngledPng,
    micDynamic441RightPng,
    micDynamic441RightAngledPng,
    micCondenser1LeftPng,
    micCondenser1LeftAngledPng,
    micCondenser1RightPng,
    micCondenser1RightAngledPng,
    micRibbon1LeftPng,
    micRibbon1LeftAngledPng,
    micRibbon1RightPng,
    micRibbon1RightAngledPng,
};

// One catalogue entry. The height covers the whole filmstrip, so a knob with 51 frames is 51
// frames tall in one image.
struct EditorImageInfo
{
    std::string_view name;
    int width;
    int height;
    int frames;
    bool rgb; // PNG colour type 2 (opaque RGB) when set, 6 (RGBA) otherwise

    // Integer division, made exact by the check at the end of the file. For example, smallKnobPng
    // gives 1326 / 51 = 26 and micDynamic57LeftPng gives 7359 / 33 = 223.
    constexpr int frameHeight() const noexcept { return height / frames; }
};

// Must equal the number of enumerators. The first static_assert on micRibbon1RightAngledPng checks
// this.
inline constexpr int numEditorImages = 77;
inline constexpr int numMicImages = 16;
// Every microphone entry in the table lists 33 frames, but no assert ties the entries to this
// constant.
inline constexpr int micFramesPerStrip = 33;
// The 48 main-panel images and 13 dialog images come first, so this is 61. Adding firstMicImage to
// a strip offset k gives the id 61 + k.
inline constexpr int firstMicImage = (int) EditorImageId::micDynamic57LeftPng;

// Entries must follow the enumeration's order exactly. The name string is only checked against the
// enumerator at the group edges asserted below.
inline constexpr std::array<EditorImageInfo, numEditorImages> editorImageCatalogue { {
    { "backgroundPng",          650,  500,   1, false },
    { "headerPanelPng",         650,   30,   1, false },
    { "footerPanelPng",         650,   30,   1, false },
    { "smallKnobPng",            26, 1326,  51, false },
    { "gateKnobPng",             15,  765,  51, false },
    { "ampGainKnobPng",          48, 5050, 101, true },
    { "ampLowKnobPng",           47, 5050, 101, true },
    { "ampMidKnobPng",           46, 5050, 101, true },
    { "ampHighKnobPng",          46, 5050, 101, true },
    { "ampPresenceKnobPng",      46, 5050, 101, true },
    { "ampMasterKnobPng",        44, 5050, 101, true },
    { "fxSpeedKnobPng",          46, 5050, 101, true },
    { "fxDepthKnobPng",          46, 5050, 101, true },
    { "fxReverbKnobPng",         46, 5050, 101, true },
    { "ampTypeSwitchPng",        13,  102,   3, true },
    { "ampChannelSwitchPng",     13,   48,   2, true },
    { "inputMeterPng",           46,  160,  10, false },
    { "clipLedPng",              13,   26,   2, false },
    { "powerButtonPng",          21,   42,   2, false },
    { "ampOnSwitchPng",          76,   96,   2, true },
    { "hiqButtonPng",            29,   38,   2, false },
    { "cabSectionButtonPng",     29,   38,   2, false },
    { "gateOnSwitchPng",         32,   24,   2, false },
    { "abButtonPng",             47,   40,   2, false },
    { "copyAToBPng",             47,   40,   2, false },
    { "copyBToAPng",             47,   40,   2, false },
    { "fxOnSwitchPng",           14,   28,   2, true },
    { "fxSyncButtonPng",         14,   26,   2, true },
    { "monoStereoButtonPng",     24,   40,   2, false },
    { "cabOnButtonPng",          20,   40,   2, false },
    { "micPhaseButtonPng",       20,   40,   2, false },
    { "micAngleButton1Png",      20,   40,   2, false },
    { "micAngleButton2Png",      20,   40,   2, false },
    { "autoResampleButtonPng",   27,   36,   2, false },
    { "limiterButtonPng",        27,   36,   2, false },
    { "fileButtonPng",           29,   36,   2, false },
    { "stepPrevPng",             14,   32,   2, false },
    { "stepNextPng",             14,   32,   2, false },
    { "irLoadButtonPng",         20,   40,   2, false },
    { "irUnloadButtonPng",       20,   40,   2, false },
    { "irPrevPng",               14,   40,   2, false },
    { "irNextPng",               14,   40,   2, false },
    { "menuStripPng",           240,   21,   1, false },
    { "monoPanningPanelPng",    292,   21,   1, false },
    { "micVolPanLeftPanelPng",  240,   21,   1, false },
    { "micVolPanRightPanelPng", 240,   21,   1, false },
    { "sliderThumbPng",          10,    8,   1, false },
    { "cabMicPng",               28,   35,   1, false },

    { "browserBackgroundPng",   640,  480,   1, true },
    { "saveAsTitlePng",         100,   20,   1, false },
    { "loadTitlePng",           100,   20,   1, false },
    { "okButtonPng",            108,   60,   2, false },
    { "cancelButtonPng",        108,   60,   2, false },
    { "saveButtonPng",          108,   60,   2, false },
    { "loadButtonPng",          108,   60,   2, false },
    { "newFolderButtonPng",     108,   60,   2, false },
    { "alertBackgroundPng",     486,  200,   1, false },
    { "warningIconPng",          50,   50,   1, false },
    { "sadIconPng",              50,   50,   1, false },
    { "aboutBackgroundPng",     460,  381,   1, false },
    { "aboutCloseButtonPng",     15,   15,   1, false },

    { "micDynamic57LeftPng",          291, 7359, 33, false },
    { "micDynamic57LeftAngledPng",    273, 7557, 33, false },
    { "micDynamic57RightPng",         291, 7359, 33, false },
    { "micDynamic57RightAngledPng",   273, 7557, 33, false },
    { "micDynamic441LeftPng",         292, 7392, 33, false },
    { "micDynamic441LeftAngledPng",   276, 7590, 33, false },
    { "micDynamic441RightPng",        293, 7392, 33, false },
    { "micDynamic441RightAngledPng",  274, 7590, 33, false },
    { "micCondenser1LeftPng",         295, 8052, 33, false },
    { "micCondenser1LeftAngledPng",   295, 8052, 33, false },
    { "micCondenser1RightPng",        296, 8052, 33, false },
    { "micCondenser1RightAngledPng",  296, 8052, 33, false },
    { "micRibbon1LeftPng",            295, 8118, 33, false },
    { "micRibbon1LeftAngledPng",      295, 8118, 33, false },
    { "micRibbon1RightPng",           296, 8118, 33, false },
    { "micRibbon1RightAngledPng",     296, 8118, 33, false },
} };

// Indexes the array with no range check, so id must be one of the enumerators. Because it is
// constexpr, the static_asserts can use it.
constexpr const EditorImageInfo& editorImageInfo (EditorImageId id) noexcept
{
    return editorImageCatalogue[(size_t) id];
}

// The enumeration and the table must stay in step.
static_assert (editorImageInfo (EditorImageId::backgroundPng).name == "backgroundPng");
// These checks cover only the first and last entry of each group. Two entries swapped inside a
// group would still compile.
static_assert (editorImageInfo (EditorImageId::cabMicPng).name == "cabMicPng");
static_assert (editorImageInfo (EditorImageId::browserBackgroundPng).name == "browserBackgroundPng");
static_assert (editorImageInfo (EditorImageId::aboutCloseButtonPng).name == "aboutCloseButtonPng");
static_assert (editorImageInfo (EditorImageId::micDynamic57LeftPng).name == "micDynamic57LeftPng");
static_assert (editorImageInfo (EditorImageId::micRibbon1RightAngledPng).name == "micRibbon1RightAngledPng");
// Ties the last enumerator to the array length: 76 + 1 = 77.
static_assert ((int) EditorImageId::micRibbon1RightAngledPng + 1 == numEditorImages);
// Makes the 16 microphone strips the tail of the enumeration, so firstMicImage + index never runs
// past the table.
static_assert (firstMicImage + numMicImages == numEditorImages);

// Rejects a frame count below 1, which would make frameHeight divide by zero. It also rejects a
// height that the frames do not split evenly.
constexpr bool editorImageFramesDivideHeights() noexcept
{
    for (const auto& info : editorImageCatalogue)
        if (info.frames < 1 || info.height % info.frames != 0)
            return false;
    return true;
}

// The build fails if any entry breaks the frame rule, so frameHeight never truncates at run time.
static_assert (editorImageFramesDivideHeights());
