#include "Checks.h"

#include <cmath>

namespace host_checks
{
namespace
{
// The built-in cabinets, in stock-index order: the choice texts of both stock parameters.
const char* const stockCabinetNames[] = {"1x12 Open Ceramic", "1x12 Open Alnico", "4x12 Closed Heavy"};
constexpr int numStockCabinets = 3;
// The plug-in loads its cabinets on a thread of its own after prepareToPlay; a host cannot ask when
// they are in, so the checks give them this long (they need a few milliseconds).
constexpr int cabinetLoadMilliseconds = 1000;
constexpr int impulseLength = 8 * testBlockSize;

void checkStockChoices(CheckLog& log, juce::AudioProcessor& instance, const char* parameterId)
{
    auto* parameter = findParameter(instance, parameterId);
    if (!log.expect(parameter != nullptr, juce::String(parameterId) + " exists"))
        return;

    log.expectEqual(parameter->getNumSteps(), numStockCabinets, juce::String(parameterId) + " choice count");
    for (int index = 0; index < numStockCabinets; ++index)
    {
        const auto value = static_cast<float>(index) / static_cast<float>(numStockCabinets - 1);
        log.expectEqual(parameter->getText(value, 128), stockCabinetNames[index],
                        juce::String(parameterId) + " choice " + juce::String(index));
    }
}

void processSilence(juce::AudioProcessor& instance, int numBlocks)
{
    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        instance.processBlock(buffer, midi);
    }
}

// Channel 0's answer to a unit impulse in both channels.
std::vector<float> renderImpulse(juce::AudioProcessor& instance)
{
    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> response;
    for (int start = 0; start < impulseLength; start += testBlockSize)
    {
        buffer.clear();
        if (start == 0)
        {
            buffer.setSample(0, 0, 1.0f);
            buffer.setSample(1, 0, 1.0f);
        }
        instance.processBlock(buffer, midi);
        response.insert(response.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + testBlockSize);
    }
    return response;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = juce::jmax(largest, std::abs(static_cast<double>(a[i]) - b[i]));
    return largest;
}

void checkBypassChangesTheSound(CheckLog& log, juce::AudioPluginInstance& instance)
{
    auto* bypass = findParameter(instance, "cab_bypass");
    if (!log.expect(bypass != nullptr, "cab_bypass exists"))
        return;

    instance.setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    instance.prepareToPlay(testSampleRate, testBlockSize);
    pumpMessages(cabinetLoadMilliseconds);
    processSilence(instance, 4);

    const auto withCabinet = renderImpulse(instance);
    processSilence(instance, 100);
    log.expect(largestDifference(withCabinet, renderImpulse(instance)) < 1.0e-6,
               "the cabinets are in " + juce::String(cabinetLoadMilliseconds) + " ms after prepareToPlay");

    bypass->setValueNotifyingHost(1.0f);
    processSilence(instance, 100); // the change arrives, the bypass ramps, the tails die away
    const auto bypassed = renderImpulse(instance);

    const auto difference = largestDifference(withCabinet, bypassed);
    log.info("largest difference between the impulse responses with and without the cabinet: " +
             juce::String(difference));
    log.expect(difference > 1.0e-3, "an impulse through the cabinet differs from one with cab_bypass on",
               juce::String(difference));

    bypass->setValueNotifyingHost(0.0f);
    instance.releaseResources();
}
} // namespace

void checkCabinet(CheckLog& log, HostedPlugin& plugin)
{
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    checkStockChoices(log, *instance, "ir_a_stock");
    checkStockChoices(log, *instance, "ir_b_stock");
    checkBypassChangesTheSound(log, *instance);
}
} // namespace host_checks
