#include "tools/render/PluginStateFile.h"

#include "tools/render/ReadableFile.h"

#include "processor/StateBlockParser.h"

namespace amp_render
{
juce::String PluginStateFile::restore(const juce::File& file, juce::AudioProcessor& processor)
{
    const auto opened = ReadableFile::open(file, maxFileBytes, "state file", "state file");
    if (opened.source == nullptr)
        return opened.error;

    juce::MemoryBlock state;
    if (!opened.readAll(state))
        return "cannot read the state file " + file.getFullPathName();

    // A state file is a user's file: read it as the plug-in reads a host's block, never with JUCE's
    // getXmlFromBinary, whose parser can loop for ever on a damaged one.
    const auto xml = amp_ui::StateBlockParser::parse(state.getData(), static_cast<int>(state.getSize()));
    const auto expectedTag = stateTagOf(processor);

    if (xml == nullptr || expectedTag.isEmpty() || !xml->hasTagName(expectedTag))
        return file.getFullPathName() + " is not a state file of this plug-in";

    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    return {};
}

juce::MemoryBlock PluginStateFile::capture(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

juce::String PluginStateFile::write(const juce::File& file, const juce::MemoryBlock& state)
{
    const juce::TemporaryFile temporary(file);

    if (!temporary.getFile().replaceWithData(state.getData(), state.getSize()) ||
        !temporary.overwriteTargetFileWithTemporary())
        return "cannot write the state file " + file.getFullPathName();

    return {};
}

// The root tag of the processor's own state: a file written by this version of the plug-in carries
// the same one.
juce::String PluginStateFile::stateTagOf(juce::AudioProcessor& processor)
{
    const auto ownState = capture(processor);
    const auto xml =
        amp_ui::StateBlockParser::parse(ownState.getData(), static_cast<int>(ownState.getSize()));
    return xml != nullptr ? xml->getTagName() : juce::String();
}
} // namespace amp_render
