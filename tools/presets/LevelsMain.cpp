// cinderpeak-preset-levels: how loud each factory preset plays the demo phrase, as the table of
// docs/presets.md on standard output.
#include "tools/presets/PresetLevels.h"

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto levels = amp_presets::PresetLevels::measureAll(
        [] { return std::unique_ptr<juce::AudioProcessor>(createPluginFilter()); });
    for (const auto& level : levels)
    {
        if (level.error.isNotEmpty())
        {
            std::cerr << "cinderpeak-preset-levels: " << level.name << ": " << level.error << "\n";
            return 1;
        }
    }
    std::cout << amp_presets::PresetLevels::markdownTable(levels) << std::flush;
    return 0;
}
