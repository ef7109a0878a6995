#include "Checks.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iterator>

namespace host_checks
{
namespace
{
// Hosts send blocks shorter than the prepared size, down to a single sample.
constexpr int blockSizes[] = {512, 512, 64, 1, 333, 512, 511, 17, 512, 512};

class SineSource
{
public:
    explicit SineSource(double sampleRate)
        : increment(juce::MathConstants<double>::twoPi * 440.0 / sampleRate)
    {
    }

    void fill(juce::AudioBuffer<float>& buffer, int numChannels)
    {
        for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
        {
            const auto value = static_cast<float>(0.5 * std::sin(phase));
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample(channel, sample, value);
            phase += increment;
        }
    }

private:
    double increment;
    double phase = 0.0;
};

// Returns where the first non-finite output sample was, or an empty string.
juce::String findNonFinite(const juce::AudioBuffer<float>& buffer, int numChannels, int block)
{
    for (int channel = 0; channel < numChannels; ++channel)
        for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
            if (!std::isfinite(buffer.getSample(channel, sample)))
                return "block " + juce::String(block) + ", channel " + juce::String(channel) + ", sample " +
                       juce::String(sample) + ": " + juce::String(buffer.getSample(channel, sample));
    return {};
}

struct SineRun
{
    juce::String nonFinite; // where the first non-finite output sample was, or empty
    float peak = 0.0f;      // the loudest output sample
};

// Feeds the prepared instance a sine in blocks of varying size.
SineRun processSine(juce::AudioPluginInstance& instance, double sampleRate)
{
    SineRun run;
    const auto ins = instance.getTotalNumInputChannels();
    const auto outs = instance.getTotalNumOutputChannels();
    SineSource sine(sampleRate);
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    for (int block = 0; block < int(std::size(blockSizes)); ++block)
    {
        buffer.setSize(juce::jmax(ins, outs), blockSizes[block]);
        buffer.clear();
        sine.fill(buffer, ins);
        midi.clear();
        instance.processBlock(buffer, midi);

        run.nonFinite = findNonFinite(buffer, outs, block);
        if (run.nonFinite.isNotEmpty())
            return run;
        for (int channel = 0; channel < outs; ++channel)
            run.peak = juce::jmax(run.peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    }

    return run;
}

struct ProcessingCase
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    double sampleRate;
};

void checkLayoutProcesses(CheckLog& log, juce::AudioPluginInstance& instance,
                          const ProcessingCase& processingCase)
{
    const auto layout = makeLayout(processingCase.input, processingCase.output);
    const auto name = describe(layout) + " at " + juce::String(processingCase.sampleRate) + " Hz";

    if (!log.expect(instance.setBusesLayout(layout), name + " applies"))
        return;

    instance.prepareToPlay(processingCase.sampleRate, testBlockSize);
    const auto run = processSine(instance, processingCase.sampleRate);
    log.expect(run.nonFinite.isEmpty(), name + ": a 440 Hz sine gives finite output", run.nonFinite);
    if (processingCase.input != juce::AudioChannelSet::disabled())
        log.expect(run.peak > 0.01f, name + ": the amplified sine is not silent", juce::String(run.peak));
    instance.releaseResources();
}

// Every control at one end of its range at once is where a model is most likely to blow up.
void checkExtremeSettingsProcess(CheckLog& log, juce::AudioPluginInstance& instance, float normalisedValue,
                                 const juce::String& name)
{
    instance.setBusesLayout(makeLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    instance.prepareToPlay(testSampleRate, testBlockSize);

    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            parameter->setValueNotifyingHost(normalisedValue);

    const auto run = processSine(instance, testSampleRate);
    log.expect(run.nonFinite.isEmpty(), "every control at its " + name + ": finite output", run.nonFinite);
    instance.releaseResources();
}

void checkReportedTiming(CheckLog& log, juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay(testSampleRate, testBlockSize);
    // The latency reaches the host through the message thread.
    pumpMessages();

    const auto latency = instance.getLatencySamples();
    log.info("latency " + juce::String(latency) + " samples at 48 kHz");
    log.expect(latency >= 0 && latency < int(testSampleRate), "latency is under a second",
               juce::String(latency) + " samples");

    // The host reads the tail in samples and divides by the rate, so allow one sample.
    log.expectNear(instance.getTailLengthSeconds(), 2.5, 1.0 / testSampleRate, "tail length in seconds");
    instance.releaseResources();
}
// The latency a host sees for each oversampling variant, prepared with that variant selected: the
// variant's own filter delay, rounded.
void checkLatencyOfEveryVariant(CheckLog& log, juce::AudioPluginInstance& instance)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    auto* factor = findParameter(instance, "os_factor");
    auto* mode = findParameter(instance, "os_mode");
    if (!log.expect(factor != nullptr && mode != nullptr, "the oversampling choices are there"))
        return;

    for (int m = 0; m < 2; ++m)
        for (int f = 0; f < 3; ++f)
        {
            factor->setValueNotifyingHost((float)f / 2.0f);
            mode->setValueNotifyingHost((float)m);
            instance.prepareToPlay(testSampleRate, testBlockSize);
            pumpMessages();

            Oversampling reference(2, (size_t)f + 1,
                                   m == 0 ? Oversampling::filterHalfBandPolyphaseIIR
                                          : Oversampling::filterHalfBandFIREquiripple,
                                   true, false);
            const auto expected = (juce::int64)std::lround(reference.getLatencyInSamples());
            log.expectEqual((juce::int64)instance.getLatencySamples(), expected,
                            "latency with " + factor->getCurrentValueAsText() + ", " +
                                mode->getCurrentValueAsText());
            instance.releaseResources();
        }

    factor->setValueNotifyingHost(0.5f);
    mode->setValueNotifyingHost(0.0f);
}
} // namespace

void checkProcessing(CheckLog& log, HostedPlugin& plugin)
{
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    log.expect(!instance->acceptsMidi(), "accepts no MIDI");
    log.expect(!instance->producesMidi(), "produces no MIDI");
    checkReportedTiming(log, *instance);
    checkLatencyOfEveryVariant(log, *instance);

    using Set = juce::AudioChannelSet;
    // Re-preparing at another rate is part of each case: hosts do that between sessions.
    const ProcessingCase cases[] = {
        {Set::stereo(), Set::stereo(), 48000.0},
        {Set::mono(), Set::stereo(), 48000.0},
        {Set::mono(), Set::mono(), 44100.0},
        {Set::stereo(), Set::mono(), 96000.0},
        // The input bus switched off by the host: the plug-in processes silence.
        {Set::disabled(), Set::stereo(), 48000.0},
    };

    for (const auto& processingCase : cases)
        checkLayoutProcesses(log, *instance, processingCase);

    checkExtremeSettingsProcess(log, *instance, 1.0f, "maximum");
    checkExtremeSettingsProcess(log, *instance, 0.0f, "minimum");
}
} // namespace host_checks
