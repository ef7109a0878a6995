#include "plugin/MonolithAmpProcessor.h"

#include "tests/support/LongResponseFile.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
constexpr double mebibyte = 1024.0 * 1024.0;
constexpr int loadTimeoutMilliseconds = 60000;

// Bytes the program's heap hands out: glibc's arenas (all threads') plus its mmapped blocks.
double heapInUse()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Resident set size from /proc/self/statm (its second field, in pages); 0 where it cannot be read.
double residentBytes()
{
    long pages = 0;
    if (auto* statm = std::fopen("/proc/self/statm", "r"))
    {
        long size = 0;
        if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Builds, prepares and destroys one processor, so that what the first one in the program sets up for
// good (JUCE's singletons, the stock cabinets' names) is not counted as an instance's.
bool warmUp()
{
    MonolithAmpProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    return processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds);
}

// What one processor holds once the host has prepared it and both cabinet slots have their
// responses: range 0 the host rate, range 1 whether both slots load the long user file (before
// prepareToPlay, as a restored project does) instead of the stock cabinets, range 2 the block size
// the host announces. Each iteration builds and destroys one processor; the counters are the
// averages over the iterations of the growth of the heap in use and of the resident set, in MiB.
// Freed memory is given back to the system before each reading, so the resident growth is the pages
// this instance touched.
void processorMemory(benchmark::State& state)
{
    using Slot = amp_dsp::DualIRLoader::Slot;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto rate = static_cast<double>(state.range(0));
    const bool userFile = state.range(1) != 0;
    const auto announcedBlock = static_cast<int>(state.range(2));

    static const LongResponseFile file(48000.0, 32, 11);
    static const bool warmedUp = warmUp();
    if (!warmedUp || (userFile && !file.isWritten()))
    {
        state.SkipWithError(warmedUp ? "the user file could not be written" : "the warm-up did not load");
        return;
    }

    double heapGrowth = 0.0, residentGrowth = 0.0;
    for (auto _ : state)
    {
        malloc_trim(0);
        const auto heapBefore = heapInUse();
        const auto residentBefore = residentBytes();
        {
            auto processor = std::make_unique<MonolithAmpProcessor>();
            if (userFile)
            {
                processor->getIRLoader().loadFile(Slot::A, file.getFile());
                processor->getIRLoader().loadFile(Slot::B, file.getFile());
            }
            processor->prepareToPlay(rate, announcedBlock);
            if (!processor->getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds))
            {
                state.SkipWithError("the cabinets did not load in time");
                break;
            }
            heapGrowth += heapInUse() - heapBefore;
            residentGrowth += residentBytes() - residentBefore;
        }
    }

    state.counters["heap_MiB"] =
        benchmark::Counter(heapGrowth / mebibyte, benchmark::Counter::kAvgIterations);
    state.counters["rss_MiB"] =
        benchmark::Counter(residentGrowth / mebibyte, benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK(processorMemory)
    ->ArgNames({"rate", "userIR", "block"})
    ->ArgsProduct({{48000, 192000}, {0, 1}, {512, 1048576}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
