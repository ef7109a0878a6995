#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/VariantProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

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

// A processor at the default variant in stereo, 512-sample blocks, fed digital silence until its chain
// rests; false when it has not after a minute of it.
bool playSilenceUntilAtRest(MonolithAmpProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    const auto& detector = MonolithAmpProcessor::TestProbe::restDetector(processor);
    for (int block = 0; block < 6000 && !detector.isResting(); ++block)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    return detector.isResting();
}

// A silent track at the default variant, stereo, 512-sample blocks: range 0 is 1 for a processor whose
// chain has come to rest, 0 for one with rest detection off, which computes the whole chain on the
// silence. Against processBlockWithVariant/factor:1/mode:0, a playing block of the same run.
void processBlockOnSilence(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int blockSize = 512;
    MonolithAmpProcessor processor;
    const auto resting = state.range(0) != 0;
    processor.setRestDetectionEnabled(resting);
    prepareVariant(processor, 2, 1, 0, 48000.0, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    if (resting && !playSilenceUntilAtRest(processor, buffer))
    {
        state.SkipWithError("the chain did not come to rest");
        return;
    }
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// Eight silent tracks, each with its own instance at rest at the default variant: one iteration is a
// 512-sample block of each. Against one playing instance's block (processBlockWithVariant/factor:1/
// mode:0) in the same run.
void eightInstancesAtRest(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int blockSize = 512;
    std::vector<std::unique_ptr<MonolithAmpProcessor>> processors;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int i = 0; i < 8; ++i)
    {
        processors.push_back(std::make_unique<MonolithAmpProcessor>());
        prepareVariant(*processors.back(), 2, 1, 0, 48000.0, blockSize);
        if (!playSilenceUntilAtRest(*processors.back(), buffer))
        {
            state.SkipWithError("a chain did not come to rest");
            return;
        }
    }
    juce::MidiBuffer midi;
    for (auto _ : state)
        for (auto& processor : processors)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(processBlockWithVariant)
    ->ArgNames({"factor", "mode"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockChannels)->ArgName("channels")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockBypassed)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockOnSilence)->ArgName("resting")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(eightInstancesAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockSizes)->ArgName("block")->Arg(32)->Arg(512)->Unit(benchmark::kMicrosecond);
