#pragma once

namespace amp_dsp
{
// What became of an attempt to decode a cabinet source: decoded, or why it was refused. The loader
// only tells success from failure; the reason is there for whoever shows it to the user.
enum class IRDecodeResult
{
    decoded,
    unreadable,       // missing, not a regular file (a folder, a FIFO, a device), or not readable
    fileTooLarge,     // beyond ImpulseResponseLimits::maxFileBytes
    notDecodableWav,  // not a WAV file, or one of a kind or layout the reader does not take
    noFrames,         // a WAV file without a single whole frame
    peakAboveBound,   // a sample beyond ImpulseResponseLimits::maxPeak
    energyAboveBound, // a channel's energy beyond ImpulseResponseLimits::maxEnergy
    stopped,          // given up when asked to stop
};
} // namespace amp_dsp
