#include "Checks.h"
#include "ExpectedParameters.h"
#include "HostStateBlock.h"
#include "ImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace host_checks
{
namespace
{
using host_state::componentStateOf;
using host_state::wrapAsHostState;

constexpr int maxTextLength = 128;
// The plug-in loads its cabinets on a thread of its own after prepareToPlay; they need a few ms.
constexpr int cabinetLoadMilliseconds = 1000;

juce::MemoryBlock saveState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    return state;
}

void restoreState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation(state.getData(), int(state.getSize()));
    pumpMessages();
}

// The plug-in's own XML inside a host state; nullptr when there is none.
std::unique_ptr<juce::XmlElement> pluginXmlOf(const juce::MemoryBlock& hostState)
{
    const auto component = componentStateOf(hostState);
    return juce::AudioProcessor::getXmlFromBinary(component.getData(), int(component.getSize()));
}

// The host state with the slots' paths replaced: what a project that used these files holds.
juce::MemoryBlock withSlotPaths(const juce::MemoryBlock& hostState, const juce::String& pathA,
                                const juce::String& pathB)
{
    auto xml = pluginXmlOf(hostState);
    if (xml == nullptr)
        return {};

    xml->setAttribute("irAPath", pathA);
    xml->setAttribute("irBPath", pathB);
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary(*xml, component);
    return wrapAsHostState(component);
}

bool writeImpulseResponse(const juce::File& file)
{
    juce::AudioBuffer<float> samples(1, 2048);
    juce::Random random(57);
    for (int i = 0; i < samples.getNumSamples(); ++i)
        samples.setSample(0, i, (random.nextFloat() - 0.5f) * std::exp(-0.004f * float(i)));

    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), 48000.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
}

// Moves every one of the plug-in's parameters off its default onto a value of its grid, with the
// cabinet left in and both slots heard.
bool changeEveryParameter(CheckLog& log, juce::AudioPluginInstance& instance)
{
    bool allFound = true;
    for (const auto& expected : expectedParameters)
    {
        auto* parameter = findParameter(instance, expected.id);
        allFound = log.expect(parameter != nullptr, juce::String("finds ") + expected.id) && allFound;
        if (parameter == nullptr)
            continue;

        const auto current = parameter->getValue();
        auto value = current < 0.5f ? 0.75f : 0.25f;
        if (expected.numSteps > 1)
        {
            const auto last = expected.numSteps - 1;
            value = float((juce::roundToInt(current * float(last)) + 1) % expected.numSteps) / float(last);
        }
        if (juce::String(expected.id) == "cab_bypass")
            value = 0.0f;
        if (juce::String(expected.id) == "ir_blend")
            value = 0.5f;
        parameter->setValueNotifyingHost(value);
    }
    return allFound;
}

void checkSameParameters(CheckLog& log, juce::AudioPluginInstance& original,
                         juce::AudioPluginInstance& restored)
{
    for (const auto& expected : expectedParameters)
    {
        auto* want = findParameter(original, expected.id);
        auto* got = findParameter(restored, expected.id);
        if (!log.expect(want != nullptr && got != nullptr, juce::String("finds ") + expected.id))
            continue;

        const auto wantText = want->getText(want->getValue(), maxTextLength);
        const auto gotText = got->getText(got->getValue(), maxTextLength);
        log.expect(std::abs(got->getValue() - want->getValue()) <= 1.0e-5f && gotText == wantText,
                   juce::String("restored ") + expected.id + " is \"" + wantText + "\"",
                   gotText == wantText ? "" : "shows \"" + gotText + "\"");
    }
}

// Channel 0's answer to a unit impulse in both channels, once the cabinets are in.
std::vector<float> renderImpulse(juce::AudioPluginInstance& instance)
{
    instance.setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    instance.prepareToPlay(testSampleRate, testBlockSize);
    pumpMessages(cabinetLoadMilliseconds);

    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 100; ++block) // smoothers settle, any crossfade ends
    {
        buffer.clear();
        instance.processBlock(buffer, midi);
    }

    auto response = impulseResponseOf(instance);
    instance.releaseResources();
    return response;
}

void checkSlotPaths(CheckLog& log, const juce::MemoryBlock& hostState, const juce::String& pathA,
                    const juce::String& pathB, const juce::String& context)
{
    const auto xml = pluginXmlOf(hostState);
    if (!log.expect(xml != nullptr, context + ": holds the plug-in's XML"))
        return;

    log.expectEqual(xml->getStringAttribute("irAPath", "<absent>"), pathA, context + ": irAPath");
    log.expectEqual(xml->getStringAttribute("irBPath", "<absent>"), pathB, context + ": irBPath");
}

void checkRestore(CheckLog& log, HostedPlugin& plugin, const juce::File& folder)
{
    auto original = plugin.createInstance(log);
    auto restored = plugin.createInstance(log);
    auto withoutFile = plugin.createInstance(log);
    if (original == nullptr || restored == nullptr || withoutFile == nullptr ||
        !changeEveryParameter(log, *original))
        return;

    // Slot B uses a file of the user's; slot A one on a drive that is not mounted now.
    const auto fileB = folder.getChildFile("Cab B.wav");
    const auto missingA = folder.getChildFile("unmounted").getChildFile("Cab A.wav").getFullPathName();
    if (!log.expect(writeImpulseResponse(fileB), "writes an impulse response to " + fileB.getFullPathName()))
        return;

    restoreState(*original, withSlotPaths(saveState(*original), missingA, fileB.getFullPathName()));
    const auto saved = saveState(*original);
    checkSlotPaths(log, saved, missingA, fileB.getFullPathName(), "saved");

    restoreState(*restored, saved);
    checkSameParameters(log, *original, *restored);
    const auto savedAgain = saveState(*restored);
    checkSlotPaths(log, savedAgain, missingA, fileB.getFullPathName(), "saved after the restore");
    log.expect(componentStateOf(savedAgain) == componentStateOf(saved),
               "a save after the restore gives the plug-in's restored block byte for byte");

    // The restored instance sounds like the original, and the file in slot B is part of that sound. The
    // gate is opened wide so that the impulse's tail is not gated away.
    restoreState(*withoutFile, withSlotPaths(saved, missingA, {}));
    for (auto* instance : {original.get(), restored.get(), withoutFile.get()})
        if (auto* gate = findParameter(*instance, "gate_threshold"))
            gate->setValueNotifyingHost(0.0f);
    const auto originalSound = renderImpulse(*original);
    const auto restoredDifference = largestDifference(renderImpulse(*restored), originalSound);
    const auto stockDifference = largestDifference(renderImpulse(*withoutFile), originalSound);
    log.info("largest impulse-response difference from the original: restored " +
             juce::String(restoredDifference) + ", with slot B on its stock cabinet " +
             juce::String(stockDifference));
    log.expect(restoredDifference < 1.0e-6, "the restored instance sounds like the original",
               juce::String(restoredDifference));
    log.expect(stockDifference > 1.0e-3, "slot B's file is heard in that sound",
               juce::String(stockDifference));
}
// A host may leave a switch between its steps (0.31 plays as off) or a choice between two of its
// items; after a restore of a state in which each is at a value it already rounds to, the host must
// read that value exactly, not the number it sent.
void checkSteppedValuesAfterRestore(CheckLog& log, HostedPlugin& plugin)
{
    struct InBetween
    {
        const char* id;
        float sent;     // normalised
        float restored; // normalised
    };
    const InBetween cases[] = {
        {"mn_master_bypass", 0.31f, 0.0f}, {"cab_bypass", 0.31f, 0.0f}, {"ir_phase_invert", 0.31f, 0.0f},
        {"cab_bypass", 0.69f, 1.0f},       {"os_factor", 0.6f, 0.5f},
    };

    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;
    instance->prepareToPlay(testSampleRate, testBlockSize);

    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    for (const auto& testCase : cases)
    {
        auto* parameter = findParameter(*instance, testCase.id);
        if (!log.expect(parameter != nullptr, juce::String("finds ") + testCase.id))
            continue;

        parameter->setValueNotifyingHost(testCase.restored);
        buffer.clear();
        instance->processBlock(buffer, midi);
        const auto saved = saveState(*instance);

        parameter->setValueNotifyingHost(testCase.sent);
        buffer.clear();
        instance->processBlock(buffer, midi);
        pumpMessages();

        restoreState(*instance, saved);
        const auto readBack = parameter->getValue();
        log.expect(readBack == testCase.restored,
                   juce::String(testCase.id) + " sent as " + juce::String(testCase.sent) + " reads " +
                       juce::String(testCase.restored) + " after the restore",
                   "reads " + juce::String(readBack));
    }
    instance->releaseResources();
}
} // namespace

void checkStateRestore(CheckLog& log, HostedPlugin& plugin)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("cinderpeak-restore-" + juce::Uuid().toString());
    if (!log.expect(folder.createDirectory().wasOk(), "creates " + folder.getFullPathName()))
        return;

    checkRestore(log, plugin, folder);
    checkSteppedValuesAfterRestore(log, plugin);
    folder.deleteRecursively();
}
} // namespace host_checks
