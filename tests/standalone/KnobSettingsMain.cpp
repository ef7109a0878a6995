// Writes a settings file of the Standalone with its knobs set, and checks the file the Standalone
// wrote back, for run-standalone-jack.sh:
//
//   standalone_knob_settings write FILE MASK     the settings, opening the inputs of MASK (see
//                                                knob_settings::settingsText)
//   standalone_knob_settings check WRITTEN FILE  exit status 0 when FILE restores the knobs of WRITTEN
//                                                from a state saved at quitting; 1, and why, otherwise

#include "KnobSettings.h"

#include <cstdio>
#include <cstring>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

int main(int argc, char** argv)
{
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    const bool check = argc == 4 && std::strcmp(argv[1], "check") == 0;
    if (!write && !check)
    {
        std::fprintf(stderr, "usage: %s write FILE MASK | check WRITTEN FILE\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    if (write)
    {
        const auto text = knob_settings::settingsText(*processor, argv[3]);
        if (juce::File(juce::CharPointer_UTF8(argv[2])).replaceWithData(text.data(), text.size()))
            return 0;
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }

    const auto written = juce::File(juce::CharPointer_UTF8(argv[2])).loadFileAsString().toStdString();
    const auto problems =
        knob_settings::problemsWith(juce::File(juce::CharPointer_UTF8(argv[3])), written, *processor);
    if (problems.empty())
        return 0;
    std::fprintf(stderr, "%s\n", problems.c_str());
    return 1;
}
