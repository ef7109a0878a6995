#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// What the replay drivers of the fuzz targets share: running LLVMFuzzerTestOneInput over inputs
// without libFuzzer, so that an abort names the input it happened on, and writing generated inputs
// as corpus files.
namespace replay_inputs
{
using Bytes = std::vector<std::uint8_t>;

struct NamedInput
{
    std::string name;
    Bytes bytes;
};

// From here on, an abort first writes the name of the input being replayed to stderr.
void nameInputsOnAbort();

// Runs the fuzz target on one input.
void replay(const std::string& name, const Bytes& bytes);

// Replays a file, or every regular file inside a folder in name order, counting them; false when
// there is nothing to replay or a file cannot be read.
bool replayPath(const std::filesystem::path& path, std::size_t& replayed);

// Writes each input as a file of the folder, which is made when missing; the exit status for main.
int writeInputs(const std::filesystem::path& folder, const std::vector<NamedInput>& inputs);
} // namespace replay_inputs
