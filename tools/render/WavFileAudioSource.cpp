/*
 * Feeds decoded WAV samples to the render block by block, leaving silence past the file's end, in
 * channels the file lacks and after a failed read.
 */
#include "tools/render/WavFileAudioSource.h"

namespace amp_render
{
// stream is built on *source, so source must stay declared before it in the class.
WavFileAudioSource::WavFileAudioSource(std::unique_ptr<amp_dsp::ByteSource> bytes,
                                       const amp_dsp::StrictWavReader::Format& format)
    : source(std::move(bytes)), stream(*source, format), length(static_cast<juce::int64>(format.numFrames)),
      destination(static_cast<size_t>(format.numChannels))
{
}

void WavFileAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    // With length 1000, position 768 and 512 samples asked for, 232 are read and 280 stay silent.
    // Past the end the difference is negative and becomes 0.
    const auto frames = static_cast<int>(juce::jlimit<juce::int64>(0, info.numSamples, length - position));
    const auto channels = juce::jmin(info.buffer->getNumChannels(), stream.getFormat().numChannels);

    for (int channel = 0; channel < channels; ++channel)
        destination[static_cast<size_t>(channel)] = info.buffer->getWritePointer(channel, info.startSample);

    if (frames > 0 && !stream.read(static_cast<std::uint64_t>(position), static_cast<std::size_t>(frames),
                                   destination.data(), channels))
    {
        // The read may have filled part of the block before failing, so the region is cleared
        // again.
        failedToRead = true;
        info.clearActiveBufferRegion();
    }
    position += info.numSamples;
}
} // namespace amp_render
