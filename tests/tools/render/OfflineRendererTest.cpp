/*
 * Runs the offline renderer against a recording processor and checks both the audio that comes out
 * and the calls the processor saw. Audio goes from a memory source through the renderer to a sink
 * that appends each block to one buffer, while the processor keeps its own record of preparation,
 * block sizes and play head times. Buses are configured before rendering, because the processor
 * sizes its delay line from the layout when it is prepared. The processor's braces give, in order,
 * tail seconds, latency, number of NaNs and whether it accepts layouts.
 */
#include "tools/render/OfflineRenderer.h"
#include "RecordingProcessor.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using amp_render::OfflineRenderer;
using amp_render::RenderReport;
using amp_render::RenderSettings;

namespace
{
// Renders audio through the processor and collects what reaches the sink.
struct Rendered
{
    RenderReport report;
    juce::AudioBuffer<float> output;
    int sinkCalls = 0;
};

// A refused layout is only a non-fatal failure here, so the render still runs and the caller's own
// assertions decide the rest.
Rendered renderThrough(juce::AudioProcessor& processor, juce::AudioBuffer<float> input,
                       RenderSettings settings)
{
    Rendered rendered;
    // Starts with the input's channels and no samples, so the current length is also the write
    // position of the next block.
    rendered.output.setSize(input.getNumChannels(), 0);

    OfflineRenderer renderer(processor);
    const auto error = renderer.configureBuses(input.getNumChannels());
    EXPECT_TRUE(error.isEmpty()) << error;

    // The second argument makes the source keep its own copy of the samples.
    juce::MemoryAudioSource source(input, true);
    rendered.report =
        renderer.render(source, settings,
                        [&rendered](const juce::AudioBuffer<float>& block)
                        {
                            auto& out = rendered.output;
                            const auto start = out.getNumSamples();
                            // The last argument keeps the samples already collected; without it,
                            // growing the buffer would lose the earlier blocks.
                            out.setSize(out.getNumChannels(), start + block.getNumSamples(), true);
                            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                                out.copyFrom(channel, start, block, channel, 0, block.getNumSamples());
                            ++rendered.sinkCalls;
                            // True asks the renderer to go on; false would end the render after
                            // this block.
                            return true;
                        });
    return rendered;
}
} // namespace

// The calls a host makes for an offline bounce, for both layouts, odd and even block sizes, with
// and without the tail.
TEST(OfflineRendererTest, DrivesTheProcessorLikeAHost)
{
    struct Case
    {
        int channels;
        int blockSize;
        bool renderTail;
    };

    constexpr double rate = 44100.0;
    constexpr int inputLength = 1000;
    constexpr double tailSeconds = 0.01; // 441 samples

    // With 1441 samples to render, blocks of 512 leave a last block of 417, blocks of 100 leave
    // 41, and blocks of 1 divide evenly. The 1000-sample case has no tail and fits the input in
    // exactly one block.
    for (const auto& c : {Case{1, 512, true}, Case{2, 100, true}, Case{2, 512, false}, Case{1, 1000, false},
                          Case{1, 1, true}})
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, blocks of " << c.blockSize
                                        << (c.renderTail ? ", tail" : ", no tail"));
        RecordingProcessor processor({tailSeconds});
        const auto rendered = renderThrough(processor, TestAudio::sine(c.channels, inputLength, rate, 441.0),
                                            {rate, c.blockSize, c.renderTail});
        const auto& record = processor.getRecord();
        const auto expectedLength = inputLength + (c.renderTail ? 441 : 0);

        ASSERT_TRUE(rendered.report.ok()) << rendered.report.error;
        EXPECT_EQ(processor.getTotalNumInputChannels(), c.channels);
        EXPECT_EQ(processor.getTotalNumOutputChannels(), c.channels);
        // The flag is read inside prepareToPlay, so the renderer has to switch to non-realtime
        // before it prepares the processor.
        EXPECT_TRUE(record.preparedNonRealtime);
        EXPECT_EQ(record.preparedRate, rate);
        EXPECT_EQ(record.preparedBlockSize, c.blockSize);
        EXPECT_FALSE(record.processedBeforePrepare);
        EXPECT_TRUE(record.released);
        EXPECT_EQ(record.channelsSeen, c.channels);
        EXPECT_EQ(rendered.report.samplesWritten, expectedLength);
        EXPECT_EQ(rendered.output.getNumSamples(), expectedLength);

        // Full blocks, then whatever is left; the play head moves on by each block.
        ASSERT_FALSE(record.blockSizes.empty());
        // With blocks of 100 and the tail, the expected times run 0, 100, up to 1400, and the last
        // block of 41 brings the sum to 1441. The processor records -1 when it gets no position,
        // which fails this comparison.
        juce::int64 time = 0;
        for (size_t i = 0; i < record.blockSizes.size(); ++i)
        {
            const auto isLast = i + 1 == record.blockSizes.size();
            EXPECT_TRUE(isLast ? record.blockSizes[i] <= c.blockSize : record.blockSizes[i] == c.blockSize);
            EXPECT_EQ(record.playHeadTimes[i], time);
            time += record.blockSizes[i];
        }
        EXPECT_EQ(time, expectedLength);
    }
}

// The input reaches the output unchanged by a pass-through processor, and the tail is what the
// processor makes of silence.
TEST(OfflineRendererTest, FeedsTheInputThenSilence)
{
    const auto input = TestAudio::sine(2, 700, 48000.0, 300.0);
    RecordingProcessor processor({0.005});
    const auto rendered = renderThrough(processor, input, {48000.0, 256, true});

    // The tail is 0.005 s at 48000 Hz, or 240 samples. Input ends at 700, inside the third block
    // of 256 (512 to 767), so one block carries both input and silence.
    ASSERT_EQ(rendered.output.getNumSamples(), 700 + 240);
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(rendered.output.getSample(channel, i), input.getSample(channel, i))
                << channel << ":" << i;
        EXPECT_EQ(rendered.output.getMagnitude(channel, 700, 240), 0.0f);
    }
}

// A host compensates the latency a plug-in reports: the output lines up with the input and is just
// as long.
TEST(OfflineRendererTest, RemovesTheReportedLatency)
{
    const auto input = TestAudio::sine(1, 1500, 48000.0, 200.0);
    RecordingProcessor processor({0.0, 37});
    const auto rendered = renderThrough(processor, input, {48000.0, 128, true});

    EXPECT_EQ(rendered.report.latencySamples, 37);
    // The processor's delay moves the last 37 input samples past sample 1500. An exact match
    // therefore needs 37 more samples of processing as well as the first 37 outputs dropped.
    ASSERT_EQ(rendered.output.getNumSamples(), 1500);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(rendered.output.getSample(0, i), input.getSample(0, i)) << i;
}

TEST(OfflineRendererTest, CountsAndSilencesNonFiniteOutput)
{
    // The five NaNs land on samples 0 to 4 of the first block.
    RecordingProcessor processor({0.0, 0, 5});
    const auto rendered =
        renderThrough(processor, TestAudio::sine(1, 600, 48000.0, 200.0), {48000.0, 256, false});

    ASSERT_TRUE(rendered.report.ok());
    EXPECT_EQ(rendered.report.nonFiniteSamples, 5);
    for (int i = 0; i < rendered.output.getNumSamples(); ++i)
        ASSERT_TRUE(std::isfinite(rendered.output.getSample(0, i))) << i;
    // Sample 4 held the last NaN. The finite check alone would accept any replacement, so this
    // pins it to silence.
    EXPECT_EQ(rendered.output.getSample(0, 4), 0.0f);
}

TEST(OfflineRendererTest, ReportsALayoutTheProcessorRefuses)
{
    // The final false makes the processor turn down every layout, so the error comes from
    // configureBuses before any render.
    RecordingProcessor processor({0.0, 0, 0, false});
    OfflineRenderer renderer(processor);
    EXPECT_TRUE(renderer.configureBuses(2).contains("does not accept 2-channel"));
}

TEST(OfflineRendererTest, StopsWhenTheSinkFails)
{
    RecordingProcessor processor;
    OfflineRenderer renderer(processor);
    ASSERT_TRUE(renderer.configureBuses(1).isEmpty());

    auto input = TestAudio::sine(1, 5000, 48000.0, 200.0);
    juce::MemoryAudioSource source(input, true);
    const auto report = renderer.render(source, {48000.0, 512, false}, [](const auto&) { return false; });

    EXPECT_FALSE(report.ok());
    // The 5000 samples would take ten blocks of 512; a single recorded block shows that the first
    // false from the sink stops the loop. Resources must be released on this path too.
    EXPECT_EQ(processor.getRecord().blockSizes.size(), 1u);
    EXPECT_TRUE(processor.getRecord().released);
}

// An endless tail (a frozen reverb, say) must still end the render.
TEST(OfflineRendererTest, LimitsAnEndlessTail)
{
    RecordingProcessor processor({std::numeric_limits<double>::infinity()});
    // At 1000 Hz, 30000 samples are 30 seconds, the ceiling that replaces the infinite tail.
    EXPECT_EQ(OfflineRenderer(processor).tailSamples(1000.0), 30000);
}
