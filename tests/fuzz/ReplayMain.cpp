// Replays inputs through the WAV reader's fuzz target without libFuzzer, as part of the test suite.
//
//   wav_reader_fuzz_replay [FILE or FOLDER]...    replays every file named or inside a named folder,
//                                                 then every fixture and stock cabinet
//   wav_reader_fuzz_replay --write-corpus FOLDER  writes the fixtures and stock cabinets as files
//
// Besides passing LLVMFuzzerTestOneInput's checks, every fixture of tests/support/wavfixtures and every
// stock cabinet must decode (or fail) exactly as it expects, with its channels, frames and rate.
//
// The seed corpus in tests/fuzz/corpus is this program's --write-corpus output (the readable-*,
// hostile-* and stock-* files) plus inputs libFuzzer found, minimised with -merge=1 (the files
// named by their SHA-1). To regenerate the first part after changing the fixtures:
//
//   build/test/tests/fuzz/wav_reader_fuzz_replay --write-corpus tests/fuzz/corpus

#include "ReplayInputs.h"
#include "WavFixtures.h"
#include "dsp/cabinet/MemoryByteSource.h"
#include "dsp/cabinet/StrictWavReader.h"
#include "resources/StockCabinetData.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using wav_fixtures::Bytes;
using wav_fixtures::Fixture;

Bytes stockCabinet(const unsigned char* bytes)
{
    return Bytes(bytes, bytes + amp_dsp::stock_cabinet_data::wavSize);
}

// Every fixture and stock cabinet with the file name it has in the corpus.
std::vector<Fixture> knownFiles()
{
    std::vector<Fixture> out;
    const auto add = [&out](const char* prefix, std::vector<Fixture> fixtures)
    {
        for (auto& fixture : fixtures)
        {
            auto fileName = std::string(prefix) + fixture.name;
            for (auto& c : fileName)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
                    c = '-';
            fixture.name = fileName + ".wav";
            out.push_back(std::move(fixture));
        }
    };
    add("readable-", wav_fixtures::readableFixtures());
    add("hostile-", wav_fixtures::hostileFixtures());

    namespace stock = amp_dsp::stock_cabinet_data;
    // Each is a 48 kHz mono file of 2048 samples.
    add("stock-", {{"open-ceramic-1x12", stockCabinet(stock::openCeramic1x12), true, 1, 2048, 48000},
                   {"open-alnico-1x12", stockCabinet(stock::openAlnico1x12), true, 1, 2048, 48000},
                   {"closed-heavy-4x12", stockCabinet(stock::closedHeavy4x12), true, 1, 2048, 48000}});
    return out;
}

// An empty string when the reader gives the fixture its expected outcome, what differs otherwise.
std::string outcomeMismatch(const Fixture& fixture)
{
    amp_dsp::MemoryByteSource source(fixture.bytes.data(), fixture.bytes.size());
    amp_dsp::StrictWavReader::Response response;
    const bool decoded =
        amp_dsp::StrictWavReader::readImpulseResponse(source, response) == amp_dsp::IRDecodeResult::decoded;
    if (decoded != fixture.decodes)
        return decoded ? "decodes, expected to fail" : "fails, expected to decode";
    if (!decoded)
        return {};
    if (response.channels.size() != static_cast<std::size_t>(fixture.channels))
        return std::to_string(response.channels.size()) + " channels, expected " +
               std::to_string(fixture.channels);
    if (response.channels.front().size() != fixture.frames)
        return std::to_string(response.channels.front().size()) + " frames, expected " +
               std::to_string(fixture.frames);
    if (response.sampleRate != fixture.rate)
        return "rate " + std::to_string(response.sampleRate) + ", expected " + std::to_string(fixture.rate);
    return {};
}

int writeCorpus(const std::filesystem::path& folder)
{
    std::vector<replay_inputs::NamedInput> inputs;
    for (const auto& fixture : knownFiles())
        inputs.push_back({fixture.name, fixture.bytes});
    return replay_inputs::writeInputs(folder, inputs);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0)
        return writeCorpus(argv[2]);

    replay_inputs::nameInputsOnAbort();

    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
        if (!replay_inputs::replayPath(argv[i], replayed))
            return 1;

    int mismatches = 0;
    for (const auto& fixture : knownFiles())
    {
        replay_inputs::replay(fixture.name, fixture.bytes);
        ++replayed;
        if (const auto mismatch = outcomeMismatch(fixture); !mismatch.empty())
        {
            std::fprintf(stderr, "%s: %s\n", fixture.name.c_str(), mismatch.c_str());
            ++mismatches;
        }
    }

    std::printf(
        "replayed %zu inputs through the WAV reader's fuzz target; %d fixtures with the wrong outcome\n",
        replayed, mismatches);
    return mismatches == 0 ? 0 : 1;
}
