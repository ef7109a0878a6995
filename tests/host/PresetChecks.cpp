#include "Checks.h"
#include "HostStateBlock.h"
#include "plugin/MonolithFactoryPresets.h"

#include <cmath>
#include <map>

namespace host_checks
{
namespace
{
using Values = std::map<juce::String, double>; // by parameter ID

// The parameters' values in the plug-in's own saved state (plain units), as the component holds them.
Values valuesIn(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    const auto component = host_state::componentStateOf(hostState);
    Values values;
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary(component.getData(), (int)component.getSize()))
        for (const auto* param : xml->getChildWithTagNameIterator("PARAM"))
            values[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    return values;
}
// Loads a .vstpreset file's contents into the plug-in as a VST3 host's preset browser does.
bool loadVst3Preset(juce::AudioPluginInstance& instance, const juce::MemoryBlock& data)
{
    struct Loader : juce::ExtensionsVisitor
    {
        explicit Loader(const juce::MemoryBlock& d) : presetData(d) {}
        void visitVST3Client(const VST3Client& client) override { loaded = client.setPreset(presetData); }
        const juce::MemoryBlock& presetData;
        bool loaded = false;
    } loader(data);
    instance.getExtensions(loader);
    return loader.loaded;
}
} // namespace

// The factory presets' .vstpreset files, loaded as a host's preset browser loads them (the SDK's preset
// file reader, which also checks the file's class ID, through JUCE's VST3 hosting's preset call), leave the
// plug-in playing the preset table's values and every other parameter at its default. The folder comes from
// CINDERPEAK_VST3_PRESETS.
void checkPresets(CheckLog& log, HostedPlugin& plugin)
{
    const juce::File folder(juce::SystemStats::getEnvironmentVariable("CINDERPEAK_VST3_PRESETS", {}));
    if (!log.expect(folder.isDirectory(), "CINDERPEAK_VST3_PRESETS names the presets' folder",
                    folder.getFullPathName()))
        return;

    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;
    const auto defaults = valuesIn(*instance);
    log.expectEqual((juce::int64)defaults.size(), (juce::int64)instance->getParameters().size() - 1,
                    "a fresh instance's state holds every parameter but the host's bypass");

    for (const auto& preset : MonolithFactoryPresets::all())
    {
        const auto file = folder.getChildFile(juce::String(preset.name) + ".vstpreset");
        juce::MemoryBlock data;
        if (!log.expect(file.loadFileAsData(data), juce::String(preset.name) + ": the file reads",
                        file.getFullPathName()))
            continue;
        if (!log.expect(loadVst3Preset(*instance, data), juce::String(preset.name) + ": loads"))
            continue;

        auto expected = defaults;
        for (const auto& value : preset.values)
            expected[value.id] = value.value;
        const auto values = valuesIn(*instance);
        for (const auto& [id, value] : expected)
        {
            const auto it = values.find(id);
            log.expect(it != values.end() &&
                           std::abs(it->second - value) <= 1.0e-5 * std::max(1.0, std::abs(value)),
                       juce::String(preset.name) + ": " + id + " = " + juce::String(value),
                       it != values.end() ? "plays " + juce::String(it->second) : "missing");
        }
    }
}
} // namespace host_checks
