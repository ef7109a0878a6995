#include "tools/render/DemoPhrase.h"

#include "tools/render/PluckedString.h"

#include <cmath>
#include <vector>

namespace amp_render
{
namespace
{
enum class Articulation
{
    singleNote,
    powerChord,
    palmMute,
    letRing
};

// One stroke of the pick across one or more strings, lowest string first.
struct Stroke
{
    double start = 0.0;     // seconds
    double duration = 0.25; // until the player damps the strings
    std::vector<int> midiNotes;
    Articulation articulation = Articulation::singleNote;
};

// How a string sounds and how fast the pick crosses the strings for each way of playing.
struct ArticulationSound
{
    PluckSettings pluck;
    double strumSeconds = 0.0; // between neighbouring strings
};

// Each pluck reads {frequency (set per note), decay, treble decay, pick position, pick hardness,
// velocity}, then the strum time.
ArticulationSound soundOf(Articulation articulation)
{
    switch (articulation)
    {
    case Articulation::powerChord:
        return {{110.0, 6.0, 1.2, 0.14, 0.85, 0.8}, 0.006};
    case Articulation::palmMute:
        return {{110.0, 0.3, 0.04, 0.12, 0.55, 0.85}, 0.004};
    case Articulation::letRing:
        return {{110.0, 10.0, 2.5, 0.16, 0.7, 0.6}, 0.014};
    case Articulation::singleNote:
        break;
    }

    return {{110.0, 5.0, 1.0, 0.13, 0.8, 1.0}, 0.0};
}

// A short A minor pentatonic lick, three power chords, six palm-muted chugs on low E and an E major
// chord left to ring, at 120 beats per minute.
std::vector<Stroke> score()
{
    const std::vector<int> lowEFifth{40, 47};
    std::vector<Stroke> strokes{
        {0.00, 0.50, {57}, Articulation::singleNote},
        {0.50, 0.25, {60}, Articulation::singleNote},
        {0.75, 0.25, {62}, Articulation::singleNote},
        {1.00, 0.50, {64}, Articulation::singleNote},
        {1.50, 0.25, {67}, Articulation::singleNote},
        {1.75, 0.25, {64}, Articulation::singleNote},
        {2.00, 0.70, {40, 47, 52}, Articulation::powerChord},
        {2.75, 0.45, {43, 50, 55}, Articulation::powerChord},
        {3.25, 0.70, {45, 52, 57}, Articulation::powerChord},
    };

    for (int chug = 0; chug < 6; ++chug)
        strokes.push_back({4.0 + 0.25 * chug, 0.2, lowEFifth, Articulation::palmMute});

    strokes.push_back({5.5, 2.5, {40, 47, 52, 56, 59, 64}, Articulation::letRing});
    return strokes;
}

double frequencyOf(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// Adds one string's note to the mix, from the pick to a short while after the player damps it.
void addString(juce::AudioBuffer<float>& mix, PluckSettings settings, double startSeconds, double dampSeconds,
               juce::Random& random)
{
    constexpr double dampedDecaySeconds = 0.06;
    constexpr double ringOutSeconds = 0.25;

    const auto rate = DemoPhrase::sampleRate;
    const auto start = static_cast<int>(std::lround(startSeconds * rate));
    const auto dampAt = static_cast<int>(std::lround(dampSeconds * rate));
    const auto end = std::min(mix.getNumSamples(), dampAt + static_cast<int>(ringOutSeconds * rate));

    PluckedString string(rate, settings, random);
    auto* samples = mix.getWritePointer(0);

    for (int i = start; i < end; ++i)
    {
        if (i == dampAt)
            string.damp(dampedDecaySeconds);

        samples[i] += string.nextSample();
    }
}

// A player is never perfectly even: each stroke comes a few milliseconds late and a little louder
// or softer than written.
void addStroke(juce::AudioBuffer<float>& mix, const Stroke& stroke, juce::Random& random)
{
    const auto sound = soundOf(stroke.articulation);
    const auto late = 0.004 * random.nextDouble();
    const auto loudness = 1.0 + 0.08 * (random.nextDouble() * 2.0 - 1.0);

    for (size_t string = 0; string < stroke.midiNotes.size(); ++string)
    {
        auto settings = sound.pluck;
        settings.frequency = frequencyOf(stroke.midiNotes[string]);
        settings.velocity *= loudness;
        const auto start = stroke.start + late + sound.strumSeconds * static_cast<double>(string);
        addString(mix, settings, start, stroke.start + stroke.duration, random);
    }
}

// The pickup and cable: a resonant low-pass in the upper midrange, and no DC or subsonic drift.
void applyPickup(juce::AudioBuffer<float>& mix)
{
    juce::IIRFilter resonance;
    juce::IIRFilter rumble;
    resonance.setCoefficients(juce::IIRCoefficients::makeLowPass(DemoPhrase::sampleRate, 4200.0, 1.6));
    rumble.setCoefficients(juce::IIRCoefficients::makeHighPass(DemoPhrase::sampleRate, 40.0, 0.707));
    resonance.processSamples(mix.getWritePointer(0), mix.getNumSamples());
    rumble.processSamples(mix.getWritePointer(0), mix.getNumSamples());
}

// The last chord fades over the final moments so that the phrase ends at rest.
void fadeOut(juce::AudioBuffer<float>& mix)
{
    constexpr double fadeSeconds = 0.35;
    const auto fadeLength = static_cast<int>(fadeSeconds * DemoPhrase::sampleRate);
    const auto fadeStart = mix.getNumSamples() - fadeLength;
    auto* samples = mix.getWritePointer(0);

    for (int i = 0; i < fadeLength; ++i)
    {
        const auto phase = juce::MathConstants<double>::pi * (i + 1) / fadeLength;
        samples[fadeStart + i] *= static_cast<float>(0.5 * (1.0 + std::cos(phase)));
    }
}

void normalise(juce::AudioBuffer<float>& mix)
{
    const auto peak = mix.getMagnitude(0, 0, mix.getNumSamples());
    if (peak > 0.0f)
        mix.applyGain(juce::Decibels::decibelsToGain(static_cast<float>(DemoPhrase::peakDecibels)) / peak);
}
} // namespace

juce::AudioBuffer<float> DemoPhrase::render()
{
    juce::AudioBuffer<float> mix(1, static_cast<int>(lengthSeconds * sampleRate));
    mix.clear();

    juce::Random random(0x43494e44);
    for (const auto& stroke : score())
        addStroke(mix, stroke, random);

    applyPickup(mix);
    fadeOut(mix);
    normalise(mix);
    return mix;
}
} // namespace amp_render
