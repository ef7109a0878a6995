#include "plugin/StandaloneApp.h"

#include "plugin/StandaloneSettingsGuard.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

StandaloneApp::StandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    appProperties.setStorageParameters(options);
}

StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8(JucePlugin_Name);
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void StandaloneApp::initialise(const juce::String&)
{
    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    mainWindow = std::make_unique<juce::StandaloneFilterWindow>(getApplicationName(), background,
                                                                checkedSettings(), false);
    limitInputsToProcessor();
    mainWindow->setVisible(true);
}

void StandaloneApp::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(100,
                                    []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
    }
    else
    {
        quit();
    }
}

// Saved audio settings may open more inputs than the processor takes (those of an earlier version,
// whose processor took two, or a file written by hand); JUCE's player would then widen the processor's
// input to match. The lowest of them are kept, and the player narrows the input back as the device
// reopens.
void StandaloneApp::limitInputsToProcessor()
{
    auto& devices = mainWindow->getDeviceManager();
    auto setup = devices.getAudioDeviceSetup();
    // The default layout: by now JUCE's player may have widened the current one to the device's inputs.
    const auto* inputBus = mainWindow->getAudioProcessor()->getBus(true, 0);
    const auto processorInputs = inputBus != nullptr ? inputBus->getDefaultLayout().size() : 0;
    if (setup.inputChannels.countNumberOfSetBits() <= processorInputs)
        return;

    juce::BigInteger kept;
    for (int channel = setup.inputChannels.findNextSetBit(0);
         channel >= 0 && kept.countNumberOfSetBits() < processorInputs;
         channel = setup.inputChannels.findNextSetBit(channel + 1))
        kept.setBit(channel);
    setup.inputChannels = kept;
    setup.useDefaultInputChannels = false;
    devices.setAudioDeviceSetup(setup, true);
}

// JUCE reads the file the first time the settings are asked for, so the check comes first.
juce::PropertySet* StandaloneApp::checkedSettings()
{
    using Guard = amp_ui::StandaloneSettingsGuard;
    const auto file = appProperties.getStorageParameters().getDefaultFile();
    if (Guard::check(file) != Guard::Outcome::notMovable)
        return appProperties.getUserSettings();

    unsavedSettings = std::make_unique<juce::PropertySet>();
    return unsavedSettings.get();
}

START_JUCE_APPLICATION(StandaloneApp)
