#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/VariantProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The whole processBlock as a host runs it: 48 kHz, blocks of blockSize samples (512 unless
// named), both stock cabinets loaded, the given oversampling variant (factor index, filter mode) and
// channels in and out (stereo for processBlockWithVariant: range 0 the factor index, range 1 the
// mode). Items are host samples, so items_per_second / 48000 is the real-time factor.
void runProcessBlock(benchmark::State& state, int factor, int mode, int channels, int blockSize = 512,
                     bool bypassed = false)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;

    MonolithAmpProcessor processor;
    prepareVariant(processor, channels, factor, mode, rate, blockSize);

    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / rate)
            for (int c = 0; c < channels; ++c)
                buffer.setSample(c, n, (float)(0.3 * std::sin(phase)));
        if (bypassed)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    state.counters["realtime"] =
        benchmark::Counter((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

void processBlockWithVariant(benchmark::State& state)
{
    runProcessBlock(state, (int)state.range(0), (int)state.range(1), 2);
}

// The same at the default variant (4x IIR) with a mono input and output (range 0: 1) or stereo (2).
void processBlockChannels(benchmark::State& state)
{
    runProcessBlock(state, 1, 0, (int)state.range(0));
}

// The same at the default variant in stereo with blocks of range 0 samples: a host at a small
// buffer size pays the per-block work more often; time per item is the cost per host sample.
void processBlockSizes(benchmark::State& state)
{
    runProcessBlock(state, 1, 0, 2, (int)state.range(0));
}

// A bypassed instance (the host's bypass, processBlockBypassed) at the default variant in stereo: the
// chain runs on under the delayed dry signal, so this is processBlock's cost and the delay line's.
void processBlockBypassed(benchmark::State& state)
{
    runProcessBlock(state, 1, 0, 2, 512, true);
}
} // namespace

BENCHMARK(processBlockWithVariant)
    ->ArgNames({"factor", "mode"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockChannels)->ArgName("channels")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockBypassed)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockSizes)->ArgName("block")->Arg(32)->Arg(512)->Unit(benchmark::kMicrosecond);
