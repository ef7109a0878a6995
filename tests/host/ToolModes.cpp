/*
 * Picks the mode from the first argument, or from the second for a render, where the plug-in's
 * path comes first and the plug-in must pass a scan before RenderMode gets it.
 */
#include "ToolModes.h"

#include "RenderComparison.h"
#include "RenderInputs.h"
#include "RenderMode.h"

namespace host_checks
{
namespace
{
int renderThroughPlugin(const juce::StringArray& args)
{
    // Makes this thread JUCE's message thread, which VST3 hosting requires.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative path is taken from the working directory; an absolute one is kept.
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]).getFullPathName();
    HostedPlugin plugin(path);

    CheckLog log;
    log.beginGroup("scan");
    if (!plugin.scan(log))
        return RenderMode::exitFailed;

    juce::StringArray renderArgs(args);
    // Drops the plug-in's path, so that "--render" comes first in what RenderMode receives.
    renderArgs.remove(0);
    return RenderMode::run(plugin, renderArgs);
}
} // namespace

std::optional<int> runToolMode(const juce::StringArray& args)
{
    if (args.isEmpty())
        return std::nullopt;
    if (args[0] == "--compare")
        return RenderComparison::run(args);
    if (args[0] == "--write-render-inputs")
        return RenderInputs::run(args);
    if (args.size() > 1 && args[1] == "--render")
        return renderThroughPlugin(args);
    return std::nullopt;
}
} // namespace host_checks
