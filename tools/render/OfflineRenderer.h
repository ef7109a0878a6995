#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace amp_render
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool renderTail = true;
};

struct RenderReport
{
    juce::int64 samplesWritten = 0;    // per channel
    juce::int64 nonFiniteSamples = 0;  // replaced with silence before they reached the sink
    juce::int64 overloadedSamples = 0; // beyond full scale, so clipped by a fixed-point file
    int latencySamples = 0;            // removed from the start of the output
    juce::String error;

    bool ok() const { return error.isEmpty(); }
};

// Drives a processor over an input the way a host's offline bounce does: bus layout, non-realtime
// mode, rate and block size, prepareToPlay, blocks of at most blockSize samples under the callback
// lock with a running play head, the processor's tail after the input, releaseResources. The
// output is aligned with the input: the processor's reported latency is rendered past the end and
// dropped from the start.
class OfflineRenderer
{
public:
    // Receives each finished block of output; returns false if it could not take it.
    using BlockSink = std::function<bool(const juce::AudioBuffer<float>& block)>;
    // Told the fraction of the render done after each block.
    using ProgressCallback = std::function<void(double fraction)>;

    // The longest tail rendered, for processors that report an endless one.
    static constexpr double maxTailSeconds = 30.0;

    explicit OfflineRenderer(juce::AudioProcessor& processorToDrive);

    // Gives the processor one main input and one main output of numChannels channels each, before
    // it is prepared. Returns an error if the processor does not accept that layout.
    juce::String configureBuses(int numChannels);

    RenderReport render(juce::PositionableAudioSource& input, const RenderSettings& settings,
                        const BlockSink& sink, const ProgressCallback& progress = {});

    // Samples of tail the processor asks for at sampleRate.
    juce::int64 tailSamples(double sampleRate) const;

private:
    void prepare(const RenderSettings& settings, juce::AudioPlayHead& playHead,
                 juce::PositionableAudioSource& input);
    void release(juce::PositionableAudioSource& input);
    void processBlock(juce::AudioBuffer<float>& block);
    void deliver(juce::AudioBuffer<float>& block, juce::int64 position, const BlockSink& sink,
                 RenderReport& report);
    static juce::int64 replaceNonFinite(juce::AudioBuffer<float>& block);
    static juce::int64 countOverloads(const juce::AudioBuffer<float>& block);

    juce::AudioProcessor& processor;
    juce::MidiBuffer midi;
    int numChannels = 0;
};
} // namespace amp_render
