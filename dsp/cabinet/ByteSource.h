#pragma once

#include <cstddef>
#include <cstdint>

namespace amp_dsp
{
// Random access to bytes whose number is known up front: a file, or a block of memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t getSize() const noexcept = 0;

    // Copies numBytes starting at offset into destination. False when they are not all there; the
    // destination's contents are then unspecified.
    virtual bool read(std::uint64_t offset, void* destination, std::size_t numBytes) noexcept = 0;
};
} // namespace amp_dsp
