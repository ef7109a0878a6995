#pragma once

#include "dsp/cabinet/ByteSource.h"
#include "dsp/cabinet/WavSampleStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace amp_render
{
// A WAV file's samples streamed into the render block by block, decoded by our own reader: the memory
// it holds does not grow with the file's length. A part the file no longer holds (it was cut short
// while the render ran) plays as silence and is remembered as a read failure.
class WavFileAudioSource final : public juce::PositionableAudioSource
{
public:
    // format is what StrictWavReader::readFormat found in bytes.
    WavFileAudioSource(std::unique_ptr<amp_dsp::ByteSource> bytes,
                       const amp_dsp::StrictWavReader::Format& format);

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override
    {
        position = juce::jmax<juce::int64>(0, newPosition);
    }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return length; }
    bool isLooping() const override { return false; }

    bool hasFailedToRead() const noexcept { return failedToRead; }

private:
    std::unique_ptr<amp_dsp::ByteSource> source;
    amp_dsp::WavSampleStream stream;
    const juce::int64 length;
    juce::int64 position = 0;
    bool failedToRead = false;
    std::vector<float*> destination; // one per channel of the file, pointed into each block
};
} // namespace amp_render
