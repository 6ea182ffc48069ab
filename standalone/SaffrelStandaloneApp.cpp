#include "standalone/SaffrelStandaloneApp.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
void sayOnErrorOutput (const juce::String& message)
{
    std::cerr << JucePlugin_Name ": " << message << std::endl;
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
    // closes cannot lose them.
    if (settings != nullptr)
        settings->saveIfChanged();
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
