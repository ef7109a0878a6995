#pragma once

#include <cstdint>
#include <vector>

namespace cabinets
{
// A canonical RIFF/WAVE file: "fmt " (PCM, mono, 24-bit) and "data" chunks and nothing else.
std::vector<std::uint8_t> makeMonoWav24(const std::vector<std::int32_t>& samples, int sampleRate);
} // namespace cabinets
