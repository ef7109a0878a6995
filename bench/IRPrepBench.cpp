#include "dsp/cabinet/ImpulseResponsePreparation.h"

#include "tests/support/LongResponseFile.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace
{
// The worker's whole preparation of a user file for a host at another rate: decode, then convert.
void prepareLongStereoFileFor48k(benchmark::State& state)
{
    static const LongResponseFile source(44100.0, 24, 7);
    amp_dsp::IRLoadRequest request;
    request.isFile = true;
    request.path = source.getFile().getFullPathName();

    for (auto _ : state)
    {
        juce::AudioBuffer<float> decoded;
        double sourceRate = 0.0;
        juce::String name;
        if (amp_dsp::decodeImpulseResponse(request, decoded, sourceRate, name) !=
            amp_dsp::IRDecodeResult::decoded)
        {
            state.SkipWithError("the test file did not decode");
            break;
        }
        auto converted = amp_dsp::resampleImpulseResponse(decoded, sourceRate, 48000.0);
        benchmark::DoNotOptimize(converted.getReadPointer(0));
    }
}

// A built-in cabinet for a 44.1 kHz host: the load every new project makes twice.
void prepareStockCabinetFor44k(benchmark::State& state)
{
    amp_dsp::IRLoadRequest request;
    request.stockIndex = 2;
    for (auto _ : state)
    {
        juce::AudioBuffer<float> decoded;
        double sourceRate = 0.0;
        juce::String name;
        amp_dsp::decodeImpulseResponse(request, decoded, sourceRate, name);
        auto converted = amp_dsp::resampleImpulseResponse(decoded, sourceRate, 44100.0);
        benchmark::DoNotOptimize(converted.getReadPointer(0));
    }
}

// The converter alone at a ratio without a short period, where every kernel is computed afresh.
void convertWithoutKernelReuse(benchmark::State& state)
{
    juce::AudioBuffer<float> input(2, 2 * 44100);
    juce::Random random(3);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample(c, n, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        auto converted = amp_dsp::resampleImpulseResponse(input, 44100.0, 48000.7);
        benchmark::DoNotOptimize(converted.getReadPointer(0));
    }
}
} // namespace

BENCHMARK(prepareLongStereoFileFor48k)->Unit(benchmark::kMillisecond);
BENCHMARK(prepareStockCabinetFor44k)->Unit(benchmark::kMillisecond);
BENCHMARK(convertWithoutKernelReuse)->Unit(benchmark::kMillisecond);
