/*
 * Wraps JUCE's VST3 format in a two-step sequence: scan() finds the plug-in and keeps its
 * description, and createInstance() builds a new instance from that description each time. A
 * successful scan has to come first, because instantiation reads only the stored description, not
 * the path. The free functions beside the class translate parameter IDs, build and name bus
 * layouts, and run the message loop.
 */
#include "HostedPlugin.h"

namespace host_checks
{
HostedPlugin::HostedPlugin(const juce::String& pathToPlugin) : path(pathToPlugin) {}

bool HostedPlugin::scan(CheckLog& log)
{
    auto found = rescan();
    if (!log.expectEqual(found.size(), 1, "number of plug-ins found in " + path))
        return false;

    // Copied by value, because the array owns its descriptions and deletes them on return.
    description = *found.getFirst();
    return true;
}

juce::OwnedArray<juce::PluginDescription> HostedPlugin::rescan()
{
    // The result belongs to the caller; the stored description stays as scan() left it.
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, path);
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstance(CheckLog& log)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, testSampleRate, testBlockSize, error);

    // The failure is recorded here, but the null pointer still goes back, so callers test it
    // before use.
    if (instance == nullptr)
        log.expect(false, "the plug-in instantiates", error);

    return instance;
}

juce::String vst3ParameterIdFor(const char* parameterId)
{
    // JUCE's VST3 wrapper publishes each parameter under the hash of its string ID, with the top bit
    // cleared for hosts that mishandle negative IDs.
    const auto hash = static_cast<juce::uint32>(juce::String(parameterId).hashCode());
    // A hash of -1 is 0xffffffff unsigned and comes out as "2147483647".
    return juce::String(hash & 0x7fffffffu);
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const char* parameterId)
{
    // Hosted parameters report the hashed number, so the string ID is converted before comparing.
    const auto wanted = vst3ParameterIdFor(parameterId);

    for (auto* parameter : processor.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hosted->getParameterID() == wanted)
                return parameter;

    return nullptr;
}

juce::AudioProcessor::BusesLayout makeLayout(const juce::AudioChannelSet& input,
                                             const juce::AudioChannelSet& output)
{
    // One bus each way; a disabled set still takes its place in the list.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}

juce::String describe(const juce::AudioProcessor::BusesLayout& layout)
{
    const auto name = [](const juce::AudioChannelSet& set)
    { return set.isDisabled() ? juce::String("disabled") : set.getDescription(); };

    return name(layout.getMainInputChannelSet()) + " -> " + name(layout.getMainOutputChannelSet());
}

void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace host_checks
