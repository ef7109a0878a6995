/*
 * Opens a file for reading at arbitrary offsets, with one implementation for Windows and one for
 * POSIX systems. Opening judges the file twice: first by its path, so that folders, devices and
 * oversized files are turned away unopened, then through the open handle, because the path may
 * lead to something else by then. The size found through the handle is kept in the object and
 * bounds every later read. A refusal yields a null pointer and, if the caller asked for it, the
 * reason. The object owns the handle and closes it on destruction.
 */
#include "dsp/cabinet/RegularFileSource.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace amp_dsp
{
namespace
{
using Refusal = RegularFileSource::Refusal;

// The path's own check, before anything is opened: a regular file (after symbolic links) of at most
// maxBytes.
Refusal checkPath(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before error, since a missing path may set error too and would then be reported as
    // cannotOpen.
    if (status.type() == std::filesystem::file_type::not_found)
        return Refusal::missing;
    if (error)
        return Refusal::cannotOpen;
    if (std::filesystem::is_directory(status))
        return Refusal::folder;
    if (!std::filesystem::is_regular_file(status))
        return Refusal::notRegular;

    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return Refusal::cannotOpen;
    // The limit is inclusive: with maxBytes 100, a file of 100 bytes passes and one of 101 is
    // tooLarge.
    return size <= maxBytes ? Refusal::none : Refusal::tooLarge;
}

// Records the reason when the caller passed somewhere to put it, and returns the null pointer that
// open hands back.
std::unique_ptr<RegularFileSource> refuse(Refusal reason, Refusal* refusal)
{
    if (refusal != nullptr)
        *refusal = reason;
    return {};
}
} // namespace

#if defined(_WIN32)

std::unique_ptr<RegularFileSource> RegularFileSource::open(const std::string& utf8Path,
                                                           std::uint64_t maxBytes, Refusal* refusal)
{
    const auto path = std::filesystem::u8path(utf8Path);
    if (utf8Path.empty())
        return refuse(Refusal::missing, refusal);
    if (const auto reason = checkPath(path, maxBytes); reason != Refusal::none)
        return refuse(reason, refusal);

    // The share flags let other programs go on reading, writing, renaming or deleting the file
    // while it is open here.
    const auto file = CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return refuse(Refusal::cannotOpen, refusal);

    // The open handle's own attributes: a disk file that is not a folder, still small enough.
    BY_HANDLE_FILE_INFORMATION info{};
    const auto isDiskFile = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301. If the query failed, info is
    // still zero and isDiskFile is already false.
    const auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (!isDiskFile || size > maxBytes)
    {
        // No object owns the handle yet, so it has to be closed here.
        CloseHandle(file);
        return refuse(isDiskFile ? Refusal::tooLarge : Refusal::notRegular, refusal);
    }
    if (refusal != nullptr)
        *refusal = Refusal::none;
    return std::unique_ptr<RegularFileSource>(new RegularFileSource(file, size));
}

RegularFileSource::~RegularFileSource()
{
    CloseHandle(handle);
}

bool RegularFileSource::read(std::uint64_t offset, void* destination, std::size_t numBytes) noexcept
{
    // Compared by subtraction because offset + numBytes could wrap around. With size 100 and
    // offset 90, 20 bytes are refused as 20 > 10; zero bytes at offset 100 succeed.
    if (offset > size || numBytes > size - offset)
        return false;

    auto* out = static_cast<unsigned char*>(destination);
    while (numBytes > 0)
    {
        // ReadFile counts in a 32-bit DWORD, so a larger request is split into pieces of at most 1
        // GiB.
        constexpr std::size_t largestRead = std::size_t{1} << 30;
        const auto wanted = static_cast<DWORD>(numBytes < largestRead ? numBytes : largestRead);
        // Carries the 64-bit position in two halves, so each read starts at offset wherever the
        // previous one ended.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        // A successful read of zero bytes means the end of the file; without this test the loop
        // would never finish.
        if (!ReadFile(handle, out, wanted, &got, &at) || got == 0)
            return false;
        out += got;
        offset += got;
        numBytes -= got;
    }
    return true;
}

#else

std::unique_ptr<RegularFileSource> RegularFileSource::open(const std::string& utf8Path,
                                                           std::uint64_t maxBytes, Refusal* refusal)
{
    if (utf8Path.empty())
        return refuse(Refusal::missing, refusal);
    if (const auto reason = checkPath(std::filesystem::path(utf8Path), maxBytes); reason != Refusal::none)
        return refuse(reason, refusal);

    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
    const auto descriptor = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The file can vanish after checkPath has seen it, which still counts as missing.
    if (descriptor < 0)
        return refuse(errno == ENOENT ? Refusal::missing : Refusal::cannotOpen, refusal);

    struct stat info
    {
    };
    // A negative st_size is excluded before the cast below, which would turn it into a huge
    // unsigned number.
    const auto isRegular = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (!isRegular || static_cast<std::uint64_t>(info.st_size) > maxBytes)
    {
        ::close(descriptor);
        return refuse(isRegular ? Refusal::tooLarge : Refusal::notRegular, refusal);
    }
    if (refusal != nullptr)
        *refusal = Refusal::none;
    return std::unique_ptr<RegularFileSource>(
        new RegularFileSource(descriptor, static_cast<std::uint64_t>(info.st_size)));
}

RegularFileSource::~RegularFileSource()
{
    ::close(handle);
}

bool RegularFileSource::read(std::uint64_t offset, void* destination, std::size_t numBytes) noexcept
{
    if (offset > size || numBytes > size - offset)
        return false;

    auto* out = static_cast<unsigned char*>(destination);
    while (numBytes > 0)
    {
        // pread may deliver less than asked: if 60 of 100 bytes arrive, the next pass asks for 40
        // at offset + 60.
        const auto got = ::pread(handle, out, numBytes, static_cast<off_t>(offset));
        // A signal interrupted the call before any byte was transferred, so the same read is
        // repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file shrank since it was opened
        out += got;
        offset += static_cast<std::uint64_t>(got);
        numBytes -= static_cast<std::size_t>(got);
    }
    return true;
}

#endif
} // namespace amp_dsp
