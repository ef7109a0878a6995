/*
 * Turns a host's binary state into the plug-in's own and back, through the base64 text of one XML
 * element.
 */
#include "HostStateBlock.h"

namespace host_state
{
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock componentState;
    // Data that holds no XML and XML without the element both end in the empty block.
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary(hostState.getData(), int(hostState.getSize())))
        if (const auto* component = xml->getChildByName(componentStateTag))
            componentState.fromBase64Encoding(component->getAllSubText());
    return componentState;
}

juce::MemoryBlock wrapAsHostState(const juce::MemoryBlock& componentState)
{
    juce::XmlElement state(hostStateTag);
    state.createNewChildElement(componentStateTag)->addTextElement(componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);
    return hostState;
}
} // namespace host_state
