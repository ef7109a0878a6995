#include "tools/render/PluckedString.h"

#include <algorithm>
#include <cmath>

namespace amp_render
{
PluckedString::PluckedString(double sampleRate, const PluckSettings& settings, juce::Random& random)
    : frequency(settings.frequency), lossWeight(lossWeightFor(sampleRate, settings)),
      loopGain(loopGainFor(settings.frequency, settings.decaySeconds))
{
    tune(sampleRate, settings.frequency);
    pluck(settings, random);
}

// The loop's period is its delay line plus the phase delays of the loss filter and the all-pass at
// the note's frequency; the all-pass gets whatever fraction the other two leave, kept between 0.1
// and 1.1 samples where a first-order all-pass is well behaved.
void PluckedString::tune(double sampleRate, double noteFrequency)
{
    const auto omega = juce::MathConstants<double>::twoPi * noteFrequency / sampleRate;
    const auto lossPhase =
        std::atan2(-lossWeight * std::sin(omega), (1.0 - lossWeight) + lossWeight * std::cos(omega));
    const auto lossDelay = -lossPhase / omega;

    const auto remaining = sampleRate / noteFrequency - lossDelay;
    auto length = std::floor(remaining);
    auto fraction = remaining - length;
    if (fraction < 0.1)
    {
        length -= 1.0;
        fraction += 1.0;
    }

    // This coefficient gives the all-pass a phase delay of exactly `fraction` at omega.
    allPassCoefficient = std::sin(omega * (1.0 - fraction) / 2.0) / std::sin(omega * (1.0 + fraction) / 2.0);
    loop.assign(static_cast<size_t>(length), 0.0);
}

// Fills the loop with a burst of noise: a one-pole low-pass sets how hard the pick is, and
// subtracting a copy shifted by the pick position removes the partials that have a node there, as
// a real pick does.
void PluckedString::pluck(const PluckSettings& settings, juce::Random& random)
{
    const auto length = loop.size();
    const auto smoothing = 0.1 + 0.85 * juce::jlimit(0.0, 1.0, settings.pickHardness);
    std::vector<double> burst(length);
    double state = 0.0;

    for (auto& sample : burst)
    {
        state += smoothing * ((random.nextDouble() * 2.0 - 1.0) - state);
        sample = state;
    }

    const auto shift =
        juce::jlimit<size_t>(1, length - 1, static_cast<size_t>(std::lround(settings.pickPosition * length)));
    double mean = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        loop[i] = burst[i] - burst[(i + length - shift) % length];
        mean += loop[i];
    }

    mean /= static_cast<double>(length);
    double peak = 1.0e-9;
    for (auto& sample : loop)
    {
        sample -= mean;
        peak = std::max(peak, std::abs(sample));
    }

    for (auto& sample : loop)
        sample *= settings.velocity / peak;
}

double PluckedString::loopGainFor(double noteFrequency, double decaySeconds)
{
    // Each round trip takes one period: after frequency * decaySeconds of them the level is -60 dB.
    return std::pow(10.0, -3.0 / (noteFrequency * std::max(decaySeconds, 1.0e-3)));
}

// The loss filter's weight on the previous sample, from 0 (no extra loss) to 0.5 (the two-sample
// average of the classic loop, the dullest). It is chosen per note so that treble partials die in
// trebleDecaySeconds whatever the string: a high string makes more round trips per second and
// needs a gentler filter than a low one for the same tone.
double PluckedString::lossWeightFor(double sampleRate, const PluckSettings& settings)
{
    // What the loop gain leaves for the filter to take away at trebleFrequency, spread over the
    // frequency round trips of each second.
    const auto extraDecibelsPerSecond = 60.0 / settings.trebleDecaySeconds -
                                        60.0 / std::max(settings.decaySeconds, settings.trebleDecaySeconds);
    const auto trebleGain = std::pow(10.0, -extraDecibelsPerSecond / (20.0 * settings.frequency));

    // |H|^2 = 1 - 2 w (1 - w) (1 - cos omega) for the filter (1 - w) + w z^-1.
    const auto omega = juce::MathConstants<double>::twoPi * trebleFrequency / sampleRate;
    const auto product = (1.0 - trebleGain * trebleGain) / (2.0 * (1.0 - std::cos(omega)));
    return product >= 0.25 ? 0.5 : 0.5 * (1.0 - std::sqrt(1.0 - 4.0 * product));
}

float PluckedString::nextSample()
{
    // The sample read left the loop's start one delay-line length ago; filtered, it goes round again.
    const double delayed = loop[position];
    const auto lossOut = (1.0 - lossWeight) * delayed + lossWeight * lossPrevious;
    lossPrevious = delayed;

    const auto allPassOut =
        allPassCoefficient * lossOut + allPassPreviousIn - allPassCoefficient * allPassPreviousOut;
    allPassPreviousIn = lossOut;
    allPassPreviousOut = allPassOut;

    loop[position] = loopGain * allPassOut;
    position = (position + 1) % loop.size();
    return static_cast<float>(delayed);
}

void PluckedString::damp(double decaySeconds)
{
    loopGain = loopGainFor(frequency, decaySeconds);
}
} // namespace amp_render
