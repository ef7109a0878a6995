#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
} // namespace juce

// The Standalone application: JUCE's own (its StandaloneFilterApp, which the build leaves out with
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), but the settings file is checked before JUCE reads it (see
// amp_ui::StandaloneSettingsGuard). Compiled into the Standalone alone.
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

    juce::ApplicationProperties appProperties;
    // The settings of this run alone, when the file was refused and could not be moved aside.
    std::unique_ptr<juce::PropertySet> unsavedSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
