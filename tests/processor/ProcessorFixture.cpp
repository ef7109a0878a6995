/*
 * Backs the processor tests with steps for restoring state, moving parameters, writing
 * impulse-response files and reading back a cabinet slot. The free functions work on whatever
 * processor they are given, while the fixture owns one along with its scratch folder. viewOf takes
 * a slot's name and path together, so a failed comparison prints both through PrintTo.
 */
#include "tests/processor/ProcessorFixture.h"

#include "tests/support/TestFiles.h"

#include <ostream>

namespace state_test
{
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
    // A failed assertion leaves only this helper: the test is marked failed, but its caller
    // carries on.
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float parameterValue(MonolithAmpProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue(id)->load();
}

void writeWav(const juce::File& file, int length)
{
    juce::AudioBuffer<float> samples(1, length);
    // Each sample is 0.9 times the one before: 0.5, 0.45, 0.405, down to about 0.0007 at sample
    // 63.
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

// The reference refers to the folder scratch holds, so scratch has to stay declared before folder
// in the class.
ProcessorFixture::ProcessorFixture() : scratch("cinderpeak-state"), folder(scratch.getFolder()) {}

ProcessorFixture::~ProcessorFixture() = default;

juce::File ProcessorFixture::userFile(const juce::String& name) const
{
    const auto file = folder.getChildFile(name + ".wav");
    writeWav(file, 64);
    return file;
}
} // namespace state_test
