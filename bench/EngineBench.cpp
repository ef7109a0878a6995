#include "dsp/MonolithAmpEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The engine over one host block of 512 samples at 4x oversampling (2048 engine samples), stereo,
// the way the processor runs it. Items are engine samples per channel.
void engineBlock(benchmark::State& state)
{
    const auto rate = (double)state.range(0);
    const int samples = (int)state.range(1);

    amp_dsp::MonolithAmpEngine engine;
    engine.prepare({rate, (juce::uint32)samples, 2});

    juce::AudioBuffer<float> source(2, samples), work(2, samples);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < samples; ++n)
            source.setSample(c, n, 0.5f * std::sin(2.0f * 3.14159265f * 110.0f * (float)n / (float)rate));

    for (auto _ : state)
    {
        work.makeCopyOf(source, true);
        juce::dsp::AudioBlock<float> block(work);
        engine.process(block);
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
} // namespace

BENCHMARK(engineBlock)->Args({192000, 2048})->Args({384000, 4096});
