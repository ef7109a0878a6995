/*
 * Feeds files or in-memory inputs to the fuzz target and writes generated inputs out as files.
 * Each replay first stores the input's name in a static buffer, which the SIGABRT handler prints
 * if the target aborts. Install the handler before the first replay, or an abort goes unnamed.
 */
#include "ReplayInputs.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace replay_inputs
{
namespace
{
namespace fs = std::filesystem;

// The input being replayed, named by the abort handler when the fuzz target aborts on it.
char currentInput[512] = "";

extern "C" void nameInputOnAbort(int)
{
    // Only write is used for output, since stdio and allocation are not async-signal-safe; sizeof
    // prefix - 1 leaves out the terminating NUL.
    const char prefix[] = "while replaying: ";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    written = ::write(STDERR_FILENO, currentInput, std::strlen(currentInput));
    written = ::write(STDERR_FILENO, "\n", 1);
    // With the default action back, the second raise ends the process by SIGABRT instead of
    // entering this handler again.
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

bool readFile(const fs::path& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

void nameInputsOnAbort()
{
    std::signal(SIGABRT, nameInputOnAbort);
}

void replay(const std::string& name, const Bytes& bytes)
{
    // Must precede the target call; a name over 511 characters is cut, still NUL-terminated.
    std::snprintf(currentInput, sizeof currentInput, "%s", name.c_str());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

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
    // Directory iteration has no specified order, so sorting keeps runs repeatable.
    std::sort(files.begin(), files.end());

    // A missing path also ends here, as the error_code overloads report it without throwing.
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
        // Adds to the caller's count, which runs on across several paths.
        ++replayed;
    }
    return true;
}

int writeInputs(const fs::path& folder, const std::vector<NamedInput>& inputs)
{
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& input : inputs)
    {
        std::ofstream out(folder / input.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.bytes.data()),
                  static_cast<std::streamsize>(input.bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", (folder / input.name).c_str());
            return 1;
        }
    }
    std::printf("wrote %zu files to %s\n", inputs.size(), folder.c_str());
    return 0;
}
} // namespace replay_inputs
