#pragma once

#include "editor/ComboBoxCustom.h"
#include "editor/OrvaneMenuLookAndFeel.h"
#include "resources/EditorImageCatalogue.h"
#include "resources/MicImageSet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>

class CorvantaSaffrelAudioProcessor;
class OrvaneMicSlider;

// The plug-in's fixed 650 x 500 window. Every child is built from one layout
// table; the window never listens to the processor but polls it every 50 ms,
// so whatever changed the processor (host, editor, program load) shows up on
// the next tick. Message thread only; it reaches the audio thread only
// through the processor's atomic values and change flags.
class CorvantaSaffrelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                            public juce::Button::Listener,
                                            public juce::Slider::Listener,
                                            public juce::Label::Listener,
                                            public ComboBoxCustom::Listener,
                                            public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 50;
    static constexpr int presetRefreshTicks = 3;
    static constexpr int maxIrPathLength = 259;
    static constexpr const char* versionText = "1.1.3 (64bit)";
    static constexpr const char* websiteUrl = "https://orvane.invalid/";
    static constexpr const char* downloadUrl = "https://orvane.invalid/downloads";
    static constexpr const char* irPathTooLongText = "The Impulse Response file path is too long, it cannot be loaded.";
    static constexpr const char* irUnrecognisedText = "Unrecognised *.wav format. Please use another file.";
    // Two lines: as one, the message box squeezes it to its edges.
    static constexpr const char* presetNotSavedText = "Couldn't save the preset!\nThe disk may be full or the file write-protected.";

    // The children, in creation order.
    enum class Row : int
    {
        inContainer, inChannelMenu, inputKnob, inputMeter, fileButton, presetMenu, presetDecButton,
        presetIncButton, presetABButton, presetCopyButton, gateOnSwitch, gateThrKnob, gateAttKnob, gateDecKnob,
        cabsetButton, hiqButton, bypassButton, ampOnSwitch, ampGainKnob, ampLowKnob, ampMidKnob, ampHighKnob,
        ampPresKnob, ampMasterKnob, ampTypeSwitch, ampChannelSwitch, fxOnSwitch, fxSyncButton, fxSpeedKnob,
        fxDepthKnob, fxReverbKnob, cabContainer, monoStereoButton, cabOnButton1, cabTypeLeftBG, cabMenu1,
        cabMenuDec1, cabMenuInc1, cabOnButton2, cabTypeRightBG, cabMenu2, cabMenuDec2, cabMenuInc2,
        micPhaseButton1, micTypeLeftBG, micMenu1, micMenuDec1, micMenuInc1, micPhaseButton2, micTypeRightBG,
        micMenu2, micMenuDec2, micMenuInc2, micAngleButton1, micAngleButton2, cabMicMonoSliderBG, monoPanning,
        micVolPanLeftBG, micVol1, micPan1, micVolPanRightBG, micVol2, micPan2, cabMicImage, outputContainer,
        autoResamplerButton, irMenu, irLoadButton, irUnloadButton, irDecButton, irIncButton, limiterButton,
        outputClipLed, outputKnob, micSlider1, micSlider2, aboutShowButton, aboutContainer, savePresetBrowser,
        overwritePresetComponent, irBrowser, alert,
        none
    };
    static constexpr int numChildren = (int) Row::none;

    enum class Kind
    {
        panel, combo, knob, speedKnob, meter, kick, toggle, verticalSwitch, horizontalSlider, pad,
        presetMenu, irMenu, splash, presetBrowser, overwriteQuestion, irBrowser, alert
    };

    enum class Items { none, inputs, cabinets, microphones };

    struct Bounds
    {
        int x = 0, y = 0, width = 0, height = 0;
        juce::Rectangle<int> toRectangle() const noexcept { return { x, y, width, height }; }
    };

    struct ChildInfo
    {
        std::string_view name;
        Kind kind;
        Row parent;                     // Row::none: the editor itself
        Bounds bounds;                  // in the parent; the pads take theirs from updateMicImage
        int frames = 0;                 // 0: no image
        EditorImageId image = EditorImageId::backgroundPng;
        int parameter = -1;
        Items items = Items::none;
        double doubleClickValue = -1.0; // negative: no double-click value
        bool addedHidden = false;
    };

    static std::span<const ChildInfo> layout() noexcept;

    explicit CorvantaSaffrelAudioProcessorEditor (CorvantaSaffrelAudioProcessor& processor);
    ~CorvantaSaffrelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // A drag, from press to release, is one gesture per parameter the control writes.
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void labelTextChanged (juce::Label* label) override;
    void comboBoxChanged (ComboBoxCustom* box) override;
    void timerCallback() override;

    // The file menu's items: 1 Save Preset, 2 Save Preset As..., 3 User Manual, 4 the web site.
    void handleFileMenuResult (int id);
    void showIrBrowser();

    // Picture, bounds, knob size and pad area of a microphone pad; types outside 1..4 change nothing.
    void updateMicImage (int micType, bool angled, bool left);
    void updateMicPanelLayout (float cabIrTypeValue);
    void showMicSlider1 (float cabOnValue);
    void showMicSlider2 (float cabOnValue);
    void updateCabComponentsFromParameters();

    juce::Component* getChild (Row row) const noexcept;
    bool isSkippingIrMenuRefresh() const noexcept { return skipIrMenuRefresh; }
    bool isPresetRefreshActive() const noexcept { return presetRefreshActive; }

    // Where the user manual is looked for.
    static juce::File userManualFile();

private:
    template <typename T>
    T& get (Row row) const noexcept { return static_cast<T&> (*children[(size_t) row]); }

    Row rowOf (const juce::Component* component) const noexcept;
    // The window's own artwork by image, null for the images not decoded with it.
    using ChildImages = std::array<juce::Image, (size_t) numEditorImages>;

    void createChild (Row row, const ChildImages& childImages);
    void setStartingState (Row row);
    static juce::Image imageFor (const ChildInfo& info, const ChildImages& childImages);
    // The window's own artwork, decoded side by side before the children are made.
    static ChildImages decodeChildImages();

    // Brings one control in line with its parameter, without notification.
    void refresh (Row row);
    void refreshABButton();
    void stepMenu (Row menu, bool forward);
    void stepPreset (bool forward);
    void switchChannel();
    void loadPickedPreset();
    void tryIrPath (const juce::String& path);
    void reportNewerPreset();
    void showMessage (const juce::String& text, int icon = 1);
    void showFileMenu();
    // The one notification of an opening window: the mixing slider's value.
    void sendOpeningNotificationIfDue();
    // The parameters a slider or pad writes: -1 where it writes none.
    std::array<int, 2> parametersOf (Row row) const noexcept;

    CorvantaSaffrelAudioProcessor& processor;

    juce::LookAndFeel_V3 lookAndFeel;
    juce::SharedResourcePointer<OrvaneMenuLookAndFeel> menuLookAndFeel;
    // Held by the open windows only: the strips go when the last one closes.
    juce::SharedResourcePointer<MicImageSet> micImages;
    juce::Image backgroundImage;
    std::array<std::unique_ptr<juce::Component>, (size_t) numChildren> children;
    juce::TooltipWindow tooltipWindow { nullptr };
    bool skipIrMenuRefresh = false;
    bool presetRefreshActive = true;
    int presetRefreshCount = 0;
    bool openingNotificationDue = false;
    bool fileMenuOpen = false;
    juce::Font menuFont { 13.0f, juce::Font::plain };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvantaSaffrelAudioProcessorEditor)
};
