#include "tests/processor/ProcessorFixture.h"

#include "tests/support/TestFiles.h"

#include <ostream>

namespace juce
{
// JUCE's own step of the message loop, which its modal loops use; false when nothing was pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace state_test
{
juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& state)
{
    return juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
}

void setParameter(MonolithAmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float parameterValue(MonolithAmpProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue(id)->load();
}

std::vector<float> valuesOf(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
    {
        const auto& range = dynamic_cast<juce::RangedAudioParameter&>(*parameter).getNormalisableRange();
        values.push_back(range.snapToLegalValue(range.convertFrom0to1(parameter->getValue())));
    }
    return values;
}

bool deliverPendingMessages(int timeoutMilliseconds)
{
    auto delivered = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });

    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!*delivered && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);

    return *delivered;
}

void writeWav(const juce::File& file, int length)
{
    juce::AudioBuffer<float> samples(1, length);
    for (int i = 0; i < length; ++i)
        samples.setSample(0, i, 0.5f * std::pow(0.9f, static_cast<float>(i)));

    ASSERT_TRUE(test_support::writeWavFile(file, samples, 48000.0)) << file.getFullPathName();
}

SlotView viewOf(MonolithAmpProcessor& processor, Slot slot)
{
    auto& loader = processor.getIRLoader();
    return {loader.getDisplayName(slot), loader.getFilePath(slot)};
}

void PrintTo(const SlotView& view, std::ostream* os)
{
    *os << "{\"" << view.name << "\", \"" << view.path << "\"}";
}

ProcessorFixture::ProcessorFixture() : scratch("cinderpeak-state"), folder(scratch.getFolder()) {}

ProcessorFixture::~ProcessorFixture() = default;

juce::File ProcessorFixture::userFile(const juce::String& name) const
{
    const auto file = folder.getChildFile(name + ".wav");
    writeWav(file, 64);
    return file;
}
} // namespace state_test
