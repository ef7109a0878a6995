/*
 * Passes audio through while recording how it is driven, with optional latency and NaNs injected
 * on request. Preparation resets the delay line and the NaN count but keeps the record. Each block
 * is recorded first, then delayed, then given its NaNs, so the NaNs never enter the delay line.
 */
#include "RecordingProcessor.h"

#include <limits>

RecordingProcessor::RecordingProcessor(RecordingBehaviour behaviourToUse)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      behaviour(behaviourToUse)
{
}

void RecordingProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    record.prepared = true;
    record.preparedNonRealtime = isNonRealtime();
    record.preparedRate = sampleRate;
    record.preparedBlockSize = maximumExpectedSamplesPerBlock;

    setLatencySamples(behaviour.latencySamples);
    // Sized from the current layout, so buses must be set before preparing. At least one sample
    // keeps the modulo in delay from dividing by zero.
    delayLine.setSize(getTotalNumInputChannels(), juce::jmax(1, behaviour.latencySamples));
    delayLine.clear();
    delayPosition = 0;
    nonFiniteLeft = behaviour.nonFiniteSamplesToEmit;
}

void RecordingProcessor::releaseResources()
{
    record.released = true;
}

void RecordingProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    recordBlock(buffer);
    if (behaviour.latencySamples > 0)
        delay(buffer);

    // Counts down, so 5 fills samples 4 to 0. A block shorter than the count gets none, and the
    // count waits for a longer one.
    for (; nonFiniteLeft > 0 && nonFiniteLeft <= buffer.getNumSamples(); --nonFiniteLeft)
        buffer.setSample(0, nonFiniteLeft - 1, std::numeric_limits<float>::quiet_NaN());
}

void RecordingProcessor::recordBlock(const juce::AudioBuffer<float>& buffer)
{
    record.processedBeforePrepare |= !record.prepared;
    record.blockSizes.push_back(buffer.getNumSamples());
    record.channelsSeen = buffer.getNumChannels();

    const auto* playHead = getPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::nullopt;
    // -1 marks a missing play head, position or sample time.
    record.playHeadTimes.push_back(position.hasValue() ? position->getTimeInSamples().orFallback(-1) : -1);
}

void RecordingProcessor::delay(juce::AudioBuffer<float>& buffer)
{
    const auto length = delayLine.getNumSamples();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            // Reading before overwriting delays by the full length: with 37 slots, sample 0 comes
            // out at sample 37, across blocks too.
            const auto delayed = delayLine.getSample(channel, delayPosition);
            delayLine.setSample(channel, delayPosition, buffer.getSample(channel, i));
            buffer.setSample(channel, i, delayed);
        }
        delayPosition = (delayPosition + 1) % length;
    }
}

bool RecordingProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto isMonoOrStereo = in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    return behaviour.acceptsAnyLayout && isMonoOrStereo && layouts.getMainOutputChannelSet() == in;
}
