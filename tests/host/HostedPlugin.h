#pragma once

#include "CheckLog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace host_checks
{
constexpr double testSampleRate = 48000.0;
constexpr int testBlockSize = 512;

// The built plug-in file, scanned and instantiated through JUCE's own VST3 host the way a DAW does.
class HostedPlugin
{
public:
    // On Linux the path is the bundle folder; on Windows, the DLL inside it.
    explicit HostedPlugin(const juce::String& pathToPlugin);

    // Records a failed check unless the file holds exactly one plug-in.
    bool scan(CheckLog& log);
    // Scans the file again, for comparing what a later scan reports.
    juce::OwnedArray<juce::PluginDescription> rescan();
    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const juce::String& getPath() const noexcept { return path; }

    // Records a failed check when the plug-in does not instantiate.
    std::unique_ptr<juce::AudioPluginInstance> createInstance(CheckLog& log);

private:
    juce::String path;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

// The number a VST3 host knows the parameter by.
juce::String vst3ParameterIdFor(const char* parameterId);
// The hosted parameter with that string ID, or nullptr.
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const char* parameterId);
juce::AudioProcessor::BusesLayout makeLayout(const juce::AudioChannelSet& input,
                                             const juce::AudioChannelSet& output);
juce::String describe(const juce::AudioProcessor::BusesLayout& layout);

// Lets the plug-in's asynchronous messages (latency changes, parameter syncs) arrive.
void pumpMessages(int milliseconds = 50);
} // namespace host_checks
