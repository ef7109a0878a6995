#pragma once

namespace amp_dsp
{
// Every stage of the plug-in takes a sample rate the same way: a rate of 1000 Hz or less (or NaN) is
// not believed, and the stage runs at 48 kHz instead.
inline constexpr double lowestBelievedSampleRate = 1000.0;
inline constexpr double fallbackSampleRate = 48000.0;

inline constexpr double usableSampleRate(double sampleRate) noexcept
{
    return sampleRate > lowestBelievedSampleRate ? sampleRate : fallbackSampleRate;
}
} // namespace amp_dsp
