#pragma once

#include "plugin/QuitSignalWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
} // namespace juce

// The Standalone application: JUCE's own (its StandaloneFilterApp, which the build leaves out with
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), but the settings file is checked before JUCE reads it (see
// amp_ui::StandaloneSettingsGuard), SIGINT and SIGTERM quit the way the window's close button does,
// saving the plug-in's state and the audio settings (amp_ui::QuitSignalWatcher), and the audio device
// feeds the mono processor one input. Compiled into the Standalone alone.
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::PropertySet* checkedSettings();
    void limitInputsToProcessor();

    // First, so that it is the last to go: a signal during the shutdown still finds its handler.
    amp_ui::QuitSignalWatcher quitSignals{[this] { systemRequestedQuit(); }};

    juce::ApplicationProperties appProperties;
    // The settings of this run alone, when the file was refused and could not be moved aside.
    std::unique_ptr<juce::PropertySet> unsavedSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
