#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support
{
// The processor's saved state, as a host stores it.
juce::MemoryBlock stateOf(juce::AudioProcessor& processor);
// A state block around the XML text, as copyXmlToBinary writes one, and the text of such a block.
juce::MemoryBlock blockOf(const std::string& xml);
std::string xmlTextOf(const juce::MemoryBlock& state);
// The legal value every parameter stands at, in its own units and parameter order: a switch set to
// 0.2 stands at off.
std::vector<float> valuesOf(juce::AudioProcessor& processor);

// Runs the message queue until every message posted before this call has been delivered; false when
// that took longer than the time-out.
bool deliverPendingMessages(int timeoutMilliseconds = 2000);
// Runs the message queue for a while, timers included.
void pumpMessages(int milliseconds);
// Runs the message queue, timers included, until done() is true; false when that took longer than the
// time-out.
bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMilliseconds = 2000);
} // namespace test_support
