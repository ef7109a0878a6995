#pragma once

#include <cstdint>

namespace amp_dsp
{
// Limits of a cabinet response and of the file it comes from.
struct ImpulseResponseLimits
{
    // Two seconds are the longest response the cabinet stage plays; the sample cap keeps a header that
    // claims an absurd rate from asking for more.
    static constexpr double maxSeconds = 2.0;
    static constexpr int maxChannels = 2;
    static constexpr int maxSamples = 2 * 768000;

    // Rates a source may have, in Hz.
    static constexpr std::uint32_t minSourceRate = 1;
    static constexpr std::uint32_t maxSourceRate = 768000;

    // No real cabinet file comes near +18 dBFS; one beyond it is damaged or hostile, and playing it
    // would endanger ears and speakers.
    static constexpr float maxPeak = 8.0f;

    // A user file larger than this is not read at all.
    static constexpr std::uint64_t maxFileBytes = std::uint64_t{256} << 20;
};
} // namespace amp_dsp
