#include "processor/InputStage.h"
#include "processor/PostStage.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> guitarLikeBlock()
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            buffer.setSample(c, n, 0.3f * (float)std::sin(2.0 * 3.14159265358979323846 * 110.0 * n / rate));
    return buffer;
}

// Stereo 512-sample blocks through the gain and the active gate. Items are sample frames.
void inputStageGateActive(benchmark::State& state)
{
    amp_ui::InputStage stage;
    stage.setGateThresholdDb(-60.0f);
    stage.prepare({rate, blockSize, 2});
    const auto source = guitarLikeBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        juce::dsp::AudioBlock<float> block(buffer);
        stage.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// Stereo 512-sample blocks through the DC blocker, both post filters and the output gain. With
// gliding = 1 the cutoffs and the output level move every block. Items are sample frames.
void postStage(benchmark::State& state)
{
    const bool gliding = state.range(0) != 0;
    amp_ui::PostStage stage;
    stage.prepare({rate, blockSize, 2});
    const auto source = guitarLikeBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);

    int blockIndex = 0;
    for (auto _ : state)
    {
        if (gliding)
        {
            const bool up = (++blockIndex / 4) % 2 == 0;
            stage.setHighPassHz(up ? 200.0f : 40.0f);
            stage.setLowPassHz(up ? 3000.0f : 18000.0f);
            stage.setOutputLevelDb(up ? 12.0f : -12.0f);
        }
        buffer.makeCopyOf(source, true);
        juce::dsp::AudioBlock<float> block(buffer);
        stage.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(inputStageGateActive);
BENCHMARK(postStage)->Arg(0)->Arg(1);
