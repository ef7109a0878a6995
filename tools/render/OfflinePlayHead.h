#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace amp_render
{
// The transport of an offline bounce: playing from the start, moved on by each rendered block.
class OfflinePlayHead : public juce::AudioPlayHead
{
public:
    explicit OfflinePlayHead(double sampleRateToUse);

    juce::Optional<PositionInfo> getPosition() const override;

    void setTimeInSamples(juce::int64 newTime) { timeInSamples = newTime; }

private:
    double sampleRate = 48000.0;
    juce::int64 timeInSamples = 0;
};
} // namespace amp_render
