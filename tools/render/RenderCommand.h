#pragma once

#include "tools/render/OfflineRenderer.h"
#include "tools/render/RenderInput.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/WavOutputFile.h"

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
    struct Outcome
    {
        RenderReport report;
        double audioSeconds = 0.0;
        double wallSeconds = 0.0;
    };

    int render(const RenderOptions& options);
    Outcome renderWithProgress(const RenderOptions& options, RenderInput& input, OfflineRenderer& renderer,
                               WavOutputFile& output);
    int finish(const RenderOptions& options, const Outcome& outcome, WavOutputFile& output,
               const juce::MemoryBlock& state);
    int fail(const juce::String& message, int exitCode = exitFailed);
    void reportSuccess(const RenderOptions& options, const Outcome& outcome);

    ProcessorFactory createProcessor;
    std::ostream& out;
    std::ostream& err;
};
} // namespace amp_render
