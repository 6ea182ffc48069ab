#include "standalone/SaffrelStandaloneApp.h"

#include "processor/LegacyStateChunk.h"
#include "processor/PatchXmlFormat.h"
#include "processor/PatchXmlParser.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
// The names under which the framework's plug-in holder keeps its part.
constexpr const char* pluginStateKey = "filterState";
constexpr const char* deviceSetupKey = "audioSetup";
constexpr const char* deviceSetupTag = "DEVICESETUP";

void sayOnErrorOutput (const juce::String& message)
{
    std::cerr << JucePlugin_Name ": " << message << std::endl;
}

// What the plug-in's setStateInformation applies: an older binary state, or a
// document of its own. Anything else it ignores, keeping its defaults, which
// the next save would then write over the user's programs.
bool pluginTakes (const juce::MemoryBlock& state)
{
    const auto size = (int) state.getSize();
    if (LegacyStateChunk::accepts (state.getData(), size))
        return true;
    const auto document = PatchXmlParser::unpackChunk (state.getData(), size);
    return document != nullptr && document->getTagName().equalsIgnoreCase (PatchXmlFormat::rootTag);
}
} // namespace

SaffrelStandaloneApp::SaffrelStandaloneApp() = default;
SaffrelStandaloneApp::~SaffrelStandaloneApp() = default;

const juce::String SaffrelStandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String SaffrelStandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void SaffrelStandaloneApp::initialise (const juce::String&)
{
    // Before anything is read, so that a signal during the start is not lost.
    quitSignals = std::make_unique<QuitSignals> (JucePlugin_Name, [this] (int) { systemRequestedQuit(); });

    settings = std::make_unique<StandaloneSettings> (StandaloneSettings::defaultFile (getApplicationName()), sayOnErrorOutput);
    settings->load();
    setAsideWhatCannotBeTaken();

   #ifdef JucePlugin_PreferredChannelConfigurations
    juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
    const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfigurations (channels, juce::numElementsInArray (channels));
   #else
    const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfigurations;
   #endif

    window = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.get(), false, juce::String(), nullptr, channelConfigurations);
    window->setVisible (true);
    sayWhenNoDevicePlays();

    recordState();
    seenChanges = settings->changeCount();
    firstUnsavedMs = lastChangeMs = juce::Time::getMillisecondCounter();
    waitingToSave = settings->hasUnsavedChanges();
    startTimer (pollIntervalMs);
}

void SaffrelStandaloneApp::setAsideWhatCannotBeTaken()
{
    // An empty value is what the holder writes for no setup or state: it
    // stands for none.
    const auto holds = [this] (const char* key) { return settings->getValue (key).trim().isNotEmpty(); };

    // The holder parses the device setup with the framework's unguarded
    // parser: it gets one that the guarded reader has read as one, or none.
    if (holds (deviceSetupKey))
    {
        const auto setup = PatchXmlParser::parseText (settings->getValue (deviceSetupKey));
        if (setup == nullptr || ! setup->hasTagName (deviceSetupTag))
            settings->setAside (deviceSetupKey, "a device setup that cannot be read", "the default devices");
    }

    // The holder decodes the state trusting its length prefix, and hands the
    // plug-in whatever comes out.
    if (holds (pluginStateKey))
    {
        juce::MemoryBlock state;
        const auto problem = StandaloneSettings::decodeBinary (settings->getValue (pluginStateKey), state);
        if (problem.isNotEmpty())
            settings->setAside (pluginStateKey, "a plug-in state that cannot be decoded (" + problem + ")", "the default programs");
        else if (! state.isEmpty() && ! pluginTakes (state))
            settings->setAside (pluginStateKey, "a plug-in state that the plug-in does not take", "the default programs");
    }
}

void SaffrelStandaloneApp::sayWhenNoDevicePlays()
{
    auto& devices = window->pluginHolder->deviceManager;
    if (devices.getCurrentAudioDevice() != nullptr)
        return;

    // A device that failed leaves no name in the setup: it was the type's default.
    auto tried = devices.getAudioDeviceSetup().outputDeviceName;
    auto* triedType = devices.getCurrentDeviceTypeObject();
    if (tried.isEmpty() && triedType != nullptr)
        tried = triedType->getDeviceNames()[triedType->getDefaultDeviceIndex (false)];

    juce::StringArray others;
    for (auto* type : devices.getAvailableDeviceTypes())
        for (const auto& name : type->getDeviceNames())
            if (type != triedType || name != tried)
                others.add (type->getTypeName() + " \"" + name + "\"");

    sayOnErrorOutput ("the sound device \"" + tried + "\" (" + devices.getCurrentAudioDeviceType()
                      + ") does not play: it could not be opened or did not answer. Options > Audio/MIDI Settings... offers "
                      + (others.isEmpty() ? juce::String ("no other") : "the others: " + others.joinIntoString (", ")));
}

void SaffrelStandaloneApp::recordState()
{
    if (window == nullptr)
        return;

    auto& holder = *window->pluginHolder;
    holder.savePluginState();
    holder.saveAudioDeviceState();
    settings->setValue ("windowX", window->getX());
    settings->setValue ("windowY", window->getY());
}

void SaffrelStandaloneApp::timerCallback()
{
    recordState();

    const auto now = juce::Time::getMillisecondCounter();
    if (settings->changeCount() != seenChanges)
    {
        if (! waitingToSave)
            firstUnsavedMs = now;
        waitingToSave = true;
        seenChanges = settings->changeCount();
        lastChangeMs = now;
    }

    if (waitingToSave && (now - lastChangeMs >= settleMs || now - firstUnsavedMs >= longestWaitMs))
    {
        waitingToSave = false;
        settings->saveIfChanged();
    }
}

void SaffrelStandaloneApp::shutdown()
{
    if (quitSignals != nullptr)
        quitSignals->endingStarted();
    stopTimer();
    recordState();
    // Written before the sound device is closed, so that a device that never
    // closes cannot lose them, and tried whatever happened to earlier saves.
    if (settings != nullptr)
        settings->saveAtEnd();
    // The window's and the device holder's destructors record their part too.
    window = nullptr;
    if (settings != nullptr)
        settings->saveIfChanged();
    quitSignals = nullptr;
}

void SaffrelStandaloneApp::systemRequestedQuit()
{
    if (window != nullptr)
        window->pluginHolder->savePluginState();

    // A dialog still open is closed first, and the quit tried again.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new SaffrelStandaloneApp();
}
