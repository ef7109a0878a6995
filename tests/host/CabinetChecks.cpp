#include "Checks.h"
#include "ImpulseResponse.h"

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

void checkBypassChangesTheSound(CheckLog& log, juce::AudioPluginInstance& instance)
{
    auto* bypass = findParameter(instance, "cab_bypass");
    if (!log.expect(bypass != nullptr, "cab_bypass exists"))
        return;

    instance.setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    instance.prepareToPlay(testSampleRate, testBlockSize);
    pumpMessages(cabinetLoadMilliseconds);
    processSilence(instance, 4);

    const auto withCabinet = impulseResponseOf(instance);
    processSilence(instance, 100);
    log.expect(largestDifference(withCabinet, impulseResponseOf(instance)) < 1.0e-6,
               "the cabinets are in " + juce::String(cabinetLoadMilliseconds) + " ms after prepareToPlay");
    // Six seconds of silence, long enough for the chain to rest; the impulse wakes it where it stopped.
    processSilence(instance, 600);
    log.expect(largestDifference(withCabinet, impulseResponseOf(instance)) < 1.0e-6,
               "an impulse after six seconds of silence plays as one after a moment's");

    bypass->setValueNotifyingHost(1.0f);
    processSilence(instance, 100); // the change arrives, the bypass ramps, the tails die away
    const auto bypassed = impulseResponseOf(instance);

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
