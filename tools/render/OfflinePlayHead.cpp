/*
 * Reports a transport that is always playing, deriving seconds from the sample position last set:
 * 24000 samples at 48000 Hz read as 0.5 s.
 */
#include "tools/render/OfflinePlayHead.h"

namespace amp_render
{
OfflinePlayHead::OfflinePlayHead(double sampleRateToUse) : sampleRate(sampleRateToUse) {}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    PositionInfo position;
    position.setIsPlaying(true);
    position.setTimeInSamples(timeInSamples);
    position.setTimeInSeconds(static_cast<double>(timeInSamples) / sampleRate);
    return position;
}
} // namespace amp_render
