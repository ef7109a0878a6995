#include "Checks.h"
#include "tests/support/OversamplingLatency.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#if JUCE_LINUX || JUCE_MAC
#include <unistd.h>
#endif

namespace host_checks
{
namespace
{
using test_support::oversamplingLatency;

// What the process writes to its standard error while the capture lives. JUCE's builds with assertions
// (a Debug build, or JUCE_LOG_ASSERTIONS) print "JUCE Assertion failure in <file>:<line>" there, in the
// plug-in's module as in the host's. POSIX only: elsewhere nothing is captured.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
#if JUCE_LINUX || JUCE_MAC
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        if (saved >= 0 && file.getFile().create().wasOk())
            if (auto* target = std::fopen(file.getFile().getFullPathName().toRawUTF8(), "w"))
            {
                redirected = dup2(fileno(target), STDERR_FILENO) >= 0;
                std::fclose(target);
            }
#endif
    }
    ~StandardErrorCapture()
    {
        finish();
    }

    bool isCapturing() const noexcept
    {
        return redirected;
    }

    // Ends the capture and returns what was written.
    juce::String finish()
    {
#if JUCE_LINUX || JUCE_MAC
        std::fflush(stderr);
        if (saved >= 0)
        {
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
        }
#endif
        return file.getFile().loadFileAsString();
    }

private:
    juce::TemporaryFile file;
    int saved = -1;
    bool redirected = false;
};

// Where the impulse went: "" when every sample of both channels is 0 but the one at `expected`,
// which is exactly 1.
juce::String misplacedImpulse(const juce::AudioBuffer<float>& buffer, int expected)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (buffer.getSample(c, n) != (n == expected ? 1.0f : 0.0f))
                return "channel " + juce::String(c) + ", sample " + juce::String(n) + ": " +
                       juce::String(buffer.getSample(c, n));
    return {};
}

// The host's bypass switched on through the plug-in's VST3 bypass parameter: an impulse comes out
// delayed by exactly the latency the plug-in reports, for every oversampling variant and at the usual
// rates, so that a host compensating that latency keeps the bypassed track in time.
void checkBypassedImpulses(CheckLog& log, juce::AudioPluginInstance& instance)
{
    auto* bypass = instance.getBypassParameter();
    auto* factor = findParameter(instance, "os_factor");
    auto* mode = findParameter(instance, "os_mode");
    if (!log.expect(bypass != nullptr, "the plug-in has a VST3 bypass parameter") ||
        !log.expect(factor != nullptr && mode != nullptr, "the oversampling choices are there"))
        return;

    constexpr int at = 5;
    for (const auto rate : {44100.0, 48000.0, 96000.0})
        for (int m = 0; m < 2; ++m)
            for (int f = 0; f < 3; ++f)
            {
                factor->setValueNotifyingHost(static_cast<float>(f) / 2.0f);
                mode->setValueNotifyingHost(static_cast<float>(m));
                instance.prepareToPlay(rate, testBlockSize);
                pumpMessages();
                const auto name = factor->getCurrentValueAsText() + ", " + mode->getCurrentValueAsText() +
                                  " at " + juce::String(rate) + " Hz";
                const auto latency = instance.getLatencySamples();
                log.expectEqual(latency, oversamplingLatency(f, m), "latency with " + name);

                bypass->setValueNotifyingHost(1.0f);
                juce::AudioBuffer<float> buffer(2, testBlockSize);
                buffer.clear();
                buffer.setSample(0, at, 1.0f);
                buffer.setSample(1, at, 1.0f);
                juce::MidiBuffer midi;
                StandardErrorCapture capture;
                instance.processBlock(buffer, midi);
                const auto printed = capture.finish();
                if (capture.isCapturing())
                    log.expect(!printed.contains("JUCE Assertion failure"),
                               "bypassed with " + name + ": no JUCE assertion fails", printed.trim());
                const auto misplaced = misplacedImpulse(buffer, at + latency);
                log.expect(misplaced.isEmpty(),
                           "bypassed with " + name + ": an impulse comes out " + juce::String(latency) +
                               " samples later",
                           misplaced);
                bypass->setValueNotifyingHost(0.0f);
                instance.releaseResources();
            }

    factor->setValueNotifyingHost(0.5f);
    mode->setValueNotifyingHost(0.0f);
}

float largestStep(const std::vector<float>& signal, size_t from, size_t to)
{
    float largest = 0.0f;
    for (auto n = std::max<size_t>(from, 1); n < to; ++n)
        largest = std::max(largest, std::abs(signal[n] - signal[n - 1]));
    return largest;
}

// A sine held while a JUCE host bypasses the plug-in (processBlockBypassed, which sets the VST3 bypass
// parameter), plays it and bypasses it again: no switch steps further than the steady output does.
void checkSwitchesAreClickFree(CheckLog& log, juce::AudioPluginInstance& instance)
{
    instance.setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    instance.prepareToPlay(testSampleRate, testBlockSize);
    pumpMessages(500); // the stock cabinets load

    constexpr int warmUp = 12, segment = 8;
    std::vector<bool> bypassed(warmUp + segment, false);
    bypassed.insert(bypassed.end(), segment, true);
    bypassed.insert(bypassed.end(), segment, false);
    bypassed.insert(bypassed.end(), segment, true);

    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    double phase = 0.0;
    for (const auto bypass : bypassed)
    {
        for (int n = 0; n < testBlockSize; ++n, phase += 0.0575)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, n, static_cast<float>(0.3 * std::sin(phase)));
        if (bypass)
            instance.processBlockBypassed(buffer, midi);
        else
            instance.processBlock(buffer, midi);
        output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + testBlockSize);
    }
    instance.releaseResources();

    // Each segment's last four blocks are steady; a crossfade lasts 15 ms.
    auto at = [](int block) { return static_cast<size_t>(block * testBlockSize); };
    float steady = 0.0f;
    for (const auto end : {warmUp + segment, warmUp + 2 * segment, warmUp + 3 * segment})
        steady = std::max(steady, largestStep(output, at(end - 4), at(end)));
    for (const auto switchBlock : {warmUp + segment, warmUp + 2 * segment, warmUp + 3 * segment})
    {
        const auto step = largestStep(output, at(switchBlock) - 1, at(switchBlock + 2));
        log.expect(step <= 1.1f * steady,
                   "bypass switched at block " + juce::String(switchBlock) + " without a click",
                   "largest step " + juce::String(step) + ", steady " + juce::String(steady));
    }
}
} // namespace

void checkBypass(CheckLog& log, HostedPlugin& plugin)
{
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    instance->setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    checkBypassedImpulses(log, *instance);
    checkSwitchesAreClickFree(log, *instance);
}
} // namespace host_checks
