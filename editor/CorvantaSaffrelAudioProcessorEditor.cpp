/*
 * Builds and runs the plugin window from childTable: each row names a child's kind, its parent
 * row, bounds, image frames, parameter, menu items, double-click value and whether it starts
 * hidden. The constructor decodes the images, then creates the rows in table order so each parent
 * exists before its children, and each dialog after the menu it points to. User input reaches the
 * processor through setParameterAsGesture. Processor-side changes come back as atomic change
 * flags, which timerCallback takes and turns into refresh calls made without notification. After a
 * program load, the preset menu is re-synced for a fixed number of ticks.
 */
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"

#include "dsp/common/SelectorStep.h"
#include "editor/DialogImages.h"
#include "editor/Orvane2StateButton.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneFxSpeedKnob.h"
#include "editor/OrvaneHorizontalSlider.h"
#include "editor/OrvaneImage.h"
#include "editor/OrvaneIrMenu.h"
#include "editor/OrvaneKnob.h"
#include "editor/OrvaneLeftClickOnly.h"
#include "editor/OrvaneMicSlider.h"
#include "editor/OrvaneSaffrelIrBrowser.h"
#include "editor/OrvaneSaffrelOverwriteComponent.h"
#include "editor/OrvaneSaffrelPresetBrowser.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "editor/OrvaneSplashScreen.h"
#include "editor/OrvaneVerticalSwitch.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "resources/EditorResourceImages.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using Editor = CorvantaSaffrelAudioProcessorEditor;
using R = Editor::Row;
using K = Editor::Kind;
using I = EditorImageId;
using Items = Editor::Items;
using P = ParamIndex;

// This is the float 0.1 widened to double, not the double literal 0.1; the two differ in their low
// digits.
constexpr double gateTimeDefault = (double) 0.1f;

// name, kind, parent, bounds, frames, image, parameter, menu items, double-click value, added hidden
constexpr std::array<Editor::ChildInfo, Editor::numChildren> childTable { {
    { "inContainer_",         K::panel,   R::none,        { 0, 0, 650, 30 },   1,   I::headerPanelPng },
    { "inChannelMenu_",       K::combo,   R::inContainer, { 2, 8, 54, 15 },    0,   {}, P::inChannel, Items::inputs },
    { "inputKnob_",           K::knob,    R::inContainer, { 59, 3, 26, 26 },   51,  I::smallKnobPng, P::inputVol, {}, 0.5 },
    { "inputMeter_",          K::meter,   R::inContainer, { 89, 9, 43, 12 },   10,  I::inputMeterPng },
    { "fileButton_",          K::kick,    R::inContainer, { 140, 6, 27, 18 },  2,   I::fileButtonPng },
    { "presetMenu_",          K::presetMenu, R::inContainer, { 172, 5, 138, 20 } },
    { "presetDecButton_",     K::kick,    R::inContainer, { 309, 7, 14, 16 },  2,   I::stepPrevPng },
    { "presetIncButton_",     K::kick,    R::inContainer, { 323, 7, 14, 16 },  2,   I::stepNextPng },
    { "presetABButton_",      K::toggle,  R::inContainer, { 344, 5, 47, 20 },  2,   I::abButtonPng },
    { "presetCopyButton_",    K::kick,    R::inContainer, { 394, 5, 47, 20 },  2,   I::copyAToBPng },
    { "gateOnSwitch_",        K::toggle,  R::inContainer, { 450, 14, 32, 12 }, 2,   I::gateOnSwitchPng, P::gateOn },
    { "gateThrKnob_",         K::knob,    R::inContainer, { 487, 13, 15, 15 }, 51,  I::gateKnobPng, P::gateThr, {}, 0.0 },
    { "gateAttKnob_",         K::knob,    R::inContainer, { 511, 13, 15, 15 }, 51,  I::gateKnobPng, P::gateAtt, {}, gateTimeDefault },
    { "gateDecKnob_",         K::knob,    R::inContainer, { 535, 13, 15, 15 }, 51,  I::gateKnobPng, P::gateDec, {}, gateTimeDefault },
    { "cabsetButton_",        K::toggle,  R::inContainer, { 559, 6, 29, 18 },  2,   I::cabSectionButtonPng },
    { "hiqButton_",           K::toggle,  R::inContainer, { 592, 5, 29, 19 },  2,   I::hiqButtonPng, P::hiq },
    { "bypassButton_",        K::toggle,  R::none,        { 626, 5, 21, 21 },  2,   I::powerButtonPng, P::bypass },
    { "ampOnSwitch_",         K::toggle,  R::none,        { 33, 97, 76, 48 },  2,   I::ampOnSwitchPng, P::ampOn },
    { "ampGainKnob_",         K::knob,    R::none,        { 109, 85, 48, 50 }, 101, I::ampGainKnobPng, P::ampGain, {}, 0.5 },
    { "ampLowKnob_",          K::knob,    R::none,        { 157, 85, 47, 50 }, 101, I::ampLowKnobPng, P::ampLow, {}, 0.5 },
    { "ampMidKnob_",          K::knob,    R::none,        { 204, 85, 46, 50 }, 101, I::ampMidKnobPng, P::ampMid, {}, 0.5 },
    { "ampHighKnob_",         K::knob,    R::none,        { 252, 85, 46, 50 }, 101, I::ampHighKnobPng, P::ampHigh, {}, 0.5 },
    { "ampPresKnob_",         K::knob,    R::none,        { 299, 85, 46, 50 }, 101, I::ampPresenceKnobPng, P::ampPresence, {}, 0.5 },
    { "ampMasterKnob_",       K::knob,    R::none,        { 347, 85, 44, 50 }, 101, I::ampMasterKnobPng, P::ampMaster, {}, 0.5 },
    { "ampTypeSwitch_",       K::verticalSwitch, R::none, { 393, 79, 13, 34 }, 3,   I::ampTypeSwitchPng, P::ampType },
    { "ampChannelSwitch_",    K::verticalSwitch, R::none, { 393, 119, 13, 24 }, 2,  I::ampChannelSwitchPng, P::ampChannel },
    { "fxOnSwitch_",          K::toggle,  R::none,        { 596, 109, 14, 14 }, 2,  I::fxOnSwitchPng, P::fxOn },
    { "fxSyncButton_",        K::toggle,  R::none,        { 596, 89, 14, 13 }, 2,   I::fxSyncButtonPng, P::fxSync },
    { "fxSpeedKnob_",         K::speedKnob, R::none,      { 449, 84, 46, 50 }, 101, I::fxSpeedKnobPng, P::fxSpeed, {}, 0.5 },
    { "fxDepthKnob_",         K::knob,    R::none,        { 497, 84, 46, 50 }, 101, I::fxDepthKnobPng, P::fxDepth, {}, 0.5 },
    { "fxReverbKnob_",        K::knob,    R::none,        { 545, 84, 46, 50 }, 101, I::fxReverbKnobPng, P::fxReverb, {}, 0.5 },
    { "cabContainer_",        K::panel,   R::none,        { 32, 160, 588, 110 } },
    { "monoStereoButton_",    K::toggle,  R::cabContainer, { 280, 78, 24, 20 }, 2,  I::monoStereoButtonPng, P::cabIrType },
    { "cabOnButton1_",        K::toggle,  R::cabContainer, { 7, 0, 20, 20 },   2,   I::cabOnButtonPng, P::cabOn1 },
    { "cabTypeLeftBG_",       K::panel,   R::cabContainer, { 31, 0, 240, 21 }, 1,   I::menuStripPng },
    { "cabMenu1_",            K::combo,   R::cabTypeLeftBG, { 0, 0, 207, 18 }, 0,   {}, P::cabType1, Items::cabinets },
    { "cabMenuDec1_",         K::kick,    R::cabTypeLeftBG, { 207, 3, 14, 16 }, 2,  I::stepPrevPng },
    { "cabMenuInc1_",         K::kick,    R::cabTypeLeftBG, { 222, 3, 14, 16 }, 2,  I::stepNextPng },
    { "cabOnButton2_",        K::toggle,  R::cabContainer, { 559, 0, 20, 20 }, 2,   I::cabOnButtonPng, P::cabOn2 },
    { "cabTypeRightBG_",      K::panel,   R::cabContainer, { 315, 0, 240, 21 }, 1,  I::menuStripPng },
    { "cabMenu2_",            K::combo,   R::cabTypeRightBG, { 32, 0, 207, 18 }, 0, {}, P::cabType2, Items::cabinets },
    { "cabMenuDec2_",         K::kick,    R::cabTypeRightBG, { 3, 3, 14, 16 }, 2,   I::stepPrevPng },
    { "cabMenuInc2_",         K::kick,    R::cabTypeRightBG, { 18, 3, 14, 16 }, 2,  I::stepNextPng },
    { "micPhaseButton1_",     K::toggle,  R::cabContainer, { 7, 26, 20, 20 },  2,   I::micPhaseButtonPng, P::micPhase1 },
    { "micTypeLeftBG_",       K::panel,   R::cabContainer, { 31, 26, 240, 21 }, 1,  I::menuStripPng },
    { "micMenu1_",            K::combo,   R::micTypeLeftBG, { 0, 0, 207, 18 }, 0,   {}, P::micType1, Items::microphones },
    { "micMenuDec1_",         K::kick,    R::micTypeLeftBG, { 207, 3, 14, 16 }, 2,  I::stepPrevPng },
    { "micMenuInc1_",         K::kick,    R::micTypeLeftBG, { 222, 3, 14, 16 }, 2,  I::stepNextPng },
    { "micPhaseButton2_",     K::toggle,  R::cabContainer, { 559, 26, 20, 20 }, 2,  I::micPhaseButtonPng, P::micPhase2 },
    { "micTypeRightBG_",      K::panel,   R::cabContainer, { 315, 26, 240, 21 }, 1, I::menuStripPng },
    { "micMenu2_",            K::combo,   R::micTypeRightBG, { 32, 0, 207, 18 }, 0, {}, P::micType2, Items::microphones },
    { "micMenuDec2_",         K::kick,    R::micTypeRightBG, { 3, 3, 14, 16 }, 2,   I::stepPrevPng },
    { "micMenuInc2_",         K::kick,    R::micTypeRightBG, { 18, 3, 14, 16 }, 2,  I::stepNextPng },
    { "micAngleButton1_",     K::toggle,  R::cabContainer, { 7, 52, 20, 20 },  2,   I::micAngleButton1Png, P::micAngle1 },
    { "micAngleButton2_",     K::toggle,  R::cabContainer, { 559, 52, 20, 20 }, 2,  I::micAngleButton2Png, P::micAngle2 },
    { "cabMicMonoSliderBG_",  K::panel,   R::cabContainer, { 146, 52, 292, 21 }, 1, I::monoPanningPanelPng },
    { "monoPanning_",         K::horizontalSlider, R::cabMicMonoSliderBG, { 0, 0, 292, 9 }, 1, I::sliderThumbPng, P::micRatio },
    { "micVolPanLeftBG_",     K::panel,   R::cabContainer, { 31, 52, 240, 21 }, 1,  I::micVolPanLeftPanelPng, -1, {}, -1.0, true },
    { "micVol1_",             K::horizontalSlider, R::micVolPanLeftBG, { 0, 0, 116, 9 }, 1, I::sliderThumbPng, P::micVol1 },
    { "micPan1_",             K::horizontalSlider, R::micVolPanLeftBG, { 125, 0, 116, 9 }, 1, I::sliderThumbPng, P::micPan1 },
    { "micVolPanRightBG_",    K::panel,   R::cabContainer, { 315, 52, 240, 21 }, 1, I::micVolPanRightPanelPng, -1, {}, -1.0, true },
    { "micVol2_",             K::horizontalSlider, R::micVolPanRightBG, { 124, 0, 116, 8 }, 1, I::sliderThumbPng, P::micVol2 },
    { "micPan2_",             K::horizontalSlider, R::micVolPanRightBG, { 0, 0, 116, 8 }, 1, I::sliderThumbPng, P::micPan2 },
    { "cabMicImage_",         K::panel,   R::cabContainer, { 279, 5, 28, 35 }, 1,   I::cabMicPng },
    { "outputContainer_",     K::panel,   R::none,        { 0, 470, 650, 30 }, 1,   I::footerPanelPng },
    { "autoResamplerButton_", K::toggle,  R::outputContainer, { 105, 6, 27, 18 }, 2, I::autoResampleButtonPng, P::autoResample },
    { "irMenu_",              K::irMenu,  R::outputContainer, { 185, 4, 290, 21 } },
    { "irLoadButton_",        K::kick,    R::outputContainer, { 141, 5, 20, 20 }, 2, I::irLoadButtonPng },
    { "irUnloadButton_",      K::kick,    R::outputContainer, { 162, 5, 20, 20 }, 2, I::irUnloadButtonPng },
    { "irDecButton_",         K::kick,    R::outputContainer, { 479, 5, 14, 20 }, 2, I::irPrevPng },
    { "irIncButton_",         K::kick,    R::outputContainer, { 494, 5, 14, 20 }, 2, I::irNextPng },
    { "limiterButton_",       K::toggle,  R::outputContainer, { 518, 6, 27, 18 }, 2, I::limiterButtonPng, P::limiterOn },
    { "outputClipLed_",       K::meter,   R::outputContainer, { 558, 9, 12, 12 }, 2, I::clipLedPng },
    { "outputKnob_",          K::knob,    R::outputContainer, { 580, 3, 26, 26 }, 51, I::smallKnobPng, P::outputVol, {}, 0.5 },
    { "micSlider1_",          K::pad,     R::none,        {},                  0,   {}, P::mixAxis1 },
    { "micSlider2_",          K::pad,     R::none,        {},                  0,   {}, P::mixAxis2 },
    { "aboutShowButton_",     K::kick,    R::outputContainer, { 10, 10, 80, 10 } },
    { "aboutContainer_",      K::splash,  R::none,        { 95, 60, 460, 381 }, 0, {}, -1, {}, -1.0, true },
    { "savePresetBrowser_",   K::presetBrowser, R::none,  { 50, 50, 550, 400 }, 0, {}, -1, {}, -1.0, true },
    { "overwritePresetComponent_", K::overwriteQuestion, R::none, { 82, 150, 486, 200 }, 0, {}, -1, {}, -1.0, true },
    { "irBrowser_",           K::irBrowser, R::none,      { 50, 50, 550, 400 }, 0, {}, -1, {}, -1.0, true },
    { "alert_",               K::alert,   R::none,        { 82, 150, 486, 200 }, 0, {}, -1, {}, -1.0, true },
} };

// Requested more than once per window (or by the A/B switch): one decoded copy.
constexpr std::array cachedImages { I::inputMeterPng, I::copyAToBPng, I::copyBToAPng, I::menuStripPng,
                                    I::micVolPanLeftPanelPng, I::micVolPanRightPanelPng, I::autoResampleButtonPng };

// Item ids are assigned as index + 1 in setStartingState. Items::none, and any value the switch
// does not list, gets the empty list.
const juce::StringArray& itemTexts (Items items)
{
    static const juce::StringArray inputs { "Input L", "Input R", "Sum L+R", "Stereo" };
    static const juce::StringArray cabinets { "Black Tolex (2 x 12)", "Red Tolex (1 x 12)", "Blonde Vintage (1 x 10)",
                                              "Iron Grill (1 x 10)", "Cloth Grill (1 x 8)" };
    static const juce::StringArray microphones { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" };
    static const juce::StringArray none;
    switch (items)
    {
        case Items::inputs:      return inputs;
        case Items::cabinets:    return cabinets;
        case Items::microphones: return microphones;
        case Items::none:        break;
    }
    return none;
}

// A pad's bounds in the editor and its knob rectangle, by type, angle and side.
struct PadGeometry
{
    // In editor coordinates, not pad-relative; angled left pads start at a negative x and extend
    // past the window's left edge.
    Editor::Bounds bounds;
    // Passed to the pad's setKnobSize once the bounds are set.
    int knobWidth, knobHeight;
};

// Indexed [micType − 1][angled][side]. Mic type 2, angled, right side gives bounds {376, 276, 274,
// 230} and a 114 × 140 knob.
constexpr PadGeometry padGeometry[4][2][2] {
    // type 1: straight (left, right), angled (left, right)
    { { { { 0, 277, 291, 223 }, 81, 140 },   { { 359, 277, 291, 223 }, 81, 140 } },
      { { { -30, 277, 303, 229 }, 93, 120 }, { { 377, 277, 273, 229 }, 93, 120 } } },
    { { { { 0, 276, 292, 224 }, 82, 150 },   { { 358, 276, 292, 224 }, 82, 150 } },
      { { { -50, 276, 326, 230 }, 116, 140 }, { { 376, 276, 274, 230 }, 114, 140 } } },
    { { { { 0, 256, 295, 244 }, 85, 150 },   { { 354, 256, 296, 244 }, 85, 150 } },
      { { { -18, 256, 295, 244 }, 85, 150 }, { { 372, 256, 296, 244 }, 85, 150 } } },
    { { { { 0, 254, 295, 246 }, 85, 150 },   { { 354, 254, 296, 246 }, 85, 150 } },
      { { { -18, 254, 295, 246 }, 85, 150 }, { { 372, 254, 296, 246 }, 85, 150 } } },
};

int menuIndexFor (float value, int itemCount)
{
    // Uses itemCount − 1 steps, the same stepping switchValue applies to stepped parameters, so a
    // menu and its switch agree on the position.
    return (int) SelectorStep::ceilOf (value, itemCount - 1);
}

// A selector's switch stands at the position the processor plays, not at the
// slider's nearest one.
float switchValue (int parameter, float value)
{
    // Rows without a parameter (−1) and other out-of-range indices pass the value through
    // unchanged.
    if (! isParameterIndex (parameter))
        return value;
    const auto& info = parameterInfos[(size_t) parameter];
    // A stepped value becomes the step number from ceilOf divided by steps, so with 2 steps the
    // result is a multiple of 0.5. Continuous values are left as they are.
    return info.kind == ParamValueKind::stepped ? SelectorStep::ceilOf (value, info.steps) / (float) info.steps : value;
}

float menuValue (const ComboBoxCustom& menu)
{
    // The inverse of menuIndexFor: with five cabinets, index 2 gives 2 / 4 = 0.5.
    return (float) menu.getSelectedItemIndex() / (float) (menu.getNumItems() - 1);
}

// The stepper buttons and the menu each one moves, with its direction.
struct Stepper
{
    // button is the row that is clicked; menu is the combo row it moves.
    R button, menu;
    // True steps to the next id, false to the previous one; stepMenu wraps at both ends.
    bool forward;
};

// buttonClicked looks up the clicked row here before falling back to toggle handling.
constexpr std::array steppers { Stepper { R::cabMenuDec1, R::cabMenu1, false }, Stepper { R::cabMenuInc1, R::cabMenu1, true },
                                Stepper { R::micMenuDec1, R::micMenu1, false }, Stepper { R::micMenuInc1, R::micMenu1, true },
                                Stepper { R::cabMenuDec2, R::cabMenu2, false }, Stepper { R::cabMenuInc2, R::cabMenu2, true },
                                Stepper { R::micMenuDec2, R::micMenu2, false }, Stepper { R::micMenuInc2, R::micMenu2, true } };

// Row values are positions in childTable, so a row indexes its entry directly.
const Editor::ChildInfo& info (R row) { return childTable[(size_t) row]; }
}

std::span<const Editor::ChildInfo> CorvantaSaffrelAudioProcessorEditor::layout() noexcept
{
    // Exposes the same table the constructor builds from, in row order.
    return childTable;
}

juce::File CorvantaSaffrelAudioProcessorEditor::userManualFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Orvane").getChildFile ("User Manuals").getChildFile ("CorvantaSaffrel Manual.pdf");
}

//==============================================================================
CorvantaSaffrelAudioProcessorEditor::CorvantaSaffrelAudioProcessorEditor (CorvantaSaffrelAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // Undone at the end of the destructor, after every child using it is gone.
    setLookAndFeel (&lookAndFeel);

    // Held while the children are made, then theirs alone.
    const auto childImages = decodeChildImages();
    // backgroundPng is always in the decoded set, because decodeChildImages seeds its id list with
    // it.
    backgroundImage = childImages[(size_t) I::backgroundPng];
    // Without a decodable background the window falls back to 650 × 500.
    setSize (backgroundImage.isValid() ? backgroundImage.getWidth() : 650,
             backgroundImage.isValid() ? backgroundImage.getHeight() : 500);

    // First pass, up to the pads. createChild dereferences the parent row's component, so the
    // table lists every parent before its children.
    for (int i = 0; i <= (int) R::micSlider2; ++i)
        createChild ((R) i, childImages);

    // The pads reach down into the footer's area and must lie under it.
    children[(size_t) R::outputContainer]->toFront (false);
    // Needs the pads and the mono/stereo panels from the first pass; it sets their visibility
    // before the first tick runs.
    updateCabComponentsFromParameters();

    // Second pass: the about button and the dialogs. They are added after the footer was raised,
    // so they lie on top of it and of the pads.
    for (int i = (int) R::aboutShowButton; i < numChildren; ++i)
        createChild ((R) i, childImages);

    // Cleared so the next irPathChanged tick does update the IR menu.
    skipIrMenuRefresh = false;
    auto& changes = processor.getChangeFlags();
    // Every flag is raised, so the first tick refreshes each control, the pad images, the mic
    // panels and the A/B button from the processor.
    for (auto* flag : { &changes.programLoaded, &changes.parameterChanged, &changes.abChannelChanged, &changes.cab1Changed,
                        &changes.cab2Changed, &changes.cabIrTypeChanged, &changes.mic1Changed, &changes.mic2Changed })
        flag->store (true);
    // Restarts the preset menu's re-sync, as a program load would.
    presetRefreshActive = true;
    presetRefreshCount = 0;
    openingNotificationDue = true;
    // May send at once, or wait for parentHierarchyChanged once the window has a peer.
    sendOpeningNotificationIfDue();
    startTimer (refreshIntervalMs);
}

CorvantaSaffrelAudioProcessorEditor::~CorvantaSaffrelAudioProcessorEditor()
{
    // Stopped first, so no tick can run against children that are being destroyed.
    stopTimer();
    // The framework would leave the file menu open, pointing at a window that
    // is gone. It closes all pop-ups at once, so only when ours is among them.
    if (fileMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    // A drag the closing window cut short ends here.
    processor.endParameterGestures();
    // Last made, first gone: the dialogs hold pointers to the menus made before them.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        it->reset();
    setLookAndFeel (nullptr);
}

juce::Component* CorvantaSaffrelAudioProcessorEditor::getChild (Row row) const noexcept
{
    // Row::none has no component and gives null; every other row is a stored child.
    return row == Row::none ? nullptr : children[(size_t) row].get();
}

CorvantaSaffrelAudioProcessorEditor::Row CorvantaSaffrelAudioProcessorEditor::rowOf (const juce::Component* component) const noexcept
{
    // A linear scan over the children. A null pointer, or a component that is not a direct row
    // (for example a dialog's inner control), gives Row::none, and the callbacks then ignore it.
    for (size_t i = 0; i < children.size(); ++i)
        if (component != nullptr && children[i].get() == component)
            return (Row) i;
    return Row::none;
}

juce::Image CorvantaSaffrelAudioProcessorEditor::imageFor (const ChildInfo& child, const ChildImages& childImages)
{
    // Rows with zero frames (menus, pads, dialogs, the about button) get no image.
    if (child.frames == 0)
        return {};
    // Cached images are decoded once and shared across windows; all others come from this window's
    // batch.
    if (std::find (cachedImages.begin(), cachedImages.end(), child.image) != cachedImages.end())
        return EditorResourceImages::get (child.image).decodeCached();
    return childImages[(size_t) child.image];
}

CorvantaSaffrelAudioProcessorEditor::ChildImages CorvantaSaffrelAudioProcessorEditor::decodeChildImages()
{
    // Some fifty milliseconds one after the other, paid by every window made,
    // the one a host makes only to ask whether there is one included: side by
    // side, a fraction of that.
    std::vector<I> ids { I::backgroundPng };
    // Each distinct non-cached image is listed once, however many rows use it; cabinet and mic
    // strip rows share ids.
    for (const auto& child : childTable)
        if (child.frames != 0 && std::find (ids.begin(), ids.end(), child.image) == ids.end()
            && std::find (cachedImages.begin(), cachedImages.end(), child.image) == cachedImages.end())
            ids.push_back (child.image);

    std::vector<EditorResourceImages::Entry> entries;
    for (const auto id : ids)
        entries.push_back (EditorResourceImages::get (id));
    // The results are read back by position, so ids and entries must keep the same order.
    const auto decoded = EditorResourceImages::decodeSideBySide (entries);
    ChildImages childImages;
    for (size_t i = 0; i < ids.size(); ++i)
        childImages[(size_t) ids[i]] = decoded[i];
    return childImages;
}

void CorvantaSaffrelAudioProcessorEditor::createChild (Row row, const ChildImages& childImages)
{
    const auto& child = info (row);
    // Built from pointer and length, so the table's names need no terminating zero.
    const juce::String name (child.name.data(), child.name.size());
    const auto image = imageFor (child, childImages);
    std::unique_ptr<juce::Component> made;

    // Interactive kinds are wrapped in OrvaneLeftClickOnly; panels, meters and the dialogs are
    // not.
    switch (child.kind)
    {
        case Kind::panel:
        {
            auto panel = std::make_unique<juce::ImageComponent> (name);
            panel->setImage (image);
            made = std::move (panel);
            break;
        }
        case Kind::combo:            made = std::make_unique<OrvaneLeftClickOnly<ComboBoxCustom>> (name); break;
        case Kind::knob:             made = std::make_unique<OrvaneLeftClickOnly<OrvaneKnob>> (name); break;
        case Kind::speedKnob:        made = std::make_unique<OrvaneLeftClickOnly<OrvaneFxSpeedKnob>> (name); break;
        case Kind::verticalSwitch:   made = std::make_unique<OrvaneLeftClickOnly<OrvaneVerticalSwitch>> (name); break;
        case Kind::horizontalSlider: made = std::make_unique<OrvaneLeftClickOnly<OrvaneHorizontalSlider>> (name); break;
        case Kind::meter:            made = std::make_unique<OrvaneImage> (name); break;
        case Kind::toggle:           made = std::make_unique<OrvaneLeftClickOnly<Orvane2StateButton>> (name); break;
        case Kind::kick:             made = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> (name); break;
        case Kind::pad:              made = std::make_unique<OrvaneLeftClickOnly<OrvaneMicSlider>> (name); break;
        case Kind::presetMenu:       made = std::make_unique<OrvaneLeftClickOnly<OrvaneSaffrelPresetMenu>> (name); break;
        case Kind::irMenu:           made = std::make_unique<OrvaneLeftClickOnly<OrvaneIrMenu>> (name); break;
        case Kind::splash:           made = std::make_unique<OrvaneSplashScreen> (name); break;
        case Kind::presetBrowser:
            // The dialogs take pointers to the preset and IR menus, which is why they are created
            // in the second pass, after those menus exist.
            made = std::make_unique<OrvaneSaffrelPresetBrowser> (name, "Save", CorvantaSaffrelAudioProcessor::getPresetFolder(), "*.csp",
                                                                 &processor, &get<OrvaneSaffrelPresetMenu> (Row::presetMenu));
            break;
        case Kind::overwriteQuestion:
            made = std::make_unique<OrvaneSaffrelOverwriteComponent> (name, &processor, &get<OrvaneSaffrelPresetMenu> (Row::presetMenu));
            break;
        case Kind::irBrowser:
            made = std::make_unique<OrvaneSaffrelIrBrowser> (name, "Load IR", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                             "*.wav", &processor, &get<OrvaneIrMenu> (Row::irMenu));
            break;
        case Kind::alert:            made = std::make_unique<OrvaneAlertComponent> (name); break;
    }

    // A row with no parent goes on the editor; any other row goes on its parent row's component,
    // created earlier in the same pass.
    auto& parent = child.parent == Row::none ? static_cast<juce::Component&> (*this) : *children[(size_t) child.parent];
    // Hidden rows (the stereo vol/pan panels and the dialogs) are added but not shown until
    // something calls setVisible or show.
    if (child.addedHidden)
        parent.addChildComponent (*made);
    else
        parent.addAndMakeVisible (*made);

    // Each widget kind takes its image in its own way; the frame count tells strip images how many
    // frames to cut.
    if (auto* knob = dynamic_cast<OrvaneKnob*> (made.get()))
        knob->setImage (image, child.frames);
    else if (auto* vertical = dynamic_cast<OrvaneVerticalSwitch*> (made.get()))
        vertical->setImage (image, child.frames);
    else if (auto* horizontal = dynamic_cast<OrvaneHorizontalSlider*> (made.get()))
        horizontal->setImage (image);
    else if (auto* meter = dynamic_cast<OrvaneImage*> (made.get()))
        meter->setImage (image, child.frames);
    else if (auto* toggle = dynamic_cast<Orvane2StateButton*> (made.get()))
        toggle->setImage (image);
    else if (auto* kick = dynamic_cast<Orvane2StateKickButton*> (made.get()); kick != nullptr && image.isValid())
        kick->setImage (image);

    // Pads have empty table bounds; updateMicImage positions them from padGeometry.
    if (child.kind != Kind::pad)
        made->setBounds (child.bounds.toRectangle());

    // Stored before setStartingState, which reads the component back through children and get.
    children[(size_t) row] = std::move (made);
    setStartingState (row);
}

void CorvantaSaffrelAudioProcessorEditor::setStartingState (Row row)
{
    const auto& child = info (row);
    auto* component = children[(size_t) row].get();
    // Rows without a parameter start from 0, which the toggle and combo branches below then
    // override or ignore.
    const auto value = child.parameter >= 0 ? processor.getParameter (child.parameter) : 0.0f;

    switch (child.kind)
    {
        case Kind::knob:
        case Kind::speedKnob:
        case Kind::verticalSwitch:
        {
            auto& slider = static_cast<juce::Slider&> (*component);
            // Set without notification, so building the window writes nothing back to the
            // processor.
            slider.setValue (switchValue (child.parameter, value), juce::dontSendNotification);
            // A negative table value means no double-click reset.
            if (child.doubleClickValue >= 0.0)
                slider.setDoubleClickReturnValue (true, child.doubleClickValue);
            // Starts on; each tick after a parameter change then ties it to the sync button.
            if (row == Row::fxSpeedKnob)
                slider.setPopupDisplayEnabled (true, false, this);
            slider.addListener (this);
            break;
        }
        case Kind::horizontalSlider:
        {
            auto& slider = static_cast<juce::Slider&> (*component);
            // The mixing slider's value goes to the host once the window is
            // built (sendOpeningNotificationIfDue); the four level and pan
            // sliders wait for the first refresh.
            if (row == Row::monoPanning)
                slider.setValue (value, juce::dontSendNotification);
            slider.addListener (this);
            break;
        }
        case Kind::toggle:
        {
            auto& button = static_cast<juce::Button&> (*component);
            bool on = value != 0.0f;
            if (row == Row::presetABButton)
                on = processor.getCurrentProgramSlot().activeChannel.load() != 0;
            else if (row == Row::cabsetButton)
                on = processor.cabSectionVisible.load();
            button.setToggleState (on, juce::dontSendNotification);
            button.addListener (this);
            break;
        }
        case Kind::kick:
            // With channel B active, the copy button shows the B-to-A image.
            if (row == Row::presetCopyButton && processor.getCurrentProgramSlot().activeChannel.load() != 0)
                get<Orvane2StateKickButton> (row).setImage (EditorResourceImages::copyBToAPng().decodeCached());
            static_cast<juce::Button&> (*component).addListener (this);
            break;
        case Kind::combo:
        {
            auto& menu = static_cast<ComboBoxCustom&> (*component);
            const auto& texts = itemTexts (child.items);
            for (int i = 0; i < texts.size(); ++i)
                menu.addItem (texts[i], i + 1);
            menu.setTextWhenNothingSelected ({});
            menu.setColour (ComboBoxCustom::textColourId, juce::Colour (0xffffffffu));
            menu.setColour (ComboBoxCustom::backgroundColourId, juce::Colour (0x00000000u));
            menu.setColour (ComboBoxCustom::outlineColourId, juce::Colour (row == Row::inChannelMenu ? 0x00000000u : 0x00ffffffu));
            menu.setJustification (juce::Justification::centred);
            if (row != Row::inChannelMenu)
                menu.setEditableText (false);
            // Selected without notification, so comboBoxChanged does not fire and send the value
            // straight back.
            menu.setSelectedItemIndex (menuIndexFor (value, texts.size()), juce::dontSendNotification);
            menu.addListener (this);
            break;
        }
        case Kind::presetMenu:
        {
            auto& menu = get<OrvaneSaffrelPresetMenu> (row);
            menu.setRootFolder (CorvantaSaffrelAudioProcessor::getPresetFolder().getFullPathName());
            menu.setWildcard ("*.csp");
            menu.setCurrentFile (processor.getPresetName());
            menu.setFont (menuFont);
            menu.addListener (this);
            // Every save of the window (the overwrite questions, the save
            // browser) goes through the menu; the message box is made last.
            menu.onSaveFailed = [this] { showMessage (presetNotSavedText); };
            break;
        }
        case Kind::irMenu:
        {
            auto& menu = get<OrvaneIrMenu> (row);
            menu.setWildcard ("*.wav");
            menu.setCurrentIrFile (processor.getIrPath());
            menu.setJustificationType (juce::Justification::centred);
            menu.setFont (menuFont);
            menu.addListener (this);
            break;
        }
        case Kind::pad:
        {
            const bool left = row == Row::micSlider1;
            auto& pad = get<OrvaneMicSlider> (row);
            // A pad drives two parameters: x at its own index and y at the next.
            pad.setXValue (value);
            pad.setYValue (processor.getParameter (child.parameter + 1));
            const auto& menu = get<ComboBoxCustom> (left ? Row::micMenu1 : Row::micMenu2);
            const auto& angle = get<juce::Button> (left ? Row::micAngleButton1 : Row::micAngleButton2);
            // Reads the mic menu and angle button, which the table creates before the pads.
            updateMicImage (menu.getSelectedId(), angle.getToggleState(), left);
            pad.addListener (this);
            break;
        }
        case Kind::presetBrowser:
        case Kind::irBrowser:
            // Both file browsers and both alert-style dialogs get the same setting.
            static_cast<OrvaneFileBrowser&> (*component).setParentModalHandover (false);
            break;
        case Kind::overwriteQuestion:
        case Kind::alert:
            static_cast<OrvaneAlertComponent&> (*component).setParentModalHandover (false);
            break;
        case Kind::panel:
        case Kind::meter:
        case Kind::splash:
            break;
    }

    if (row == Row::autoResamplerButton)
        get<juce::Button> (row).setTooltip ("IR Auto Resample");
}

//==============================================================================
void CorvantaSaffrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(), 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
}

void CorvantaSaffrelAudioProcessorEditor::parentHierarchyChanged()
{
    // Gives a notification that was held back for want of a peer a second chance once the window
    // is placed in the host.
    sendOpeningNotificationIfDue();
}

void CorvantaSaffrelAudioProcessorEditor::sendOpeningNotificationIfDue()
{
    // Sent at once, on the thread that builds the window, except on a thread
    // the framework does not take for its message thread: its VST3 wrapper on
    // Linux passes no notification from there to the host, and takes the host's
    // thread for its message thread only when it puts the view into the host's
    // window. There it waits until the window has a peer.
    if (! openingNotificationDue
        || (! juce::MessageManager::getInstance()->isThisTheMessageThread() && getPeer() == nullptr))
        return;

    // Cleared before sending, so the notification goes out once per window.
    openingNotificationDue = false;
    // Sends the mixing slider's value, set from micRatio at creation, to the host.
    processor.setParameterNotifyingHost (P::micRatio, (float) get<juce::Slider> (Row::monoPanning).getValue());
}

void CorvantaSaffrelAudioProcessorEditor::updateMicImage (int micType, bool angled, bool left)
{
    // Only mic types 1 to 4 have geometry; id 0 (nothing selected) leaves the pad as it was.
    if (micType < 1 || micType > 4)
        return;

    const int side = left ? 0 : 1;
    auto& pad = get<OrvaneMicSlider> (left ? Row::micSlider1 : Row::micSlider2);
    // Straight mics use the first angle row, angled ones the second.
    const auto& geometry = padGeometry[micType - 1][angled ? 1 : 0][side];
    // Decoded when the pad is first painted with it: a window the host builds
    // and drops unseen, or a pad of a cabinet that is off, decodes nothing.
    pad.setKnobImageSource ([&set = micImages.get(), index = EditorResourceImages::micImageIndex (micType, side, angled)] (int frame)
                            {
                                auto strip = set.get (index, frame);
                                return OrvaneMicSlider::KnobStrip { std::move (strip.image), strip.frames };
                            },
                            left);
    pad.setBounds (geometry.bounds.toRectangle());
    pad.setKnobSize (geometry.knobWidth, geometry.knobHeight);
    // Called after the new bounds and knob size, which the pad's area depends on.
    pad.setDefaultPadArea();
}

void CorvantaSaffrelAudioProcessorEditor::updateMicPanelLayout (float cabIrTypeValue)
{
    // Above 0 is stereo: the two vol/pan panels show and the single mixing slider hides.
    const bool stereo = cabIrTypeValue > 0.0f;
    children[(size_t) Row::cabMicMonoSliderBG]->setVisible (! stereo);
    children[(size_t) Row::micVolPanLeftBG]->setVisible (stereo);
    children[(size_t) Row::micVolPanRightBG]->setVisible (stereo);
}

void CorvantaSaffrelAudioProcessorEditor::showMicSlider1 (float cabOnValue)
{
    // A pad is shown only while its cabinet is on.
    children[(size_t) Row::micSlider1]->setVisible (cabOnValue > 0.0f);
}

void CorvantaSaffrelAudioProcessorEditor::showMicSlider2 (float cabOnValue)
{
    children[(size_t) Row::micSlider2]->setVisible (cabOnValue > 0.0f);
}

void CorvantaSaffrelAudioProcessorEditor::updateCabComponentsFromParameters()
{
    // Used at construction; later changes reach these through the cab and IR type flags in
    // timerCallback.
    showMicSlider1 (processor.getParameter (P::cabOn1));
    showMicSlider2 (processor.getParameter (P::cabOn2));
    updateMicPanelLayout (processor.getParameter (P::cabIrType));
}

//==============================================================================
void CorvantaSaffrelAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Only sliders that are direct rows are handled; any other slider is ignored.
    const auto row = rowOf (slider);
    if (row == Row::none)
        return;

    const auto& child = info (row);
    if (child.kind == Kind::pad)
    {
        // The pad signals with a value of its own; its stored x and y are sent.
        const auto& pad = get<OrvaneMicSlider> (row);
        processor.setParameterAsGesture (child.parameter, pad.getXValue());
        processor.setParameterAsGesture (child.parameter + 1, pad.getYValue());
    }
    else if (child.parameter >= 0)
    {
        // Rows without a parameter (−1) write nothing.
        processor.setParameterAsGesture (child.parameter, (float) slider->getValue());
    }
}

std::array<int, 2> CorvantaSaffrelAudioProcessorEditor::parametersOf (Row row) const noexcept
{
    // A pad gives both of its parameters; every other row gives its own and −1. Each entry goes to
    // the processor as it is.
    if (row == Row::none)
        return { -1, -1 };
    const auto& child = info (row);
    if (child.kind == Kind::pad)
        return { child.parameter, child.parameter + 1 };
    return { child.parameter, -1 };
}

void CorvantaSaffrelAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // Opens a gesture for each parameter the slider drives, so a pad drag brackets both x and y.
    for (const int index : parametersOf (rowOf (slider)))
        processor.beginParameterGesture (index);
}

void CorvantaSaffrelAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    for (const int index : parametersOf (rowOf (slider)))
        processor.endParameterGesture (index);
}

void CorvantaSaffrelAudioProcessorEditor::comboBoxChanged (ComboBoxCustom* box)
{
    const auto row = rowOf (box);
    if (row == Row::none)
        return;

    // Taken before any other work; mic menus then update the pad image before the parameter is
    // written.
    const auto value = menuValue (*box);
    if (row == Row::micMenu1 || row == Row::micMenu2)
    {
        const bool left = row == Row::micMenu1;
        updateMicImage (box->getSelectedId(), get<juce::Button> (left ? Row::micAngleButton1 : Row::micAngleButton2).getToggleState(), left);
    }
    processor.setParameterAsGesture (info (row).parameter, value);
}

void CorvantaSaffrelAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    const auto row = rowOf (button);
    auto& changes = processor.getChangeFlags();

    // Rows with their own actions are handled first; the steppers come next, and only then the
    // general toggle-to-parameter path.
    if (row == Row::none)
        return;
    if (row == Row::fileButton)
        return showFileMenu();
    if (row == Row::presetDecButton || row == Row::presetIncButton)
        return stepPreset (row == Row::presetIncButton);
    if (row == Row::presetABButton)
        return switchChannel();
    if (row == Row::presetCopyButton)
    {
        // From the active channel onto the other; the screen follows on a later refresh.
        const bool bActive = get<juce::Button> (Row::presetABButton).getToggleState();
        // Channel B active copies 1 onto 0; channel A copies 0 onto 1.
        return processor.copyChannel (bActive ? 1 : 0, bActive ? 0 : 1);
    }
    if (row == Row::cabsetButton)
    {
        // Stored in the processor, so each tick after a parameter change puts the cab container
        // back to this state.
        processor.cabSectionVisible.store (button->getToggleState());
        children[(size_t) Row::cabContainer]->setVisible (button->getToggleState());
        return;
    }
    if (row == Row::irLoadButton)
        return showIrBrowser();
    if (row == Row::irUnloadButton)
    {
        // With no IR loaded, unloading does nothing and raises no flags.
        if (processor.getIrPath().isEmpty())
            return;
        processor.setIrPath ({});
        get<OrvaneIrMenu> (Row::irMenu).setCurrentIrFile ({});
        // The menu is already set here, so the IR refresh on the coming tick skips it, then clears
        // the flag.
        skipIrMenuRefresh = true;
        changes.parameterChanged.store (true);
        changes.irPathChanged.store (true);
        return;
    }
    if (row == Row::irDecButton || row == Row::irIncButton)
    {
        auto& menu = get<OrvaneIrMenu> (Row::irMenu);
        // Stepping needs a current IR in the menu to move from.
        if (menu.getSelectedPath().isEmpty())
            return;
        if (row == Row::irIncButton)
            menu.selectNextItem();
        else
            menu.selectPreviousItem();
        // The stepped path is validated like any other pick; a refused file leaves the processor's
        // IR in place.
        return tryIrPath (menu.getSelectedPath());
    }
    if (row == Row::aboutShowButton)
    {
        auto& about = get<OrvaneSplashScreen> (Row::aboutContainer);
        about.setVersionText (versionText);
        return about.show();
    }

    for (const auto& stepper : steppers)
        if (stepper.button == row)
            return stepMenu (stepper.menu, stepper.forward);

    const auto& child = info (row);
    // Kick buttons and toggles without a parameter end here with nothing to do.
    if (child.kind != Kind::toggle || child.parameter < 0)
        return;

    const bool on = button->getToggleState();
    // Toggles write 1 for on and 0 for off.
    processor.setParameterAsGesture (child.parameter, on ? 1.0f : 0.0f);
    if (row == Row::monoStereoButton)
        changes.cabIrTypeChanged.store (true);
    else if (row == Row::micAngleButton1)
        updateMicImage (get<ComboBoxCustom> (Row::micMenu1).getSelectedId(), on, true);
    else if (row == Row::micAngleButton2)
        updateMicImage (get<ComboBoxCustom> (Row::micMenu2).getSelectedId(), on, false);
}

void CorvantaSaffrelAudioProcessorEditor::stepMenu (Row row, bool forward)
{
    auto& menu = get<ComboBoxCustom> (row);
    const int count = menu.getNumItems();
    const int id = menu.getSelectedId();
    // Wraps at both ends: with five items, id 5 forward gives 1 and id 1 back gives 5. With
    // nothing selected (id 0), forward gives 1.
    const int next = forward ? (id == count ? 1 : id + 1) : (id == 1 ? count : id - 1);
    // Set silently and written to the processor on the next line, so comboBoxChanged does not run
    // for a stepper click.
    menu.setSelectedId (next, juce::dontSendNotification);
    processor.setParameterAsGesture (info (row).parameter, menuValue (menu));
}

void CorvantaSaffrelAudioProcessorEditor::stepPreset (bool forward)
{
    auto& menu = get<OrvaneSaffrelPresetMenu> (Row::presetMenu);
    if (forward)
        menu.selectNextItem();
    else
        menu.selectPreviousItem();
    // The stored name follows the menu before the file is loaded under that name.
    processor.setPresetName (menu.getCurrentItem());
    if (menu.loadFile (&processor, processor.getPresetName()) == PresetLoadResult::newerPresetVersion)
        reportNewerPreset();

    auto& changes = processor.getChangeFlags();
    // programLoaded restarts the preset menu's re-sync; parameterChanged refreshes every control
    // on the next tick.
    changes.programLoaded.store (true);
    changes.parameterChanged.store (true);
    processor.updateHostDisplay();
}

void CorvantaSaffrelAudioProcessorEditor::switchChannel()
{
    // The button's toggle has already flipped when the click arrives, so its state is the channel
    // to switch to: on is B (1).
    const int channel = get<juce::Button> (Row::presetABButton).getToggleState() ? 1 : 0;
    const auto copyImage = (channel == 1 ? EditorResourceImages::copyBToAPng() : EditorResourceImages::copyAToBPng()).decodeCached();

    // Stored before the loop below, because getParameter reads from the active channel.
    processor.getCurrentProgramSlot().activeChannel.store (channel);
    get<OrvaneSaffrelPresetMenu> (Row::presetMenu).setCurrentFile (processor.getChannelPresetName (channel));
    get<Orvane2StateKickButton> (Row::presetCopyButton).setImage (copyImage);

    // getParameter now reads the newly active channel: live values and host follow it.
    for (int i = 0; i < numParameters; ++i)
        processor.setParameterAsGesture (i, processor.getParameter (i));

    // Each channel keeps its own IR path; the menu shows the one for the new channel.
    get<OrvaneIrMenu> (Row::irMenu).setCurrentIrFile (processor.getChannelIrPath (channel));

    auto& changes = processor.getChangeFlags();
    changes.programLoaded.store (true);
    changes.parameterChanged.store (true);
    processor.updateHostDisplay();
}

void CorvantaSaffrelAudioProcessorEditor::labelTextChanged (juce::Label* label)
{
    // Text changes from the preset and IR menus arrive here; each is a pick to load.
    const auto row = rowOf (label);
    if (row == Row::presetMenu)
        loadPickedPreset();
    else if (row == Row::irMenu)
        tryIrPath (get<OrvaneIrMenu> (Row::irMenu).getSelectedPath());
}

void CorvantaSaffrelAudioProcessorEditor::loadPickedPreset()
{
    auto& menu = get<OrvaneSaffrelPresetMenu> (Row::presetMenu);
    processor.setPresetName (menu.getCurrentItem());
    if (menu.loadFile (&processor, processor.getPresetName()) == PresetLoadResult::newerPresetVersion)
        reportNewerPreset();

    auto& changes = processor.getChangeFlags();
    // The cab, mic and IR-type flags are raised too, so the next tick redoes the panel layout, the
    // pad visibility and the pad images for the loaded preset.
    for (auto* flag : { &changes.programLoaded, &changes.parameterChanged, &changes.cab1Changed, &changes.cab2Changed,
                        &changes.cabIrTypeChanged, &changes.mic1Changed, &changes.mic2Changed })
        flag->store (true);
    processor.updateHostDisplay();
}

void CorvantaSaffrelAudioProcessorEditor::tryIrPath (const juce::String& path)
{
    // Characters, not bytes.
    const auto tooLong = path.length() > maxIrPathLength;
    // Either refusal ends with a message, and the processor's IR path is left as it was.
    if (tooLong || ! get<OrvaneSaffrelIrBrowser> (Row::irBrowser).isValidWavFile (path))
    {
        // The previous response goes on playing: the footer names it, not the refused file.
        get<OrvaneIrMenu> (Row::irMenu).nameResponse (processor.getIrPath());
        return showMessage (tooLong ? irPathTooLongText : irUnrecognisedText);
    }

    processor.setIrPath (path);
    // The menu already names the new file, so the IR refresh on the coming tick leaves it alone.
    skipIrMenuRefresh = true;
    auto& changes = processor.getChangeFlags();
    changes.parameterChanged.store (true);
    changes.irPathChanged.store (true);
}

void CorvantaSaffrelAudioProcessorEditor::reportNewerPreset()
{
    // Names the stored preset and points to downloadUrl.
    showMessage ("\"" + processor.getPresetName() + "\"\n"
                 + "was made using a newer version of " + "Corvanta Saffrel" + ".\n"
                 + "To use this preset correctly, please install the newest version from: " + downloadUrl);
}

void CorvantaSaffrelAudioProcessorEditor::showMessage (const juce::String& text, int icon)
{
    // Every message from this window goes through the one alert row, with only an OK button.
    get<OrvaneAlertComponent> (Row::alert).showMessage (text, OrvaneAlertComponent::okOnly, icon);
}

void CorvantaSaffrelAudioProcessorEditor::showIrBrowser()
{
    auto& browser = get<OrvaneSaffrelIrBrowser> (Row::irBrowser);
    // Passed by address, so a load made from the browser can mark the coming IR refresh as one to
    // skip.
    browser.setSkipFlag (&skipIrMenuRefresh);
    browser.show();
}

void CorvantaSaffrelAudioProcessorEditor::showFileMenu()
{
    // The item ids 1 to 4 are the cases in handleFileMenuResult; 0 (dismissed) falls to its
    // default.
    juce::PopupMenu menu;
    menu.addItem (1, "Save Preset");
    menu.addItem (2, "Save Preset As...");
    menu.addSeparator();
    menu.addItem (3, "User Manual");
    menu.addSeparator();
    menu.addItem (4, "Orvane Website");
    menu.setLookAndFeel (&menuLookAndFeel.get());

    // Asynchronous: a nested message loop inside a host's callback is not safe
    // (the host may close the window while it runs).
    const juce::Component::SafePointer<CorvantaSaffrelAudioProcessorEditor> editor (this);
    // Read by the destructor, which closes the menu only while this flag is set.
    fileMenuOpen = true;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (children[(size_t) Row::fileButton].get()),
                        [editor] (int id)
                        {
                            // Null when the window was closed while the menu was open; the result
                            // is then dropped.
                            if (editor == nullptr)
                                return;
                            editor->fileMenuOpen = false;
                            editor->handleFileMenuResult (id);
                        });
}

void CorvantaSaffrelAudioProcessorEditor::handleFileMenuResult (int id)
{
    switch (id)
    {
        case 1:
        {
            // A stored name that leads out of the preset folder names no preset
            // to overwrite: the save browser asks for a name instead.
            const auto name = processor.getPresetName();
            const auto target = CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile (name);
            // Only a non-empty name that resolves to a preset file in the folder offers to
            // overwrite; everything else falls through to Save As.
            if (name.isNotEmpty() && get<OrvaneSaffrelPresetMenu> (Row::presetMenu).isPresetFile (target))
            {
                get<OrvaneSaffrelOverwriteComponent> (Row::overwritePresetComponent).ask (target.getFullPathName(), name);
                return;
            }
            [[fallthrough]];
        }
        case 2:
            // The folder is created before the save browser lists it.
            processor.ensurePresetFolder();
            get<OrvaneSaffrelPresetBrowser> (Row::savePresetBrowser).show();
            return;
        case 3:
        {
            const auto manual = userManualFile();
            // Opened with the system's default handler; a missing file shows its expected path
            // instead.
            if (manual.existsAsFile())
                manual.startAsProcess();
            else
                showMessage ("User manual on: \"" + manual.getFullPathName() + "\" not available.", DialogImageIndex::sadHeader);
            return;
        }
        case 4:
            juce::URL (websiteUrl).launchInDefaultBrowser();
            return;
        default:
            return;
    }
}

//==============================================================================
void CorvantaSaffrelAudioProcessorEditor::refresh (Row row)
{
    // Only for rows with a parameter; every row the timer passes has one.
    const auto& child = info (row);
    const auto value = processor.getParameter (child.parameter);
    auto* component = children[(size_t) row].get();

    if (child.kind == Kind::toggle)
    {
        // Every refresh sets its value without notification, so showing the processor's value
        // never writes it back.
        static_cast<juce::Button&> (*component).setToggleState (value != 0.0f, juce::dontSendNotification);
    }
    else if (child.kind == Kind::combo)
    {
        auto& menu = static_cast<ComboBoxCustom&> (*component);
        // Uses the same index rounding as at creation, so the menu lands on the item the processor
        // plays.
        menu.setSelectedItemIndex (menuIndexFor (value, menu.getNumItems()), juce::dontSendNotification);
    }
    else if (child.kind == Kind::pad)
    {
        auto& pad = static_cast<OrvaneMicSlider&> (*component);
        pad.setXValue (value);
        // The pad's y comes from the parameter after its own.
        pad.setYValue (processor.getParameter (child.parameter + 1));
    }
    else
    {
        // The remaining kinds are all sliders; stepped ones are snapped to the position that
        // plays.
        static_cast<juce::Slider&> (*component).setValue (switchValue (child.parameter, value), juce::dontSendNotification);
    }
}

void CorvantaSaffrelAudioProcessorEditor::refreshABButton()
{
    auto& ab = get<juce::Button> (Row::presetABButton);
    // Shows the processor's active channel, whichever way it was set.
    ab.setToggleState (processor.getCurrentProgramSlot().activeChannel.load() != 0, juce::dontSendNotification);
    get<Orvane2StateKickButton> (Row::presetCopyButton)
        .setImage ((ab.getToggleState() ? EditorResourceImages::copyBToAPng() : EditorResourceImages::copyAToBPng()).decodeCached());
}

void CorvantaSaffrelAudioProcessorEditor::timerCallback()
{
    // The meters update on every tick, whether or not any flag is raised.
    get<OrvaneImage> (Row::inputMeter).setFrameFromValue (processor.getInputMeterLevel());
    get<OrvaneImage> (Row::outputClipLed).setFrameFromValue (processor.getClipLedLevel());

    auto& changes = processor.getChangeFlags();
    // Clears a flag that was raised; a flag raised after the exchange waits for the next tick.
    const auto take = [] (std::atomic<bool>& flag) { return flag.exchange (false); };

    // Taken before the refresh: a change landing while it runs raises the flag
    // again and is shown by the next tick.
    if (take (changes.parameterChanged))
    {
        // When parameterChanged is not raised, none of the flags taken inside this block are
        // taken; they stay raised until a tick where it is.
        for (auto row : { Row::inChannelMenu, Row::inputKnob, Row::gateOnSwitch, Row::gateThrKnob, Row::gateAttKnob, Row::gateDecKnob })
            refresh (row);
        get<juce::Button> (Row::cabsetButton).setToggleState (processor.cabSectionVisible.load(), juce::dontSendNotification);
        for (auto row : { Row::hiqButton, Row::bypassButton, Row::ampOnSwitch, Row::ampTypeSwitch, Row::ampChannelSwitch,
                          Row::ampGainKnob, Row::ampLowKnob, Row::ampMidKnob, Row::ampHighKnob, Row::ampPresKnob,
                          Row::ampMasterKnob, Row::fxOnSwitch, Row::fxSyncButton })
            refresh (row);

        // The speed knob's pop-up shows a note value: only in tempo-synchronised mode.
        get<juce::Slider> (Row::fxSpeedKnob).setPopupDisplayEnabled (get<juce::Button> (Row::fxSyncButton).getToggleState(), false, this);

        for (auto row : { Row::fxSpeedKnob, Row::fxDepthKnob, Row::fxReverbKnob, Row::monoStereoButton })
            refresh (row);
        if (take (changes.cabIrTypeChanged))
            updateMicPanelLayout (processor.getParameter (P::cabIrType));

        refresh (Row::cabOnButton1);
        refresh (Row::cabMenu1);
        if (take (changes.cab1Changed))
            showMicSlider1 (processor.getParameter (P::cabOn1));
        refresh (Row::cabOnButton2);
        refresh (Row::cabMenu2);
        if (take (changes.cab2Changed))
            showMicSlider2 (processor.getParameter (P::cabOn2));

        refresh (Row::micMenu1);
        refresh (Row::micAngleButton1);
        // The menu and angle button are refreshed first, so the pad image is chosen from their new
        // state.
        if (take (changes.mic1Changed))
            updateMicImage (get<ComboBoxCustom> (Row::micMenu1).getSelectedId(), get<juce::Button> (Row::micAngleButton1).getToggleState(), true);
        refresh (Row::micMenu2);
        refresh (Row::micAngleButton2);
        if (take (changes.mic2Changed))
            updateMicImage (get<ComboBoxCustom> (Row::micMenu2).getSelectedId(), get<juce::Button> (Row::micAngleButton2).getToggleState(), false);

        for (auto row : { Row::micPhaseButton1, Row::micPhaseButton2, Row::monoPanning, Row::micVol1, Row::micPan1,
                          Row::micVol2, Row::micPan2, Row::micSlider1, Row::micSlider2, Row::limiterButton, Row::outputKnob })
            refresh (row);

        if (take (changes.abChannelChanged))
            refreshABButton();

        refresh (Row::autoResamplerButton);

        if (take (changes.irPathChanged))
        {
            // A path set from this window is already in the menu; the skip flag is reset either
            // way, so it covers one refresh.
            if (! skipIrMenuRefresh)
                get<OrvaneIrMenu> (Row::irMenu).setCurrentIrFile (processor.getIrPath());
            skipIrMenuRefresh = false;
        }

        if (take (changes.programLoaded))
        {
            // A program load restarts the preset menu's re-sync.
            presetRefreshActive = true;
            presetRefreshCount = 0;
        }
        else
        {
            // Any other parameter change marks the preset as edited.
            get<OrvaneSaffrelPresetMenu> (Row::presetMenu).markModified();
        }

        // Keeps the cab container in step with the processor's flag, which another window may have
        // changed.
        children[(size_t) Row::cabContainer]->setVisible (processor.cabSectionVisible.load());
    }

    if (presetRefreshActive)
    {
        // After presetRefreshTicks ticks the re-sync stops until the next program load.
        if (presetRefreshCount >= presetRefreshTicks)
        {
            presetRefreshActive = false;
        }
        else
        {
            auto& menu = get<OrvaneSaffrelPresetMenu> (Row::presetMenu);
            // Re-reads the name and the modified state each tick while the re-sync runs.
            menu.setCurrentFile (processor.getPresetName());
            menu.checkModified (&processor);
            ++presetRefreshCount;
        }
    }
}
