// Replays inputs through the WAV reader's fuzz target without libFuzzer, as part of the test suite.
//
//   wav_reader_fuzz_replay [FILE or FOLDER]...    replays every file named or inside a named folder,
//                                                 then every fixture and stock cabinet
//   wav_reader_fuzz_replay --write-corpus FOLDER  writes the fixtures and stock cabinets as files
//
// Besides passing LLVMFuzzerTestOneInput's checks, every fixture of tests/wavfixtures and every
// stock cabinet must decode (or fail) exactly as it expects, with its channels, frames and rate.
//
// The seed corpus in tests/fuzz/corpus is this program's --write-corpus output (the readable-*,
// hostile-* and stock-* files) plus inputs libFuzzer found, minimised with -merge=1 (the files
// named by their SHA-1). To regenerate the first part after changing the fixtures:
//
//   build/test/tests/fuzz/wav_reader_fuzz_replay --write-corpus tests/fuzz/corpus

#include "WavFixtures.h"
#include "dsp/MemoryByteSource.h"
#include "dsp/StrictWavReader.h"
#include "resources/StockCabinetData.h"

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
namespace fs = std::filesystem;
using wav_fixtures::Bytes;
using wav_fixtures::Fixture;

// The input being replayed, named by the abort handler when the fuzz target aborts on it.
char currentInput[512] = "";

extern "C" void nameInputOnAbort(int)
{
    const char prefix[] = "while replaying: ";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    written = ::write(STDERR_FILENO, currentInput, std::strlen(currentInput));
    written = ::write(STDERR_FILENO, "\n", 1);
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

void replay(const std::string& name, const Bytes& bytes)
{
    std::snprintf(currentInput, sizeof currentInput, "%s", name.c_str());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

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
    const bool decoded = amp_dsp::StrictWavReader::readImpulseResponse(source, response);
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

bool readFile(const fs::path& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int writeCorpus(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& fixture : knownFiles())
    {
        std::ofstream out(folder / fixture.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(fixture.bytes.data()),
                  static_cast<std::streamsize>(fixture.bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", (folder / fixture.name).c_str());
            return 1;
        }
    }
    std::printf("wrote %zu files to %s\n", knownFiles().size(), folder.c_str());
    return 0;
}

// Replays a file, or every regular file inside a folder; false when there is nothing to replay.
bool replayPath(const fs::path& path, std::size_t& replayed)
{
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(path, error))
    {
        for (const auto& entry : fs::recursive_directory_iterator(path, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    else if (fs::is_regular_file(path, error))
        files.push_back(path);

    if (files.empty())
    {
        std::fprintf(stderr, "no input to replay in %s\n", path.c_str());
        return false;
    }
    for (const auto& file : files)
    {
        Bytes bytes;
        if (!readFile(file, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return false;
        }
        replay(file.string(), bytes);
        ++replayed;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0)
        return writeCorpus(argv[2]);

    std::signal(SIGABRT, nameInputOnAbort);

    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
        if (!replayPath(argv[i], replayed))
            return 1;

    int mismatches = 0;
    for (const auto& fixture : knownFiles())
    {
        replay(fixture.name, fixture.bytes);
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
