#pragma once

#include <cstdint>

namespace amp_dsp
{
// Unsigned little-endian fields of a file's bytes, whatever the machine's own byte order.
inline std::uint16_t littleEndianU16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t littleEndianU32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t littleEndianU64(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint64_t>(littleEndianU32(p)) |
           (static_cast<std::uint64_t>(littleEndianU32(p + 4)) << 32);
}
} // namespace amp_dsp
