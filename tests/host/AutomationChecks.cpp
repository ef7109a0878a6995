#include "Checks.h"
#include "tests/support/OversamplingLatency.h"

#include "tests/support/RealtimeGuard.h"

#include <juce_dsp/juce_dsp.h>

#include <thread>

namespace host_checks
{
namespace
{
using test_support::oversamplingLatency;

// What the audio thread did in its busiest block of a run.
struct BlockCalls
{
    int allocations = 0;
    int frees = 0;
    int locks = 0;
    int pluginLocks = 0; // taken by the plug-in module's own code
    int waits = 0;

    juce::String describe() const
    {
        return juce::String(allocations) + " allocations, " + juce::String(frees) + " frees, " +
               juce::String(locks) + " locks (" + juce::String(pluginLocks) + " in the plug-in), " +
               juce::String(waits) + " waits";
    }
    bool operator==(const BlockCalls& other) const
    {
        return allocations == other.allocations && frees == other.frees && locks == other.locks &&
               pluginLocks == other.pluginLocks && waits == other.waits;
    }
};

constexpr int blocksPerRun = 8;

// The first block a thread plays, and the busiest of the blocks after it.
struct RunCalls
{
    BlockCalls first, busiest;
};

// Plays blocks on a thread of its own, as a host's audio thread does, the host moving the named
// parameters between two of their values before every block (each change then reaches the plug-in
// inside that block's process call). The first block of a new thread is apart: glibc makes the
// thread's copy of the plug-in module's thread-local data on first use (the module is loaded with
// dlopen), and JUCE's hosting side sizes its buffers.
RunCalls automate(juce::AudioProcessor& instance, const std::vector<juce::AudioProcessorParameter*>& moved)
{
    RunCalls run;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, testBlockSize);
            juce::MidiBuffer midi;
            for (int block = 0; block < blocksPerRun; ++block)
            {
                for (auto* parameter : moved)
                    parameter->setValue(block % 2 == 0 ? 1.0f : 0.0f);
                buffer.clear();

                RealtimeGuard guard;
                instance.processBlock(buffer, midi);
                const auto counts = guard.counts();
                if (block == 0)
                {
                    run.first = {counts.allocations, counts.frees, counts.locks, counts.moduleLocks,
                                 counts.waits};
                    continue;
                }
                auto& busiest = run.busiest;
                busiest.allocations = juce::jmax(busiest.allocations, counts.allocations);
                busiest.frees = juce::jmax(busiest.frees, counts.frees);
                busiest.locks = juce::jmax(busiest.locks, counts.locks);
                busiest.pluginLocks = juce::jmax(busiest.pluginLocks, counts.moduleLocks);
                busiest.waits = juce::jmax(busiest.waits, counts.waits);
            }
        });
    audio.join();
    return run;
}

std::vector<juce::AudioProcessorParameter*> parametersOf(CheckLog& log, juce::AudioProcessor& instance,
                                                         std::initializer_list<const char*> ids)
{
    std::vector<juce::AudioProcessorParameter*> found;
    for (const auto* id : ids)
        if (auto* parameter = findParameter(instance, id);
            log.expect(parameter != nullptr, juce::String(id) + " exists"))
            found.push_back(parameter);
    return found;
}

std::vector<float> impulseResponse(juce::AudioProcessor& instance)
{
    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> response;
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample(0, 0, 1.0f);
        instance.processBlock(buffer, midi);
        response.insert(response.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + testBlockSize);
    }
    return response;
}

void playSilence(juce::AudioProcessor& instance, int numBlocks)
{
    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        instance.processBlock(buffer, midi);
    }
}

// JUCE's VST3 wrapper applies a host's automation inside process, so the plug-in's listener runs on
// the audio thread. Moving the parameters the plug-in acts on (stock cabinets, oversampling) must cost
// that thread exactly what moving as many plain knobs costs, which is JUCE's own work: in the plug-in
// module, the wrapper's callback lock, and around every parameter's listeners JUCE's two listener-list
// locks. (The hosting side's locks and the convolution's allocations are the same in every block.)
void checkAudioThreadCalls(CheckLog& log, juce::AudioProcessor& instance)
{
    const auto plain = parametersOf(log, instance, {"mn_gain", "mn_bass", "mn_middle", "mn_treble"});
    const auto listened = parametersOf(log, instance, {"ir_a_stock", "ir_b_stock", "os_factor", "os_mode"});
    if (plain.size() != 4 || listened.size() != 4)
        return;

    const auto watching = RealtimeGuard::watchModule("Cinderpeak");
    const auto stillRun = automate(instance, {});
    const auto still = stillRun.busiest;
    const auto knobs = automate(instance, plain).busiest;
    const auto dispatched = automate(instance, listened).busiest;
    log.info("a new audio thread's first block: " + stillRun.first.describe());
    log.info("busiest block with nothing moving: " + still.describe());
    log.info("busiest block with four knobs moving: " + knobs.describe());
    log.info("busiest block with both stock choices and both oversampling choices moving: " +
             dispatched.describe());

    if (RealtimeGuard::reach() != RealtimeGuard::Reach::everyModule)
    {
        log.info("this build does not count the audio thread's calls in every module (not Linux, or under "
                 "a sanitizer)");
        return;
    }
    log.expect(watching, "the plug-in module is found among the loaded modules");
    log.expect(still.pluginLocks == 1 && still.waits == 0,
               "a block takes one lock in the plug-in, the wrapper's callback lock, and waits for nothing",
               still.describe());
    // JUCE 7.0.5's wrapper copied each bus's channel map, and so allocated and freed, in every block
    // (cmake/juce-patches/juce-7.0.5-vst3-common.patch).
    log.expect(still.allocations == 0 && still.frees == 0 && knobs.allocations == 0 && knobs.frees == 0 &&
                   dispatched.allocations == 0 && dispatched.frees == 0,
               "after its first block, a block allocates and frees nothing, automated or not",
               still.describe() + "; " + knobs.describe() + "; " + dispatched.describe());
    log.expect(dispatched == knobs,
               "automating the stock and oversampling choices costs the audio thread what knobs cost",
               dispatched.describe());
}

// What the host automated on the audio thread arrives through the message thread: the latency of the
// chosen oversampling and the chosen cabinet, as when the same choices are made on the message thread.
void checkAutomationArrives(CheckLog& log, HostedPlugin& plugin)
{
    auto automated = plugin.createInstance(log);
    auto chosen = plugin.createInstance(log);
    if (automated == nullptr || chosen == nullptr)
        return;

    for (auto* instance : {automated.get(), chosen.get()})
    {
        instance->setBusesLayout(
            makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        instance->prepareToPlay(testSampleRate, testBlockSize);
    }
    pumpMessages(500);

    // ir_a_stock to "1x12 Open Ceramic", os_factor to 8x, os_mode to linear phase.
    const std::pair<const char*, float> choices[] = {
        {"ir_a_stock", 0.0f}, {"os_factor", 1.0f}, {"os_mode", 1.0f}};
    std::vector<juce::AudioProcessorParameter*> moved;
    for (const auto& [id, value] : choices)
    {
        auto* onAudioThread = findParameter(*automated, id);
        auto* onMessageThread = findParameter(*chosen, id);
        if (!log.expect(onAudioThread != nullptr && onMessageThread != nullptr, juce::String(id) + " exists"))
            return;
        onAudioThread->setValue(value);
        onMessageThread->setValueNotifyingHost(value);
    }
    std::thread audio([&] { playSilence(*automated, 1); });
    audio.join();

    const auto expectedLatency = oversamplingLatency(2, 1);
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (automated->getLatencySamples() != expectedLatency &&
           juce::Time::getMillisecondCounter() < deadline)
        pumpMessages(20);
#if JUCE_WINDOWS
    // Under Wine, JUCE's host sees no latency change made during playback, also not one made on the
    // message thread (the chosen instance), which this build does no differently from before: only
    // prepareToPlay's report arrives. Shown, not judged, until that is understood.
    log.info("latency seen under Wine after the change: " + juce::String(automated->getLatencySamples()) +
             " automated on the audio thread, " + juce::String(chosen->getLatencySamples()) +
             " set on the message thread, " + juce::String(expectedLatency) + " expected");
#else
    log.expectEqual(automated->getLatencySamples(), expectedLatency,
                    "the latency of 8x linear phase, automated on the audio thread");
#endif

    pumpMessages(1000); // the cabinets load
    for (auto* instance : {automated.get(), chosen.get()})
        playSilence(*instance, 200);
    const auto a = impulseResponse(*automated);
    const auto b = impulseResponse(*chosen);
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = juce::jmax(largest, std::abs(static_cast<double>(a[i]) - b[i]));
    log.expect(largest < 1.0e-6, "the automated instance plays what one set on the message thread plays",
               juce::String(largest));
}
} // namespace

void checkAutomation(CheckLog& log, HostedPlugin& plugin)
{
    if (auto instance = plugin.createInstance(log))
    {
        instance->setBusesLayout(
            makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        instance->prepareToPlay(testSampleRate, testBlockSize);
        pumpMessages(500);
        checkAudioThreadCalls(log, *instance);
        instance->releaseResources();
    }
    checkAutomationArrives(log, plugin);
}
} // namespace host_checks
