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

    // A response's energy is bounded as its peak is: 2 s of full-scale noise passes the peak bound and
    // plays 48 dB louder than a stock cabinet. The measure is each channel's gain on a white input, its
    // L2 norm, referred to energyReferenceRate: sqrt(sum of h[n]^2 * sourceRate / energyReferenceRate),
    // taken on the decoded source before any conversion to the host's rate, so that moving a project
    // to another rate never changes a file's verdict. The same band-limited filter sampled at a rate fs
    // has samples scaled by 1 / fs and fs of them per second, so its sum of squares goes as 1 / fs; the
    // referred figure is therefore the same whatever rate the file was recorded at (content above
    // 24 kHz counts in full, which errs towards refusing).
    static constexpr double energyReferenceRate = 48000.0;

    // Measured (tests/dsp/cabinet/irprep/EnergyBoundTest.cpp): the stock cabinets 0.65, 16.2 to 17.9 when
    // scaled to maxPeak; cabinet-like responses scaled to maxPeak 23.6 (a closed back with a room tail),
    // 31.9 (an open back with a 1 s tail), 16.2 and 11.4 (two microphones) and 47.1 (the room-tail
    // cabinet recorded at 96 kHz: a peak bound on samples lets a file recorded at twice the rate hold a
    // filter twice as loud). Against that, 2 s of full-scale noise measures 179 at 48 kHz and 164 at
    // 44.1 kHz, and an all-ones response of n samples at 48 kHz sqrt(n). The bound sits 36 % above the
    // loudest cabinet-like response and 9 dB below full-scale noise; it refuses all-ones responses of
    // more than 4096 samples at 48 kHz (85 ms).
    static constexpr double maxEnergy = 64.0;

    // A user file larger than this is not read at all.
    static constexpr std::uint64_t maxFileBytes = std::uint64_t{256} << 20;
};
} // namespace amp_dsp
