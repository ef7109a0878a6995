#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace amp_render
{
struct PluckSettings
{
    double frequency = 110.0;
    double decaySeconds = 5.0;       // time for the fundamental to fall by 60 dB
    double trebleDecaySeconds = 1.0; // the same for partials around trebleFrequency
    double pickPosition = 0.14;      // where the pick strikes, as a fraction of the string from the bridge
    double pickHardness = 0.7;       // 0 = soft flesh, 1 = hard pick: the top end of the excitation
    double velocity = 1.0;
};

// One plucked string, Karplus-Strong style: a delay loop holding one period of the wave, a one-zero
// loss filter that darkens each round trip, and a first-order all-pass supplying the fraction of a
// sample that keeps the loop's period exactly on the note. The loop starts filled with a pick burst
// shaped by pick hardness and pick position.
class PluckedString
{
public:
    static constexpr double trebleFrequency = 3000.0;

    PluckedString(double sampleRate, const PluckSettings& settings, juce::Random& random);

    float nextSample();

    // The player damps the string: from now on it dies away within decaySeconds.
    void damp(double decaySeconds);

private:
    void tune(double sampleRate, double frequency);
    void pluck(const PluckSettings& settings, juce::Random& random);
    static double loopGainFor(double frequency, double decaySeconds);
    static double lossWeightFor(double sampleRate, const PluckSettings& settings);

    std::vector<double> loop;
    size_t position = 0;
    double frequency = 110.0;
    double lossWeight = 0.5; // the one-zero loss filter's weight on the previous sample
    double lossPrevious = 0.0;
    double allPassCoefficient = 0.0;
    double allPassPreviousIn = 0.0;
    double allPassPreviousOut = 0.0;
    double loopGain = 1.0;
};
} // namespace amp_render
