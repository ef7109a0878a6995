#include "tools/render/OfflineRenderer.h"

#include "tools/render/OfflinePlayHead.h"

#include "processor/AmpPluginProcessorBase.h"

#include <cmath>

namespace amp_render
{
namespace
{
// A view of part of a buffer, without copying.
juce::AudioBuffer<float> sliceOf(juce::AudioBuffer<float>& buffer, int start, int length)
{
    return {buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length};
}

juce::AudioChannelSet channelSetFor(int numChannels)
{
    return juce::AudioChannelSet::canonicalChannelSet(numChannels);
}

// Reads the next part of the input into block, or silence once the input is used up.
void readInput(juce::PositionableAudioSource& input, juce::int64 position, juce::AudioBuffer<float>& block)
{
    const auto available =
        juce::jlimit<juce::int64>(0, block.getNumSamples(), input.getTotalLength() - position);
    block.clear();

    if (available > 0)
        input.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, static_cast<int>(available)));
}

// A host playing in real time hears the cabinets arrive a moment after the start; an offline render
// waits for them, so that every render of the same input is the same.
void waitForCabinets(juce::AudioProcessor& processor)
{
    constexpr int cabinetLoadTimeoutMilliseconds = 10000;
    if (auto* amp = dynamic_cast<amp_ui::AmpPluginProcessorBase*>(&processor))
        amp->getIRLoader().waitUntilLoaded(cabinetLoadTimeoutMilliseconds);
}
} // namespace

OfflineRenderer::OfflineRenderer(juce::AudioProcessor& processorToDrive) : processor(processorToDrive) {}

juce::String OfflineRenderer::configureBuses(int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(channelSetFor(channels));
    layout.outputBuses.add(channelSetFor(channels));

    // setBusesLayout accepts the layout already in place without asking the processor, so ask it first.
    if (!processor.checkBusesLayoutSupported(layout) || !processor.setBusesLayout(layout) ||
        processor.getTotalNumInputChannels() != channels || processor.getTotalNumOutputChannels() != channels)
        return "the plug-in does not accept " + juce::String(channels) + "-channel input and output";

    numChannels = channels;
    return {};
}

juce::int64 OfflineRenderer::tailSamples(double sampleRate) const
{
    const auto seconds = processor.getTailLengthSeconds();
    const auto clamped = std::isnan(seconds) ? 0.0 : juce::jlimit(0.0, maxTailSeconds, seconds);
    return static_cast<juce::int64>(std::ceil(clamped * sampleRate));
}

RenderReport OfflineRenderer::render(juce::PositionableAudioSource& input, const RenderSettings& settings,
                                     const BlockSink& sink, const ProgressCallback& progress)
{
    jassert(numChannels > 0); // configureBuses comes first

    OfflinePlayHead playHead(settings.sampleRate);
    prepare(settings, playHead, input);

    RenderReport report;
    report.latencySamples = juce::jmax(0, processor.getLatencySamples());
    const auto tail = settings.renderTail ? tailSamples(settings.sampleRate) : 0;
    const auto totalToProcess = input.getTotalLength() + tail + report.latencySamples;
    juce::AudioBuffer<float> buffer(numChannels, settings.blockSize);

    for (juce::int64 position = 0; position < totalToProcess && report.ok();)
    {
        const auto length = static_cast<int>(
            juce::jmin(static_cast<juce::int64>(settings.blockSize), totalToProcess - position));
        auto block = sliceOf(buffer, 0, length);

        readInput(input, position, block);
        playHead.setTimeInSamples(position);
        processBlock(block);
        deliver(block, position, sink, report);
        position += length;

        if (progress)
            progress(static_cast<double>(position) / static_cast<double>(totalToProcess));
    }

    release(input);
    return report;
}

void OfflineRenderer::prepare(const RenderSettings& settings, juce::AudioPlayHead& playHead,
                              juce::PositionableAudioSource& input)
{
    processor.setPlayHead(&playHead);
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(settings.sampleRate, settings.blockSize);
    processor.prepareToPlay(settings.sampleRate, settings.blockSize);
    waitForCabinets(processor);
    input.prepareToPlay(settings.blockSize, settings.sampleRate);
    input.setNextReadPosition(0);
}

void OfflineRenderer::release(juce::PositionableAudioSource& input)
{
    input.releaseResources();
    processor.releaseResources();
    processor.setPlayHead(nullptr);
}

// Hands the block on to the sink, less any part that comes before the processor's latency has
// passed: that part belongs before the start of the input.
void OfflineRenderer::deliver(juce::AudioBuffer<float>& block, juce::int64 position, const BlockSink& sink,
                              RenderReport& report)
{
    const auto length = block.getNumSamples();
    const auto skip =
        static_cast<int>(juce::jlimit<juce::int64>(0, length, report.latencySamples - position));
    auto kept = sliceOf(block, skip, length - skip);
    if (kept.getNumSamples() == 0)
        return;

    report.nonFiniteSamples += replaceNonFinite(kept);
    report.overloadedSamples += countOverloads(kept);
    if (!sink(kept))
        report.error = "could not write the output";
    else
        report.samplesWritten += kept.getNumSamples();
}

void OfflineRenderer::processBlock(juce::AudioBuffer<float>& block)
{
    midi.clear();
    const juce::ScopedLock lock(processor.getCallbackLock());

    // A suspended processor is not called; the host plays silence instead.
    if (processor.isSuspended())
        block.clear();
    else
        processor.processBlock(block, midi);
}

juce::int64 OfflineRenderer::countOverloads(const juce::AudioBuffer<float>& block)
{
    juce::int64 count = 0;
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer(channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
            count += std::abs(samples[i]) > 1.0f ? 1 : 0;
    }
    return count;
}

juce::int64 OfflineRenderer::replaceNonFinite(juce::AudioBuffer<float>& block)
{
    juce::int64 count = 0;

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer(channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            if (!std::isfinite(samples[i]))
            {
                samples[i] = 0.0f;
                ++count;
            }
        }
    }

    return count;
}
} // namespace amp_render
