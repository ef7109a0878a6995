/*
 * Moves processor state between binary blocks and XML text, reads parameters as legal values and
 * runs JUCE's message queue for the tests. The three message loops dispatch on the calling thread
 * and sleep a millisecond whenever the queue is empty, so a wait does not spin.
 */
#include "tests/support/ProcessorTestSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace juce
{
// JUCE's own step of the message loop, which its modal loops use; false when nothing was pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace test_support
{
juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::MemoryBlock blockOf(const std::string& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(xml.size() + 1));
    out.write(xml.data(), xml.size());
    out.writeByte(0);
    return block;
}

std::string xmlTextOf(const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*>(state.getData());
    // Drops the two 4-byte integers before the text and the zero byte after it: 19 bytes give 10
    // characters. The state must hold at least those 9.
    return std::string(bytes + 8, state.getSize() - 9);
}

std::vector<float> valuesOf(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
    {
        // The cast is to a reference, so a parameter without a range throws std::bad_cast.
        const auto& range = dynamic_cast<juce::RangedAudioParameter&>(*parameter).getNormalisableRange();
        values.push_back(range.snapToLegalValue(range.convertFrom0to1(parameter->getValue())));
    }
    return values;
}

bool deliverPendingMessages(int timeoutMilliseconds)
{
    // Shared with the callback, which may still run after a time-out has ended this function.
    auto delivered = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });

    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!*delivered && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);

    return *delivered;
}

void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!done())
    {
        // Checked after done(), so a condition that already holds succeeds even with a time-out of
        // 0.
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}
} // namespace test_support
