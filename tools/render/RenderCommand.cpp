/*
 * Runs one render from the command line to an exit code. Arguments are parsed first, and help or
 * the preset list ends the run there. Otherwise the input is opened, a processor is created and
 * set up, and its state is captured. Audio then streams block by block into the output, which is
 * committed only after the render and the input have both been checked for errors. Failures go
 * through one function that prints the message and hands back the exit code, so a step can stop
 * the run with a single return.
 */
#include "tools/render/RenderCommand.h"

#include "plugin/MonolithFactoryPresets.h"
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
RenderInput openInput(const RenderOptions& options)
{
    if (!options.usesDemoPhrase())
        return RenderInput::fromWavFile(options.input);

    auto demo = DemoPhrase::render();
    // demo is gone once this returns; fromBuffer's source copies the samples, so it does not
    // depend on the local buffer.
    return RenderInput::fromBuffer(demo, DemoPhrase::sampleRate);
}

// The state is written after the render; a place it cannot go must fail the run before that.
juce::String checkStateTarget(const RenderOptions& options)
{
    const auto& target = options.stateToSave;
    if (target == juce::File())
        return {};

    if (target.isDirectory())
        return "--save-state names a folder: " + target.getFullPathName();

    if (!target.getParentDirectory().isDirectory())
        return "the folder of the state file " + target.getFullPathName() + " does not exist";

    return {};
}

// Everything checked before any audio is processed: the layout, the saved state and each --set
// (applied in that order), and where the state is to be saved.
juce::String setUp(const RenderOptions& options, int numChannels, OfflineRenderer& renderer,
                   juce::AudioProcessor& processor)
{
    if (const auto error = renderer.configureBuses(numChannels); error.isNotEmpty())
        return error;

    // Later steps overwrite what earlier ones set: a preset goes over the restored state, and
    // --set has the last word. Reordering them would change which value wins for the same command
    // line.
    if (options.stateToLoad != juce::File())
        if (const auto error = PluginStateFile::restore(options.stateToLoad, processor); error.isNotEmpty())
            return error;

    if (options.preset.isNotEmpty())
    {
        const auto* preset = MonolithFactoryPresets::find(options.preset);
        if (preset == nullptr)
            return "no factory preset is called '" + options.preset + "' (see --list-presets)";
        MonolithFactoryPresets::apply(*preset, processor);
    }

    if (const auto error = ParameterSetter(processor).apply(options.assignments); error.isNotEmpty())
        return error;

    return checkStateTarget(options);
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

    if (parsed.options.listPresets)
    {
        for (const auto& preset : MonolithFactoryPresets::all())
            out << preset.name << "\n";
        out << std::flush;
        return exitOk;
    }

    return render(parsed.options);
}

int RenderCommand::render(const RenderOptions& options)
{
    auto input = openInput(options);
    if (!input.isValid())
        return fail(input.getError());

    auto processor = createProcessor();
    OfflineRenderer renderer(*processor);
    if (const auto error = setUp(options, input.getNumChannels(), renderer, *processor); error.isNotEmpty())
        return fail(error);

    // Captured before rendering, so the saved state holds the settings as set up and not anything
    // that processing may change.
    const auto state = PluginStateFile::capture(*processor);
    WavOutputFile output(options.output, input.getSampleRate(), input.getNumChannels(),
                         options.floatSamples ? SampleFormat::float32 : SampleFormat::int24);
    if (output.getError().isNotEmpty())
        return fail(output.getError());

    const auto outcome = renderWithProgress(options, input, renderer, output);
    // The renderer was built on this processor, so it must not be used from here on.
    processor.reset();

    // If the output recorded an error of its own, that is shown in place of the report's, being
    // closer to the cause.
    if (!outcome.report.ok())
        return fail(output.getError().isNotEmpty() ? output.getError() : outcome.report.error);

    // A file source that fails to read plays silence and lets the render go on, so the report can
    // be fine while samples are missing. Checking before finish() commits keeps such a result from
    // replacing the output.
    if (const auto error = input.getReadError(); error.isNotEmpty())
        return fail(error);

    return finish(options, outcome, output, state);
}

RenderCommand::Outcome RenderCommand::renderWithProgress(const RenderOptions& options, RenderInput& input,
                                                         OfflineRenderer& renderer, WavOutputFile& output)
{
    const RenderSettings settings{input.getSampleRate(), options.blockSize, options.renderTail};
    ProgressBar progressBar(err, !options.quiet && ProgressBar::stderrIsTerminal());
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    Outcome outcome;
    outcome.report = renderer.render(
        input.getSource(), settings, [&output](const auto& block) { return output.write(block); },
        [&progressBar](double fraction) { progressBar.update(fraction); });

    outcome.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    // Taken from what was written, not from the input's length, so a rendered tail counts too:
    // 480000 samples at 48000 Hz make 10 s.
    outcome.audioSeconds = static_cast<double>(outcome.report.samplesWritten) / input.getSampleRate();
    progressBar.finish();
    return outcome;
}

int RenderCommand::finish(const RenderOptions& options, const Outcome& outcome, WavOutputFile& output,
                          const juce::MemoryBlock& state)
{
    // The audio goes first: if the commit fails, the run ends before the state file is touched.
    if (const auto error = output.commit(); error.isNotEmpty())
        return fail(error);

    if (options.stateToSave != juce::File())
        if (const auto error = PluginStateFile::write(options.stateToSave, state); error.isNotEmpty())
            return fail(error);

    // The plug-in is meant to keep its output finite; a file with silenced samples must not pass
    // unnoticed.
    if (outcome.report.nonFiniteSamples > 0)
        err << "cinderpeak-render: warning: the plug-in produced " << outcome.report.nonFiniteSamples
            << " non-finite samples, written as silence" << std::endl;

    // A 24-bit file holds nothing beyond full scale: say so, rather than let the clipping pass unheard.
    // A float file keeps those samples, so there is nothing to warn about.
    if (outcome.report.overloadedSamples > 0 && !output.keepsSamplesBeyondFullScale())
        err << "cinderpeak-render: warning: " << outcome.report.overloadedSamples
            << " samples exceeded full scale and were clipped; lower output_level (e.g. --set "
               "output_level=-9) or write 32-bit float (--float)"
            << std::endl;

    // --quiet drops only this line; the warnings above are printed regardless and do not change
    // the exit code.
    if (!options.quiet)
        reportSuccess(options, outcome);

    return exitOk;
}

int RenderCommand::fail(const juce::String& message, int exitCode)
{
    err << "cinderpeak-render: " << message << std::endl;
    return exitCode;
}

void RenderCommand::reportSuccess(const RenderOptions& options, const Outcome& outcome)
{
    // The floor of one microsecond avoids dividing by a wall time of zero. For example, 10 s of
    // audio in 0.5 s gives 20.0x.
    const auto speed = outcome.audioSeconds / juce::jmax(outcome.wallSeconds, 1.0e-6);
    out << "Rendered " << juce::String(outcome.audioSeconds, 1) << " s of audio in "
        << juce::String(outcome.wallSeconds, 2) << " s (" << juce::String(speed, 1) << "x real time) -> "
        << options.output.getFullPathName() << std::endl;
}
} // namespace amp_render
