#include "dsp/DualIRLoader.h"
#include "dsp/ImpulseResponsePreparation.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using Slot = amp_dsp::DualIRLoader::Slot;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void fillWithTone(juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample(c, n, 0.5f * std::sin(0.0144f * static_cast<float>(n + 7 * c)));
}

// The cabinet stage over one 512-sample stereo block at 48 kHz with the two default stock cabinets
// (4x12 Closed Heavy in A, 1x12 Open Alnico in B) blended half and half. Items are samples per channel,
// so items per second over 48000 is the real-time factor.
void cabinetStage(benchmark::State& state)
{
    amp_dsp::DualIRLoader loader;
    loader.prepare({sampleRate, blockSize, 2});
    loader.loadStock(Slot::A, 2);
    loader.loadStock(Slot::B, 1);
    if (!loader.waitUntilLoaded(10000))
        state.SkipWithError("the cabinets did not load");
    loader.setBlend(0.5f);

    juce::AudioBuffer<float> source(2, blockSize), work(2, blockSize);
    fillWithTone(source);
    for (auto _ : state)
    {
        work.makeCopyOf(source, true);
        loader.process(juce::dsp::AudioBlock<float>(work));
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// The yardstick: one plain JUCE convolution doing the same block with the 4x12 cabinet.
void plainConvolution(benchmark::State& state)
{
    amp_dsp::IRLoadRequest request;
    request.stockIndex = 2;
    juce::AudioBuffer<float> response;
    double sourceRate = 0.0;
    juce::String name;
    if (!amp_dsp::decodeImpulseResponse(request, response, sourceRate, name))
        state.SkipWithError("the cabinet did not decode");

    juce::dsp::Convolution convolution{juce::dsp::Convolution::NonUniform{256}};
    convolution.loadImpulseResponse(std::move(response), sampleRate, juce::dsp::Convolution::Stereo::no,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution.prepare({sampleRate, blockSize, 2});

    juce::AudioBuffer<float> source(2, blockSize), work(2, blockSize);
    fillWithTone(source);
    for (auto _ : state)
    {
        work.makeCopyOf(source, true);
        juce::dsp::AudioBlock<float> block(work);
        convolution.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(cabinetStage);
BENCHMARK(plainConvolution);
