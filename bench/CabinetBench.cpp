#include "bench/LongResponseFile.h"
#include "dsp/DualIRLoader.h"
#include "dsp/ImpulseResponsePreparation.h"
#include "plugin/MonolithAmpProcessor.h"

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

// The whole processBlock as processBlockWithVariant runs it at the default variant (4x IIR, 48 kHz
// stereo, 512-sample blocks, a 110 Hz tone on both channels), with a two-second stereo 48 kHz user
// file in each cabinet slot in place of the stock cabinets (two different decaying noise bursts,
// 96000 samples a channel): each slot convolves both channels with its whole response every block.
// Items are host samples, so items_per_second / 48000 is the real-time factor.
void processBlockLongFiles(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    static const LongResponseFile fileA(sampleRate, 32, 11);
    static const LongResponseFile fileB(sampleRate, 32, 12);
    if (!fileA.isWritten() || !fileB.isWritten())
    {
        state.SkipWithError("the user files could not be written");
        return;
    }

    MonolithAmpProcessor processor;
    processor.getIRLoader().loadFile(Slot::A, fileA.getFile());
    processor.getIRLoader().loadFile(Slot::B, fileB.getFile());
    processor.prepareToPlay(sampleRate, blockSize);
    // A file that was refused leaves its slot playing a stock cabinet: the figure would not be this one.
    auto& loader = processor.getIRLoader();
    if (!loader.waitUntilLoaded(30000) || loader.getFilePath(Slot::A) != fileA.getFile().getFullPathName() ||
        loader.getFilePath(Slot::B) != fileB.getFile().getFullPathName())
    {
        state.SkipWithError("the user files did not load");
        return;
    }

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize;
             ++n, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / sampleRate)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, n, (float)(0.3 * std::sin(phase)));
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    state.counters["realtime"] =
        benchmark::Counter((double)state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}

// The yardstick: one plain JUCE convolution doing the same block with the 4x12 cabinet.
void plainConvolution(benchmark::State& state)
{
    amp_dsp::IRLoadRequest request;
    request.stockIndex = 2;
    juce::AudioBuffer<float> response;
    double sourceRate = 0.0;
    juce::String name;
    if (amp_dsp::decodeImpulseResponse(request, response, sourceRate, name) !=
        amp_dsp::IRDecodeResult::decoded)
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
BENCHMARK(processBlockLongFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainConvolution);
