#pragma once

#include "tools/render/RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <ostream>

namespace amp_render
{
// One run of cinderpeak-render: checks everything that can be checked before any audio is
// processed, renders into a temporary file and only then replaces the output and writes the saved
// state. Errors go to the error stream as a single line and end the run with a non-zero code;
// nothing is left behind.
class RenderCommand
{
public:
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    static constexpr int exitOk = 0;
    static constexpr int exitFailed = 1;
    static constexpr int exitBadCommandLine = 2;

    RenderCommand(ProcessorFactory factory, std::ostream& outStream, std::ostream& errorStream);

    // Takes the arguments after the program name; returns the process's exit code.
    int run(const juce::StringArray& args);

private:
    int render(const RenderOptions& options);
    int fail(const juce::String& message, int exitCode = exitFailed);
    void reportSuccess(const RenderOptions& options, double audioSeconds, double wallSeconds);

    ProcessorFactory createProcessor;
    std::ostream& out;
    std::ostream& err;
};
} // namespace amp_render
