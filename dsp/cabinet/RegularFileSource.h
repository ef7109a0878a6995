#pragma once

#include "dsp/cabinet/ByteSource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace amp_dsp
{
// The bytes of a regular file, read in place with explicit offsets.
//
// Opening never blocks and never reads anything but a regular file: a FIFO, a device or a folder is
// refused before it is opened, and the file is checked again once open, so that a path swapped for a
// FIFO between the check and the open cannot block the caller either.
class RegularFileSource final : public ByteSource
{
public:
    // Why a path was not opened.
    enum class Refusal
    {
        none,
        missing, // nothing at the path, or an empty path
        folder,
        notRegular, // a FIFO, a device, a socket
        tooLarge,
        cannotOpen, // a regular file the process may not read
    };

    // The file at the UTF-8 path, when it is a regular file of at most maxBytes; null otherwise, with
    // the reason in refusal when it is given.
    static std::unique_ptr<RegularFileSource> open(const std::string& utf8Path, std::uint64_t maxBytes,
                                                   Refusal* refusal = nullptr);

    ~RegularFileSource() override;
    RegularFileSource(const RegularFileSource&) = delete;
    RegularFileSource& operator=(const RegularFileSource&) = delete;

    std::uint64_t getSize() const noexcept override { return size; }
    bool read(std::uint64_t offset, void* destination, std::size_t numBytes) noexcept override;

private:
#if defined(_WIN32)
    using Handle = void*;
#else
    using Handle = int;
#endif

    RegularFileSource(Handle openHandle, std::uint64_t fileSize) noexcept : handle(openHandle), size(fileSize)
    {
    }

    Handle handle;
    std::uint64_t size;
};
} // namespace amp_dsp
