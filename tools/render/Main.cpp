#include "tools/render/RenderCommand.h"

#include <iostream>

// Defined by the plug-in's shared code, as for every plug-in format wrapper.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

int main(int argc, char* argv[])
{
    // The processor's parameter tree needs a message manager, as it would have inside a host.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    amp_render::RenderCommand command(
        [] { return std::unique_ptr<juce::AudioProcessor>(createPluginFilter()); }, std::cout, std::cerr);
    return command.run(args);
}
