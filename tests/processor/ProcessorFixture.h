#pragma once

#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace state_test
{
using Slot = amp_dsp::DualIRLoader::Slot;

constexpr int loadTimeoutMilliseconds = 5000;
constexpr const char* stockNames[] = {"1x12 Open Ceramic", "1x12 Open Alnico", "4x12 Closed Heavy"};

using test_support::stateOf;
void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& state);
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& state);
using test_support::blockOf;
using test_support::xmlTextOf;

// Sets a parameter to a value in its own units (dB, Hz, choice index), the way a host does.
void setParameter(MonolithAmpProcessor& processor, const char* id, float value);
float parameterValue(MonolithAmpProcessor& processor, const char* id);
using test_support::valuesOf;

using test_support::deliverPendingMessages;

// Writes a short mono 32-bit float WAV at 48 kHz.
void writeWav(const juce::File& file, int length);

// What one cabinet slot plays and what a save stores for it.
struct SlotView
{
    juce::String name;
    juce::String path;

    bool operator==(const SlotView& other) const { return name == other.name && path == other.path; }
};

SlotView viewOf(MonolithAmpProcessor& processor, Slot slot);
void PrintTo(const SlotView& view, std::ostream* os);

// A processor and a folder for user impulse-response files, removed with the fixture.
class ProcessorFixture : public ::testing::Test
{
protected:
    ProcessorFixture();
    ~ProcessorFixture() override;

    juce::File userFile(const juce::String& name) const;

    test_support::TemporaryFolder scratch;
    const juce::File& folder;
    MonolithAmpProcessor processor;
};
} // namespace state_test
