#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Small audio helpers for the renderer tests: WAV files in and out, levels and pitch.
class TestAudio
{
public:
    struct WavContents
    {
        bool ok = false;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        bool usesFloatingPoint = false;
        int formatTag = -1; // of the `fmt ` chunk: 1 PCM, 3 IEEE float, 0xfffe extensible
        juce::AudioBuffer<float> audio;
    };

    // A sine at -12 dBFS in every channel, a little different in each so that channels can be told apart.
    static juce::AudioBuffer<float> sine(int numChannels, int numSamples, double sampleRate,
                                         double frequency);

    static WavContents readWav(const juce::File& file);

    // True when both hold the same channels of the same length, bit for bit.
    static bool sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

    static double peakDecibels(const juce::AudioBuffer<float>& audio, double sampleRate, double start,
                               double end);
    static double rmsDecibels(const juce::AudioBuffer<float>& audio, double sampleRate, double start,
                              double end);

    // The fundamental of a steady tone in channel 0 between start and end (seconds), from the
    // strongest autocorrelation peak, refined between samples.
    static double pitchOf(const juce::AudioBuffer<float>& audio, double sampleRate, double start, double end);
};
