#include "dsp/cabinet/DualIRLoader.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"
#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/LongResponseFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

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

// The whole processBlock as processBlockWithVariant runs it at the default variant (4x IIR, stereo,
// 512-sample blocks, a 110 Hz tone on both channels), with a two-second stereo user file in each
// cabinet slot, recorded at the host's rate, in place of the stock cabinets (two different decaying
// noise bursts): the longest responses the cabinet stage plays.
class LongFilesSession
{
public:
    LongFilesSession(double rate, float blend) : rate(rate), fileA(rate, 32, 11), fileB(rate, 32, 12)
    {
        if (!fileA.isWritten() || !fileB.isWritten())
            return;

        auto& loader = processor.getIRLoader();
        loader.loadFile(Slot::A, fileA.getFile());
        loader.loadFile(Slot::B, fileB.getFile());
        processor.getValueTreeState().getParameter("ir_blend")->setValueNotifyingHost(blend);
        processor.prepareToPlay(rate, blockSize);
        // A file that was refused leaves its slot playing a stock cabinet: the figure would not be this one.
        ready = loader.waitUntilLoaded(60000) &&
                loader.getFilePath(Slot::A) == fileA.getFile().getFullPathName() &&
                loader.getFilePath(Slot::B) == fileB.getFile().getFullPathName();
    }

    // False, and the benchmark skipped, when the files did not load; otherwise plays a few blocks, so
    // the first transforms of every level are not in the figure.
    bool warmUp(benchmark::State& state)
    {
        if (!ready)
        {
            state.SkipWithError("the user files did not load");
            return false;
        }
        for (int i = 0; i < 64; ++i)
            processBlock();
        return true;
    }
    amp_dsp::DualIRLoader& getLoader() noexcept { return processor.getIRLoader(); }

    void processBlock()
    {
        for (int n = 0; n < blockSize; ++n, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / rate)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, n, (float)(0.3 * std::sin(phase)));
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

private:
    juce::ScopedJuceInitialiser_GUI juce;
    double rate;
    LongResponseFile fileA, fileB;
    MonolithAmpProcessor processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    double phase = 0.0;
    bool ready = false;
};

// range 0: the host rate; range 1: the blend in percent (0: slot A alone, 50: both heard). Items are
// host samples, so the realtime counter is the real-time factor.
void processBlockLongFiles(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    LongFilesSession session(rate, static_cast<float>(state.range(1)) / 100.0f);
    if (!session.warmUp(state))
        return;
    for (auto _ : state)
        session.processBlock();
    state.SetItemsProcessed(state.iterations() * blockSize);
    state.counters["realtime"] =
        benchmark::Counter((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

// What a chain pays on the block at which it begins to rest: the cabinet stage forgets what it has
// convolved (its input's history and spectra and the played engines' sums set to zero), at 192 kHz with
// the two-second files in both slots, the most there is to clear. Against processBlockLongFiles at the
// same rate, the block it replaces.
void cabinetHistoryCleared(benchmark::State& state)
{
    LongFilesSession session(192000.0, 0.5f);
    if (!session.warmUp(state))
        return;
    for (auto _ : state)
        session.getLoader().clearHistory();
}

// The time of every block over 60 s of audio at 192 kHz with the long files in both slots, both heard:
// the percentiles of the distribution, in microseconds, and the worst block. A block that takes far
// longer than the median is the one that drops out at a small host buffer.
void processBlockLongFilesBlockTimes(benchmark::State& state)
{
    constexpr double rate = 192000.0;
    constexpr int blocks = static_cast<int>(60.0 * rate / blockSize);
    LongFilesSession session(rate, 0.5f);
    if (!session.warmUp(state))
        return;

    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(blocks));
    for (auto _ : state)
    {
        micros.clear();
        for (int i = 0; i < blocks; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            session.processBlock();
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }

    std::sort(micros.begin(), micros.end());
    const auto at = [&micros](double fraction)
    { return micros[std::min(micros.size() - 1, static_cast<size_t>(fraction * (double)micros.size()))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p90_us"] = at(0.9);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
    state.counters["p99.9_over_p50"] = at(0.999) / at(0.5);
}

// The yardstick: one convolution engine doing the same block with the 4x12 cabinet, on an input of its
// own.
void singleConvolver(benchmark::State& state)
{
    amp_dsp::IRLoadRequest request;
    request.stockIndex = 2;
    juce::AudioBuffer<float> response;
    double sourceRate = 0.0;
    juce::String name;
    if (amp_dsp::decodeImpulseResponse(request, response, sourceRate, name) !=
        amp_dsp::IRDecodeResult::decoded)
        state.SkipWithError("the cabinet did not decode");

    const auto layout =
        amp_dsp::ConvolverLayout::make(amp_dsp::ConvolverLayout::headSizeFor(blockSize),
                                       amp_dsp::DualIRLoader::responseCapacityFor(sampleRate));
    amp_dsp::ConvolverInput input;
    input.prepare(layout, 2);
    amp_dsp::ZeroLatencyConvolver convolver;
    convolver.load(response, layout, 2);

    juce::AudioBuffer<float> source(2, blockSize), work(2, blockSize);
    fillWithTone(source);
    for (auto _ : state)
    {
        input.push(source.getArrayOfReadPointers(), blockSize);
        convolver.process(input, work.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(cabinetStage);
BENCHMARK(processBlockLongFiles)
    ->ArgNames({"rate", "blend"})
    ->Args({48000, 0})
    ->Args({48000, 50})
    ->Args({192000, 0})
    ->Args({192000, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockLongFilesBlockTimes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cabinetHistoryCleared)->Unit(benchmark::kMicrosecond);
BENCHMARK(singleConvolver);
