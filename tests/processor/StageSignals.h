#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>

// Signals and measurements shared by the stage tests.
namespace stage_signals
{
constexpr double pi = 3.14159265358979323846;

inline juce::dsp::ProcessSpec spec(double sampleRate, int channels = 2)
{
    return {sampleRate, 512, (juce::uint32)channels};
}

// amplitude * cos(2 pi f n / rate + phase) on every channel, starting at sample index `start`.
inline void fillCosine(juce::AudioBuffer<float>& buffer, double hz, double rate, float amplitude,
                       int start = 0, double phase = 0.0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample(c, n, amplitude * (float)std::cos(2.0 * pi * hz * (start + n) / rate + phase));
}

// Amplitude of the component at `hz` in channel 0, by correlation over a whole number of periods.
inline double amplitudeAt(const juce::AudioBuffer<float>& buffer, double hz, double rate)
{
    std::complex<double> sum;
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
        sum += (double)buffer.getSample(0, i) * std::polar(1.0, -2.0 * pi * hz * i / rate);
    return 2.0 * std::abs(sum) / n;
}

inline double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}
} // namespace stage_signals
