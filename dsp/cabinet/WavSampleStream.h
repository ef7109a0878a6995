#pragma once

#include "dsp/cabinet/ByteSource.h"
#include "dsp/cabinet/StrictWavReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace amp_dsp
{
// The samples of a WAV file that StrictWavReader accepts, decoded a piece at a time from any frame on:
// the reader's streaming form, for sources of any length. The format comes from the reader's chunk walk
// (StrictWavReader::readFormat); the decoding of samples lives here alone, and the cabinet reader reads
// through it too.
//
// Integer samples become floats exactly as JUCE 7's WAV reader makes them; float samples are kept as
// they are, non-finite ones included, and 64-bit ones are rounded to single precision.
class WavSampleStream
{
public:
    // The source must outlive the stream and hold the file whose header gave format.
    WavSampleStream(ByteSource& sourceToRead, const StrictWavReader::Format& formatOfSource);

    const StrictWavReader::Format& getFormat() const noexcept { return format; }

    // Frames a single read of the source covers: longer requests are read in pieces of this many.
    std::size_t getFramesPerPiece() const noexcept { return framesPerPiece; }

    // Decodes numFrames frames from firstFrame on into destination[channel][0, numFrames), for the
    // file's first numChannels channels (at most its channel count). False when the frames are not all
    // in the file or the source cannot be read; the destination is then unspecified.
    bool read(std::uint64_t firstFrame, std::size_t numFrames, float* const* destination, int numChannels);

    // The largest magnitude of the finite samples decoded so far, taken before rounding to float, so
    // that a 64-bit sample beyond the float range still counts as large.
    double getLargestMagnitude() const noexcept { return largestMagnitude; }

private:
    // Frames firstFrame + offset onwards, into destination[channel][offset, offset + numFrames).
    bool readPiece(std::uint64_t firstFrame, std::size_t offset, std::size_t numFrames,
                   float* const* destination, std::size_t numChannels);

    ByteSource& source;
    const StrictWavReader::Format format;
    const std::size_t frameBytes;
    const std::size_t framesPerPiece;
    std::vector<std::uint8_t> piece;
    double largestMagnitude = 0.0;
};
} // namespace amp_dsp
