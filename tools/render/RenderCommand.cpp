#include "tools/render/RenderCommand.h"

#include "tools/render/DemoPhrase.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/ParameterSetter.h"
#include "tools/render/PluginStateFile.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderInput.h"
#include "tools/render/WavOutputFile.h"

namespace amp_render
{
namespace
{
RenderInput openInput(const RenderOptions& options, juce::AudioBuffer<float>& demoStorage)
{
    if (!options.usesDemoPhrase())
        return RenderInput::fromWavFile(options.input);

    demoStorage = DemoPhrase::render();
    return RenderInput::fromBuffer(demoStorage, DemoPhrase::sampleRate);
}

// Brings the processor to the state the options ask for: a saved state first, then each --set on
// top of it.
juce::String configureProcessor(const RenderOptions& options, juce::AudioProcessor& processor)
{
    if (options.stateToLoad != juce::File())
        if (const auto error = PluginStateFile::restore(options.stateToLoad, processor); error.isNotEmpty())
            return error;

    return ParameterSetter(processor).apply(options.assignments);
}

double secondsSince(double startMilliseconds)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMilliseconds) / 1000.0;
}
} // namespace

RenderCommand::RenderCommand(ProcessorFactory factory, std::ostream& outStream, std::ostream& errorStream)
    : createProcessor(std::move(factory)), out(outStream), err(errorStream)
{
}

int RenderCommand::run(const juce::StringArray& args)
{
    const auto parsed = parseRenderOptions(args);
    if (!parsed.ok())
        return fail(parsed.error, exitBadCommandLine);

    if (parsed.options.showHelp)
    {
        out << renderUsage() << std::flush;
        return exitOk;
    }

    return render(parsed.options);
}

int RenderCommand::render(const RenderOptions& options)
{
    juce::AudioBuffer<float> demoStorage;
    auto input = openInput(options, demoStorage);
    if (!input.isValid())
        return fail(input.getError());

    auto processor = createProcessor();
    OfflineRenderer renderer(*processor);
    if (const auto error = renderer.configureBuses(input.getNumChannels()); error.isNotEmpty())
        return fail(error);

    if (const auto error = configureProcessor(options, *processor); error.isNotEmpty())
        return fail(error);

    const auto state = PluginStateFile::capture(*processor);
    WavOutputFile output(options.output, input.getSampleRate(), input.getNumChannels());
    if (output.getError().isNotEmpty())
        return fail(output.getError());

    const RenderSettings settings{input.getSampleRate(), options.blockSize, options.renderTail};
    ProgressBar progressBar(err, !options.quiet && ProgressBar::stderrIsTerminal());
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    const auto report = renderer.render(
        input.getSource(), settings, [&output](const auto& block) { return output.write(block); },
        [&progressBar](double fraction) { progressBar.update(fraction); });

    const auto wallSeconds = secondsSince(startTime);
    progressBar.finish();
    processor.reset();

    if (!report.ok())
        return fail(output.getError().isNotEmpty() ? output.getError() : report.error);

    if (const auto error = output.commit(); error.isNotEmpty())
        return fail(error);

    if (options.stateToSave != juce::File())
        if (const auto error = PluginStateFile::write(options.stateToSave, state); error.isNotEmpty())
            return fail(error);

    // The plug-in is meant to keep its output finite; a file with silenced samples must not pass
    // unnoticed.
    if (report.nonFiniteSamples > 0)
        err << "cinderpeak-render: warning: the plug-in produced " << report.nonFiniteSamples
            << " non-finite samples, written as silence" << std::endl;

    if (!options.quiet)
        reportSuccess(options, static_cast<double>(report.samplesWritten) / input.getSampleRate(),
                      wallSeconds);

    return exitOk;
}

int RenderCommand::fail(const juce::String& message, int exitCode)
{
    err << "cinderpeak-render: " << message << std::endl;
    return exitCode;
}

void RenderCommand::reportSuccess(const RenderOptions& options, double audioSeconds, double wallSeconds)
{
    const auto speed = audioSeconds / juce::jmax(wallSeconds, 1.0e-6);
    out << "Rendered " << juce::String(audioSeconds, 1) << " s of audio in " << juce::String(wallSeconds, 2)
        << " s (" << juce::String(speed, 1) << "x real time) -> " << options.output.getFullPathName()
        << std::endl;
}
} // namespace amp_render
