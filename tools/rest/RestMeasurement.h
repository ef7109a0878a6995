#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace amp_rest
{
// The measurements the processor's rest detection is tuned from: how long the chain takes to die away
// after a loud chord, and how much the chain amplifies a signal too small to drive it out of its
// linear range. Both at the most gainful and resonant settings, where they are largest.
struct RestMeasurement
{
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    // Input gain +24 dB, every amplifier knob at 10 with the master in circuit, output +24 dB, the gate
    // off, the post filters open; the cabinet as given.
    struct Settings
    {
        int factor = 1; // 0..2: 2x, 4x, 8x
        int mode = 0;   // 0 IIR, 1 linear phase
        bool cabinetBypassed = true;
        int stockA = 0;
        float blend = 0.0f; // all slot A
    };

    // A processor at those settings, stereo, with rest detection off, prepared at sampleRate with its
    // cabinets loaded.
    static std::unique_ptr<juce::AudioProcessor> makeProcessor(const ProcessorFactory& factory,
                                                               const Settings& settings);

    // A six-string chord struck hard, at sampleRate, peaking at 0.7, that stops dead after `seconds`
    // while still ringing loud: the most the circuits can hold when their input falls silent.
    static juce::AudioBuffer<float> loudChord(double seconds);

    // Plays `input` (stereo) followed by `silenceSeconds` of digital silence in blockSize blocks and
    // returns the output (channel 0).
    static std::vector<float> play(juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                   double silenceSeconds);

    struct Settling
    {
        // Seconds after the input's last non-zero sample until the output's last sample at or above
        // each threshold: 1e-3, 1e-5, 1e-7.
        double seconds[3] = {};
        // The largest output magnitude over the last second of the silence.
        float residual = 0.0f;
    };
    static Settling measureSettling(const ProcessorFactory& factory, const Settings& settings);

    // How far the circuit's state still is from its resting point `gapSeconds` after the loud chord,
    // as it shows in a soft note played then: the largest difference of that note's output from the
    // same note played after twelve seconds of silence. Zero once every state has come to rest,
    // including those silence does not show (the supply's sag).
    static float stateDifferenceAfter(const ProcessorFactory& factory, const Settings& settings,
                                      double gapSeconds);

    // The small-signal impulse response's absolute sum from the amplifier's input to the output: the
    // largest output an input of magnitude 1 entering the amplifier can make while the circuit stays
    // linear. Measured with an impulse of `amplitude` entering the amplifier after two seconds of
    // silence, against the same render without it.
    static double smallSignalGain(const ProcessorFactory& factory, const Settings& settings,
                                  double amplitude);
};
} // namespace amp_rest
