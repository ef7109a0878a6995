#pragma once

#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace host_checks
{
// Renders a WAV file through the hosted plug-in, so that the same input can be played through two
// builds of it (the Linux VST3 here, the Windows DLL under Wine) and the outputs compared:
//
//   cinderpeak_vst3_host <plug-in> --render IN.wav OUT.wav [--state FILE] [--set ID=TEXT]...
//                        [--ir-a PATH] [--ir-b PATH] [--save-state FILE]
//
// In this order: the plug-in's own state block in FILE is restored, each parameter is set from its
// text, and the slots' file paths are replaced (as a project that used those files holds them). The
// output is 32-bit float, aligned with the input (the reported latency is rendered past the end and
// dropped from the start). --save-state writes the plug-in's state block, as it saves it after the
// render, byte for byte.
class RenderMode
{
public:
    static constexpr int exitOk = 0;
    static constexpr int exitFailed = 1;
    static constexpr int exitBadCommandLine = 2;

    // args: everything after the plug-in's path, "--render" first.
    static int run(HostedPlugin& plugin, const juce::StringArray& args);

private:
    struct Options
    {
        juce::File input, output, state, savedState;
        juce::StringArray settings; // ID=TEXT
        bool replacesPathA = false, replacesPathB = false;
        juce::String pathA, pathB;
    };

    static bool parse(const juce::StringArray& args, Options& options, juce::String& error);
    static juce::String prepareInstance(juce::AudioPluginInstance& instance, const Options& options);
    static juce::String applySetting(juce::AudioPluginInstance& instance, const juce::String& setting);
    static juce::String replaceSlotPaths(juce::AudioPluginInstance& instance, const Options& options);
    static juce::String render(juce::AudioPluginInstance& instance, const Options& options);
};
} // namespace host_checks
