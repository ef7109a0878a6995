#include "tools/render/RenderCommand.h"
#include "tools/render/RenderInput.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr double mebibyte = 1024.0 * 1024.0;
constexpr double takeRate = 96000.0;
constexpr int takeChannels = 2;
constexpr int blockSize = 512; // the renderer's default

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 where it cannot be read.
double statusBytes(const char* field)
{
    double kib = 0.0;
    if (auto* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        const auto length = std::strlen(field);
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, field, length) == 0 && line[length] == ':')
                kib = std::atof(line + length + 1);
        std::fclose(status);
    }
    return kib * 1024.0;
}

// From here on VmHWM, the peak resident set, starts again from the present resident set (Linux 4.0 on).
bool resetPeakResident()
{
    auto* clearRefs = std::fopen("/proc/self/clear_refs", "w");
    if (clearRefs == nullptr)
        return false;
    const bool written = std::fputs("5", clearRefs) >= 0;
    return std::fclose(clearRefs) == 0 && written;
}

// A dry stereo DI take at 96 kHz in 24 bits, in the temporary folder and deleted with the object: a
// plucked-string-like decaying tone every half second. It is written one second at a time, so the
// benchmark itself never holds the take in memory.
class LongDiTake
{
public:
    explicit LongDiTake(int seconds)
    {
        auto stream = file.getFile().createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(stream.get(), takeRate, takeChannels, 24, {}, 0));
        if (writer == nullptr)
            return;
        stream.release(); // the writer owns it now

        const auto second = static_cast<int>(takeRate);
        juce::AudioBuffer<float> piece(takeChannels, second);
        written = true;
        for (int s = 0; s < seconds && written; ++s)
        {
            for (int n = 0; n < second; ++n)
            {
                const auto t = static_cast<double>(n % (second / 2)) / takeRate;
                const auto x =
                    0.4 * std::exp(-6.0 * t) * std::sin(juce::MathConstants<double>::twoPi * 110.0 * t);
                for (int c = 0; c < takeChannels; ++c)
                    piece.setSample(c, n, static_cast<float>(x * (c == 0 ? 1.0 : 0.9)));
            }
            written = writer->writeFromAudioSampleBuffer(piece, 0, second);
        }
    }

    juce::File getFile() const { return file.getFile(); }
    bool isWritten() const noexcept { return written; }

private:
    juce::TemporaryFile file{".wav"};
    bool written = false;
};

// Runs work once per iteration and reports how far the resident set rose above where it stood before
// (peak_MiB), with the file's size beside it.
template <typename Work> void measurePeak(benchmark::State& state, const LongDiTake& take, Work&& work)
{
    if (!take.isWritten())
    {
        state.SkipWithError("the take could not be written");
        return;
    }

    double peakGrowth = 0.0;
    for (auto _ : state)
    {
        malloc_trim(0);
        const auto before = statusBytes("VmRSS");
        if (!resetPeakResident())
        {
            state.SkipWithError("/proc/self/clear_refs cannot reset the peak resident set here");
            return;
        }
        if (!work(take))
        {
            state.SkipWithError("the take could not be read");
            return;
        }
        peakGrowth += statusBytes("VmHWM") - before;
    }
    state.counters["peak_MiB"] =
        benchmark::Counter(peakGrowth / mebibyte, benchmark::Counter::kAvgIterations);
    state.counters["file_MiB"] = static_cast<double>(take.getFile().getSize()) / mebibyte;
}

// The renderer's input path alone: the take opened by RenderInput and read block by block, as the
// offline renderer reads it. Range 0: the take's length in seconds.
void renderInputPeakMemory(benchmark::State& state)
{
    const LongDiTake take(static_cast<int>(state.range(0)));
    measurePeak(state, take,
                [](const LongDiTake& toRead)
                {
                    auto input = amp_render::RenderInput::fromWavFile(toRead.getFile());
                    if (!input.isValid())
                        return false;
                    auto& source = input.getSource();
                    juce::AudioBuffer<float> block(input.getNumChannels(), blockSize);
                    source.setNextReadPosition(0);
                    float sum = 0.0f;
                    for (juce::int64 position = 0; position < source.getTotalLength(); position += blockSize)
                    {
                        source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
                        sum += block.getSample(0, 0);
                    }
                    benchmark::DoNotOptimize(sum);
                    return input.getReadError().isEmpty();
                });
}

// The whole cinderpeak-render run on the take: its input, the plug-in at its defaults and a float
// output file, without the tail. Range 0: the take's length in seconds.
void renderCommandPeakMemory(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const LongDiTake take(static_cast<int>(state.range(0)));
    const juce::TemporaryFile output(".wav");
    measurePeak(state, take,
                [&output](const LongDiTake& toRender)
                {
                    std::ostringstream out, err;
                    amp_render::RenderCommand command(
                        [] { return std::unique_ptr<juce::AudioProcessor>(createPluginFilter()); }, out, err);
                    return command.run({toRender.getFile().getFullPathName(),
                                        output.getFile().getFullPathName(), "--float", "--no-tail",
                                        "--quiet"}) == amp_render::RenderCommand::exitOk;
                });
}
} // namespace

BENCHMARK(renderInputPeakMemory)
    ->ArgName("seconds")
    ->Arg(60)
    ->Arg(240)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(renderCommandPeakMemory)
    ->ArgName("seconds")
    ->Arg(60)
    ->Arg(240)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
