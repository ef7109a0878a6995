#include "plugin/MonolithAmpProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The whole processBlock as a host runs it: 48 kHz stereo, 512-sample blocks, both stock cabinets
// loaded, one oversampling variant (range 0: factor index, range 1: filter mode). Items are host
// samples, so items_per_second / 48000 is the real-time factor.
void processBlockWithVariant(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    MonolithAmpProcessor processor;
    auto& parameters = processor.getValueTreeState();
    parameters.getParameter("os_factor")->setValueNotifyingHost((float)state.range(0) / 2.0f);
    parameters.getParameter("os_mode")->setValueNotifyingHost((float)state.range(1));
    processor.prepareToPlay(rate, blockSize);
    processor.getIRLoader().waitUntilLoaded(5000);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / rate)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, n, (float)(0.3 * std::sin(phase)));
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    state.counters["realtime"] =
        benchmark::Counter((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(processBlockWithVariant)
    ->ArgNames({"factor", "mode"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
