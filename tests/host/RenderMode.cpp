/*
 * Plays a WAV file through a hosted plug-in instance offline and writes the result aligned with
 * the input. The path is parse, prepareInstance, render and, if asked for, a save of the plug-in's
 * state; each step after parsing returns an error text, and an empty one lets the next step run.
 * State blocks on disk are the plug-in's own, so they are wrapped before they go to the instance
 * and unwrapped when they come back.
 */
#include "RenderMode.h"

#include "HostStateBlock.h"
#include "WavFiles.h"

#include <iostream>

namespace host_checks
{
namespace
{
using host_state::componentStateOf;
using host_state::wrapAsHostState;

// The plug-in loads its cabinets on a thread of its own after prepareToPlay, and a host cannot ask
// when they are in. They need a few milliseconds, under Wine too; a render that began before they
// were would start on another cabinet and crossfade, which a comparison of two renders shows.
constexpr int cabinetLoadMilliseconds = 500;
constexpr int outputBitsPerSample = 32;
constexpr int numChannels = 2;

// Takes the plug-in's bare block and adds the host's wrapping that setStateInformation is given
// here. Messages are pumped before returning, so callers can go on to read or change the instance.
void restoreComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentState)
{
    const auto hostState = wrapAsHostState(componentState);
    instance.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    pumpMessages();
}

// The counterpart of restoreComponentState: strips the host's wrapping so that only the plug-in's
// own block remains.
juce::MemoryBlock saveComponentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    return componentStateOf(hostState);
}

// The input on both of the plug-in's channels: a mono file feeds both.
juce::AudioBuffer<float> stereoFrom(const juce::AudioBuffer<float>& input)
{
    // The source channel is capped at the input's last one: for a mono file, channel 1 becomes
    // min(1, 0) = 0. Channels beyond the second are left out.
    juce::AudioBuffer<float> stereo(numChannels, input.getNumSamples());
    for (int channel = 0; channel < numChannels; ++channel)
        stereo.copyFrom(channel, 0, input, juce::jmin(channel, input.getNumChannels() - 1), 0,
                        input.getNumSamples());
    return stereo;
}

// Feeds the input in fixed blocks, then silence until the delayed tail has come out. With 1000
// samples, a latency of 100 and blocks of 512, blocks start at 0, 512 and 1024; the third holds
// only silence, but its first 76 samples fill output positions 924 to 999. The input needs at
// least numChannels channels, which stereoFrom provides.
juce::AudioBuffer<float> process(juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                 int latency)
{
    const auto length = input.getNumSamples();
    juce::AudioBuffer<float> output(numChannels, length);
    juce::AudioBuffer<float> block(numChannels, testBlockSize);
    juce::MidiBuffer midi;

    for (int position = 0; position < length + latency; position += testBlockSize)
    {
        // The block still holds the previous output. Without clearing it, that output would be fed
        // back in wherever the input no longer fills the block.
        block.clear();
        const auto available = juce::jlimit(0, testBlockSize, length - position);
        for (int channel = 0; channel < numChannels && available > 0; ++channel)
            block.copyFrom(channel, 0, input, channel, position, available);

        // A plug-in may leave events of its own in this buffer, and they must not come back as
        // input for the next block.
        midi.clear();
        instance.processBlock(block, midi);

        // What comes out before the latency has passed belongs before the input's start.
        for (int i = 0; i < testBlockSize; ++i)
        {
            const auto at = position + i - latency;
            if (at >= 0 && at < length)
                for (int channel = 0; channel < numChannels; ++channel)
                    output.setSample(channel, at, block.getSample(channel, i));
        }
    }
    return output;
}
} // namespace

int RenderMode::run(HostedPlugin& plugin, const juce::StringArray& args)
{
    Options options;
    juce::String error;
    if (!parse(args, options, error))
    {
        std::cerr << "render: " << error.toStdString() << std::endl;
        return exitBadCommandLine;
    }

    CheckLog log;
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return exitFailed;

    error = prepareInstance(*instance, options);
    if (error.isEmpty())
        error = render(*instance, options);
    // A default-constructed File stands for an option that was not given. The state is saved only
    // after a successful render, so it includes whatever the render changed in it.
    if (error.isEmpty() && options.savedState != juce::File())
    {
        const auto state = saveComponentState(*instance);
        if (!options.savedState.replaceWithData(state.getData(), state.getSize()))
            error = "cannot write " + options.savedState.getFullPathName();
    }

    if (error.isNotEmpty())
    {
        std::cerr << "render: " << error.toStdString() << std::endl;
        return exitFailed;
    }
    std::cout << "render: wrote " << options.output.getFullPathName().toStdString() << std::endl;
    return exitOk;
}

// Fills options from the two required files and then from pairs of option and value. Relative
// paths count from the current directory. A repeated --set adds to the list and is applied in the
// order given; for the other options the last one wins. On false, error holds the message and
// options may be partly filled.
bool RenderMode::parse(const juce::StringArray& args, Options& options, juce::String& error)
{
    const auto fileArgument = [](const juce::String& text)
    { return juce::File::getCurrentWorkingDirectory().getChildFile(text); };

    if (args.size() < 3 || args[0] != "--render")
    {
        error = "usage: <plug-in> --render IN.wav OUT.wav [--state FILE] [--set ID=TEXT]... [--ir-a PATH] "
                "[--ir-b PATH] [--save-state FILE]";
        return false;
    }
    options.input = fileArgument(args[1]);
    options.output = fileArgument(args[2]);

    for (int i = 3; i < args.size(); i += 2)
    {
        const auto& option = args[i];
        // An option at the very end has no partner to read, so it is refused before args[i + 1] is
        // used.
        if (i + 1 >= args.size())
        {
            error = option + " wants a value";
            return false;
        }
        const auto& value = args[i + 1];
        if (option == "--state")
            options.state = fileArgument(value);
        else if (option == "--save-state")
            options.savedState = fileArgument(value);
        else if (option == "--set" && value.containsChar('='))
            options.settings.add(value);
        else if (option == "--ir-a")
            options.replacesPathA = true, options.pathA = value;
        else if (option == "--ir-b")
            options.replacesPathB = true, options.pathB = value;
        else
        {
            error = "unknown option " + option + " " + value;
            return false;
        }
    }
    return true;
}

// The order matters: restoring a state after the settings would overwrite them, and the slot paths
// come last because they are edited into a snapshot that must already contain the settings.
juce::String RenderMode::prepareInstance(juce::AudioPluginInstance& instance, const Options& options)
{
    if (options.state != juce::File())
    {
        juce::MemoryBlock state;
        if (!options.state.loadFileAsData(state) || state.isEmpty())
            return "cannot read the state file " + options.state.getFullPathName();
        restoreComponentState(instance, state);
    }

    for (const auto& setting : options.settings)
        if (const auto error = applySetting(instance, setting); error.isNotEmpty())
            return error;
    pumpMessages();

    return replaceSlotPaths(instance, options);
}

// Splits at the first equals sign, so the text itself may contain others. The plug-in's own text
// conversion finds the value, which is set before it is checked; on a mismatch the returned error
// ends the run.
juce::String RenderMode::applySetting(juce::AudioPluginInstance& instance, const juce::String& setting)
{
    const auto id = setting.upToFirstOccurrenceOf("=", false, false);
    const auto text = setting.fromFirstOccurrenceOf("=", false, false);
    auto* parameter = findParameter(instance, id.toRawUTF8());
    if (parameter == nullptr)
        return "the plug-in has no parameter " + id;

    const auto value = parameter->getValueForText(text);
    parameter->setValueNotifyingHost(value);

    // A choice that the plug-in does not name as asked for is a typing error in the command.
    const auto shown = parameter->getText(parameter->getValue(), 128);
    // Only parameters with fewer than 100 steps must echo the text exactly. Finer ones may format
    // a number differently, for example with a unit, and switches are exempt too.
    if (parameter->getNumSteps() < 100 && shown != text && !parameter->isBoolean())
        return id + " set to \"" + text + "\" shows \"" + shown + "\"";
    std::cout << "render: " << id << " = " << shown << " (" << parameter->getValue() << ")" << std::endl;
    return {};
}

// Paths are not parameters, so they are changed by saving the state, editing its XML and restoring
// it. The flags decide what is replaced, not the texts: an empty path is written as given, and a
// slot without its option keeps the path it had.
juce::String RenderMode::replaceSlotPaths(juce::AudioPluginInstance& instance, const Options& options)
{
    if (!options.replacesPathA && !options.replacesPathB)
        return {};

    const auto component = saveComponentState(instance);
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    if (xml == nullptr)
        return "the plug-in's state holds no XML";

    if (options.replacesPathA)
        xml->setAttribute("irAPath", options.pathA);
    if (options.replacesPathB)
        xml->setAttribute("irBPath", options.pathB);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    restoreComponentState(instance, edited);
    return {};
}

juce::String RenderMode::render(juce::AudioPluginInstance& instance, const Options& options)
{
    WavFiles::Audio input;
    if (const auto error = WavFiles::read(options.input, input); error.isNotEmpty())
        return error;
    // Nothing here converts rates, so a file at another rate is refused instead of being played at
    // the wrong speed.
    if (input.sampleRate != testSampleRate)
        return options.input.getFullPathName() + " is not at " + juce::String(testSampleRate) + " Hz";

    // The bus layout has to be settled before prepareToPlay, and the offline flag tells the
    // plug-in that blocks will not arrive in real time.
    instance.setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    instance.setNonRealtime(true);
    instance.prepareToPlay(testSampleRate, testBlockSize);
    pumpMessages(cabinetLoadMilliseconds);

    // Read after preparation, because a plug-in may only know its latency once it has the sample
    // rate and block size.
    const auto latency = instance.getLatencySamples();
    std::cout << "render: latency " << latency << " samples" << std::endl;
    const auto output = process(instance, stereoFrom(input.samples), latency);
    instance.releaseResources();

    return WavFiles::write(options.output, output, testSampleRate, outputBitsPerSample);
}
} // namespace host_checks
