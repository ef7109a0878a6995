#pragma once

namespace amp_dsp
{
// What became of an attempt to decode a cabinet source: decoded, or why it was refused. The loader
// keeps the reason of a slot's last refused file for the window to show.
enum class IRDecodeResult
{
    decoded,
    missing,           // nothing at the path, or an empty path
    notRegularFile,    // a folder, a FIFO, a device, a socket
    unreadable,        // a regular file the process may not read, or one that gave fewer bytes than it holds
    fileTooLarge,      // beyond ImpulseResponseLimits::maxFileBytes
    notWav,            // no RIFF or RF64 "WAVE" header
    damaged,           // chunks that contradict each other or the file's size, or no "fmt " or "data" chunk
    unsupportedFormat, // a WAV file of a sample encoding, size or rate the reader does not take
    noFrames,          // a WAV file without a single whole frame
    peakAboveBound,    // a sample beyond ImpulseResponseLimits::maxPeak
    energyAboveBound,  // a channel's energy beyond ImpulseResponseLimits::maxEnergy
    stopped,           // given up when asked to stop
};

// The refusals of a source whose WAV header cannot be decoded, as opposed to its file or its samples.
constexpr bool isHeaderRefusal(IRDecodeResult result) noexcept
{
    return result == IRDecodeResult::notWav || result == IRDecodeResult::damaged ||
           result == IRDecodeResult::unsupportedFormat;
}
} // namespace amp_dsp
