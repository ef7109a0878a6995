#pragma once

#include "dsp/cabinet/ByteSource.h"
#include "dsp/cabinet/IRDecodeResult.h"
#include "dsp/cabinet/StopCheck.h"

#include <cstdint>
#include <vector>

namespace amp_dsp
{
// Reads cabinet responses from WAV files, trusting nothing the file says.
//
// The RIFF chunks are walked with every size checked against the bytes that remain; only "fmt " and
// "data" are read, every other chunk is skipped unread. It takes integer PCM of 8, 16, 24 and 32 bits,
// IEEE float of 32 and 64 bits, plain or as WAVE_FORMAT_EXTENSIBLE, any channel count whose block
// alignment is channels times bytes per sample, at rates of 1 Hz to 768 kHz; RF64 too. Anything else is
// not a file it can decode. Integer samples become floats exactly as JUCE's WAV reader makes them.
// Cabinet responses are read whole, within ImpulseResponseLimits; audio of any length (the renderer's
// input) is read through WavSampleStream, on the same chunk walk and the same decoding.
class StrictWavReader
{
public:
    enum class Encoding
    {
        integerPcm,
        ieeeFloat,
    };

    // What a readable file's header describes.
    struct Format
    {
        Encoding encoding = Encoding::integerPcm;
        int numChannels = 0;
        int bitsPerSample = 0;
        int blockAlign = 0;
        std::uint32_t sampleRate = 0;
        std::uint64_t dataOffset = 0;
        std::uint64_t numFrames = 0; // whole frames present, however many the data chunk claims
    };

    // A decoded cabinet response: one or two channels of equal length.
    struct Response
    {
        double sampleRate = 0.0;
        std::vector<std::vector<float>> channels;
    };

    static constexpr int maxChunks = 256;

    // True when the source is a WAV file this reader decodes; fills format.
    static bool readFormat(ByteSource& source, Format& format);

    // The response of a WAV file: its first two channels, at most two seconds of it and never more than
    // ImpulseResponseLimits::maxSamples frames. Non-finite samples become 0. Refused as notWav, damaged
    // or unsupportedFormat when the header cannot be decoded, noFrames when it holds no frame,
    // peakAboveBound or energyAboveBound when a channel then exceeds ImpulseResponseLimits::maxPeak or
    // maxEnergy, unreadable when the source fails to give bytes it holds, and stopped when shouldStop
    // asks to give up; the response is then unspecified.
    static IRDecodeResult readImpulseResponse(ByteSource& source, Response& response,
                                              const StopCheck& shouldStop = {});
};
} // namespace amp_dsp
