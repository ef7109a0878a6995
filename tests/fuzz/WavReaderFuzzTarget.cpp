// The libFuzzer entry point for StrictWavReader. It is built two ways: with clang's libFuzzer and
// sanitizers by tools/run-fuzz.sh (`make fuzz`), and with the normal compiler into the replay driver
// of this folder, which feeds it the committed corpus in the test suite.
//
// Whatever the input, the reader must return without a crash, a hang or a huge allocation, and
// whatever it decodes must be a response the cabinet stage can play: one or two channels of equal
// length, at least one frame and no more than two seconds or ImpulseResponseLimits::maxSamples, a
// rate within the limits, finite samples within the peak bound and each channel's energy (its L2 norm
// referred to the reference rate, computed here) within the energy bound. Any breach is printed and
// aborts, which both libFuzzer and the replay driver report as a failure.

#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/MemoryByteSource.h"
#include "dsp/cabinet/StrictWavReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
using amp_dsp::ImpulseResponseLimits;
using amp_dsp::StrictWavReader;

[[noreturn]] void fail(const char* what, unsigned long long a = 0, unsigned long long b = 0)
{
    std::fprintf(stderr, "WAV reader fuzz check failed: %s (%llu, %llu)\n", what, a, b);
    std::fflush(stderr);
    std::abort();
}

void check(bool condition, const char* what, unsigned long long a = 0, unsigned long long b = 0)
{
    if (!condition)
        fail(what, a, b);
}

bool isDecodableSampleType(StrictWavReader::Encoding encoding, int bits)
{
    if (encoding == StrictWavReader::Encoding::ieeeFloat)
        return bits == 32 || bits == 64;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A format the reader accepts describes a sample type it decodes and whole frames inside the input.
void checkFormat(const StrictWavReader::Format& format, std::size_t size)
{
    check(isDecodableSampleType(format.encoding, format.bitsPerSample), "format: sample type",
          static_cast<unsigned>(format.encoding), static_cast<unsigned>(format.bitsPerSample));
    check(format.numChannels >= 1, "format: channels", static_cast<unsigned>(format.numChannels));
    check(format.blockAlign == format.numChannels * (format.bitsPerSample / 8), "format: block alignment",
          static_cast<unsigned>(format.blockAlign), static_cast<unsigned>(format.numChannels));
    check(format.sampleRate >= ImpulseResponseLimits::minSourceRate &&
              format.sampleRate <= ImpulseResponseLimits::maxSourceRate,
          "format: rate", format.sampleRate);
    check(format.dataOffset <= size, "format: data offset beyond the input", format.dataOffset, size);
    check(format.numFrames <= (size - format.dataOffset) / static_cast<std::uint64_t>(format.blockAlign),
          "format: frames beyond the input", format.numFrames, size);
}

void checkResponse(const StrictWavReader::Response& response)
{
    const auto numChannels = response.channels.size();
    check(numChannels >= 1 && numChannels <= static_cast<std::size_t>(ImpulseResponseLimits::maxChannels),
          "response: channel count", numChannels);

    const auto rate = response.sampleRate;
    check(rate >= ImpulseResponseLimits::minSourceRate && rate <= ImpulseResponseLimits::maxSourceRate &&
              rate == std::floor(rate),
          "response: rate", static_cast<unsigned long long>(rate));

    const auto frames = response.channels.front().size();
    const auto twoSeconds = static_cast<std::size_t>(std::floor(ImpulseResponseLimits::maxSeconds * rate));
    const auto mostFrames = std::min(twoSeconds, static_cast<std::size_t>(ImpulseResponseLimits::maxSamples));
    check(frames >= 1, "response: no frame");
    check(frames <= mostFrames, "response: more frames than the limits allow", frames, mostFrames);

    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto& channel = response.channels[c];
        check(channel.size() == frames, "response: channels of unequal length", channel.size(), frames);
        long double sumOfSquares = 0.0L;
        for (std::size_t n = 0; n < frames; ++n)
        {
            check(std::isfinite(channel[n]), "response: non-finite sample", c, n);
            check(std::fabs(channel[n]) <= ImpulseResponseLimits::maxPeak, "response: sample above the peak",
                  c, n);
            sumOfSquares += static_cast<long double>(channel[n]) * channel[n];
        }
        // A hair of slack for the reader's double-precision sum against this long double one.
        const auto energy = std::sqrt(sumOfSquares * rate / ImpulseResponseLimits::energyReferenceRate);
        check(energy <= ImpulseResponseLimits::maxEnergy * (1.0L + 1.0e-12L),
              "response: energy above the bound", c, static_cast<unsigned long long>(energy));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    amp_dsp::MemoryByteSource source(data, size);

    StrictWavReader::Format format;
    const bool hasFormat = StrictWavReader::readFormat(source, format);
    if (hasFormat)
        checkFormat(format, size);

    StrictWavReader::Response response;
    const auto result = StrictWavReader::readImpulseResponse(source, response);
    check(result != amp_dsp::IRDecodeResult::stopped && result != amp_dsp::IRDecodeResult::unreadable &&
              result != amp_dsp::IRDecodeResult::fileTooLarge,
          "a refusal that a block of memory never earns", static_cast<unsigned>(result));
    check(hasFormat == !amp_dsp::isHeaderRefusal(result),
          "refused as undecodable exactly when the format is refused", static_cast<unsigned>(result));
    if (result != amp_dsp::IRDecodeResult::decoded)
        return 0;

    checkResponse(response);

    // The response is the start of what the header describes: up to two of its channels, at its rate, as
    // many frames as the data holds up to the limits.
    const auto expectedChannels = std::min(format.numChannels, ImpulseResponseLimits::maxChannels);
    check(response.channels.size() == static_cast<std::size_t>(expectedChannels),
          "response: channel count not the format's, up to two", response.channels.size(),
          static_cast<unsigned>(format.numChannels));
    check(response.sampleRate == format.sampleRate, "response: not the format's rate",
          static_cast<unsigned long long>(response.sampleRate), format.sampleRate);
    const auto expectedFrames = std::min<std::uint64_t>(
        {format.numFrames, static_cast<std::uint64_t>(ImpulseResponseLimits::maxSeconds * format.sampleRate),
         static_cast<std::uint64_t>(ImpulseResponseLimits::maxSamples)});
    check(response.channels.front().size() == expectedFrames, "response: not the data's first frames",
          response.channels.front().size(), expectedFrames);

    // A stop request before the first piece is always honoured.
    StrictWavReader::Response stopped;
    check(StrictWavReader::readImpulseResponse(source, stopped, [] { return true; }) ==
              amp_dsp::IRDecodeResult::stopped,
          "decoded although asked to stop");
    return 0;
}
