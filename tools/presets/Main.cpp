// cinderpeak-presets: writes the factory presets as the hosts' preset files.
//
//   cinderpeak-presets --vst3 FOLDER    one .vstpreset a preset
//   cinderpeak-presets --lv2 BUNDLE     factory-presets.ttl, listed in the bundle's manifest.ttl
#include "tools/presets/FactoryPresetFiles.h"

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
std::unique_ptr<juce::AudioProcessor> createProcessor()
{
    return std::unique_ptr<juce::AudioProcessor>(createPluginFilter());
}

int usage()
{
    std::cerr << "usage: cinderpeak-presets --vst3 FOLDER | --lv2 BUNDLE\n";
    return 2;
}

int report(const juce::String& error)
{
    if (error.isEmpty())
        return 0;
    std::cerr << "cinderpeak-presets: " << error << "\n";
    return 1;
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args(argv + 1, argc - 1);
    const amp_presets::FactoryPresetFiles files(createProcessor);
    const auto folder = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile(args[1]); };

    if (args.size() == 2 && args[0] == "--vst3")
        return report(
            files.writeVst3Presets(folder(), amp_presets::FactoryPresetFiles::vst3ComponentClassId(
                                                 CINDERPEAK_MANUFACTURER_CODE, CINDERPEAK_PLUGIN_CODE)));
    if (args.size() == 2 && args[0] == "--lv2")
        return report(files.writeLv2Presets(folder(), CINDERPEAK_LV2_URI));
    return usage();
}
