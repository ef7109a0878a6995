// Writes a settings file of the Standalone holding a tree nested too deeply, for run-standalone-jack.sh:
//
//   standalone_deep_settings in-the-file|in-the-audio-setup|in-the-plugin-state FILE
//
// The tree is 30,000 levels deep and left open, which overflowed even an 8 MiB stack in JUCE's parser.

#include "DeepSettings.h"

#include "tests/support/ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s in-the-file|in-the-audio-setup|in-the-plugin-state FILE\n", argv[0]);
        return 2;
    }
    const auto& names = deep_settings::placementNames;
    const auto found = std::find_if(std::begin(names), std::end(names),
                                    [&](const char* name) { return std::strcmp(name, argv[1]) == 0; });
    if (found == std::end(names))
    {
        std::fprintf(stderr, "unknown placement %s\n", argv[1]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto placement = static_cast<deep_settings::Placement>(found - std::begin(names));
    const std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    const auto text = deep_settings::settingsText(placement, 30000, false, test_support::stateOf(*processor));
    if (!juce::File(juce::CharPointer_UTF8(argv[2])).replaceWithData(text.data(), text.size()))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
