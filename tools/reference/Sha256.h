#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace amp_reference
{
// The SHA-256 digest of the bytes, as 64 lower-case hex digits (the form sha256sum prints).
std::string sha256Hex(const void* data, size_t size);
} // namespace amp_reference
