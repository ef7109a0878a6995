#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace amp_render
{
// The built-in test signal: a dry electric-guitar DI phrase synthesized from plucked strings, so the
// renderer has something realistic to play without an input file. It opens with single notes (A3
// at 0 s, E4 at 1 s), then power chords from 2 s, palm-muted chugs from 4 s and a ringing E major
// chord from 5.5 s to the end. The same samples come out on every call.
class DemoPhrase
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 8.0;
    static constexpr double peakDecibels = -6.0; // a typical DI level for a humbucker guitar

    // One mono channel of lengthSeconds at sampleRate.
    static juce::AudioBuffer<float> render();
};
} // namespace amp_render
