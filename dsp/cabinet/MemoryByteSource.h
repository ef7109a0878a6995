#pragma once

#include "dsp/cabinet/ByteSource.h"

#include <cstring>

namespace amp_dsp
{
// The bytes of a block of memory that outlives the source, read in place.
class MemoryByteSource final : public ByteSource
{
public:
    MemoryByteSource(const void* dataToRead, std::size_t numBytes) noexcept
        : data(static_cast<const unsigned char*>(dataToRead)), size(numBytes)
    {
    }

    std::uint64_t getSize() const noexcept override { return size; }

    bool read(std::uint64_t offset, void* destination, std::size_t numBytes) noexcept override
    {
        if (offset > size || numBytes > size - offset)
            return false;
        if (numBytes > 0)
            std::memcpy(destination, data + offset, numBytes);
        return true;
    }

private:
    const unsigned char* data;
    std::uint64_t size;
};
} // namespace amp_dsp
