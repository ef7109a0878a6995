#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The state JUCE's VST3 host keeps for a plug-in: its own XML around the plug-in's component state,
// base64 under one element. The host tests take it apart and build it up again.
namespace host_state
{
inline constexpr const char* hostStateTag = "VST3PluginState";
inline constexpr const char* componentStateTag = "IComponent";

// The plug-in's component state inside a host state; empty when there is none.
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& hostState);
// A host state holding the component state given.
juce::MemoryBlock wrapAsHostState(const juce::MemoryBlock& componentState);
} // namespace host_state
