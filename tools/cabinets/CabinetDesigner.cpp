/*
 * Searches for the click and tail levels that give a voicing its peak height and energy spread,
 * then quantises the result. Every trial is a full render: an impulse with a decaying noise tail
 * goes through the body filters, a bare impulse goes through the breakup filters, and the two are
 * aligned, summed, faded, freed of their mean and scaled to a fixed energy. Because of that
 * scaling each level affects both targets, so the two bisections take turns for several rounds.
 * They rely on equal gains giving equal renders.
 */
#include "CabinetDesigner.h"

#include "ResponseAnalysis.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace cabinets
{
namespace
{
constexpr double fullScale = 8388608.0; // 2^23
constexpr int renderLength = 8192;
constexpr int endFadeSamples = 256;
constexpr int tuningRounds = 8;
constexpr int bisectionSteps = 60;

std::vector<double> filtered(std::vector<double> signal, const std::vector<FilterSection>& sections)
{
    for (const auto& s : sections)
    {
        Biquad filter(s.shape, s.frequency, s.q, s.gainDb, CabinetFormat::sampleRate);
        for (auto& x : signal)
            x = filter.process(x);
    }
    return signal;
}

// A fixed pseudo-random sequence in -1..1, so that every run makes the same bytes.
class NoiseSequence
{
public:
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double)(state >> 8) / 16777216.0 * 2.0 - 1.0;
    }

private:
    std::uint32_t state = 12345u;
};

int indexOfLargest(const std::vector<double>& x, int searchLength)
{
    int best = 0;
    for (int i = 1; i < searchLength; ++i)
        if (std::abs(x[(size_t)i]) > std::abs(x[(size_t)best]))
            best = i;
    return best;
}

// Removes the sum with a raised-cosine bump spread over the tail, which touches only the lowest
// frequencies (below about 50 Hz), where the response is cut anyway.
void removeSum(std::vector<double>& h, int start)
{
    double sum = 0.0;
    for (double x : h)
        sum += x;

    std::vector<double> bump(h.size(), 0.0);
    double bumpSum = 0.0;
    // The bump is zero at start, so the main peak there keeps its value. At least two samples must
    // remain from start on, or bumpSum is zero and the last loop divides by it.
    const double span = (double)(h.size() - (size_t)start);
    for (size_t n = (size_t)start; n < h.size(); ++n)
    {
        bump[n] = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * (double)(n - (size_t)start) / span);
        bumpSum += bump[n];
    }
    for (size_t n = 0; n < h.size(); ++n)
        h[n] -= sum * bump[n] / bumpSum;
}

double bisect(double low, double high, const std::function<bool(double)>& isBelowTarget)
{
    for (int i = 0; i < bisectionSteps; ++i)
    {
        // Needs a condition that holds below the target and fails above it. If the target lies
        // outside the range, the result settles at one end without an error.
        const double middle = 0.5 * (low + high);
        (isBelowTarget(middle) ? low : high) = middle;
    }
    return 0.5 * (low + high);
}
} // namespace

// Keeps a reference, so the voicing must outlive the designer.
CabinetDesigner::CabinetDesigner(const CabinetVoicing& voicingToUse) : voicing(voicingToUse) {}

std::vector<double> CabinetDesigner::render(double breakupGain, double tailGain) const
{
    std::vector<double> excitation(renderLength, 0.0);
    excitation[0] = 1.0;
    NoiseSequence noise;
    for (int n = 1; n < renderLength; ++n)
        excitation[(size_t)n] =
            tailGain * std::exp(-n / (voicing.tailSeconds * CabinetFormat::sampleRate)) * noise.next();

    std::vector<double> impulse(renderLength, 0.0);
    impulse[0] = 1.0;
    const auto body = filtered(excitation, voicing.body);
    const auto click = filtered(impulse, voicing.breakup);

    // Both parts are delayed so that their main peaks meet at the voicing's peak index, which
    // stands for the distance from the cone to the microphone.
    const int bodyPeak = indexOfLargest(body, 64);
    const int clickPeak = indexOfLargest(click, 64);
    // Flips the click when the peaks differ in sign, so that raising breakupGain adds to the peak
    // instead of cancelling it.
    const double clickSign =
        (body[(size_t)bodyPeak] >= 0.0) == (click[(size_t)clickPeak] >= 0.0) ? 1.0 : -1.0;

    const int length = CabinetFormat::numSamples;
    std::vector<double> h((size_t)length, 0.0);
    for (int n = 0; n < length; ++n)
    {
        // With peakIndex 8 and bodyPeak 5, b is n - 3, so h[8] takes body[5]. A body peak later
        // than peakIndex makes the shift negative and drops the start of the body.
        const int b = n - (voicing.peakIndex - bodyPeak);
        const int c = n - (voicing.peakIndex - clickPeak);
        if (b >= 0)
            h[(size_t)n] += body[(size_t)b];
        if (c >= 0)
            h[(size_t)n] += breakupGain * clickSign * click[(size_t)c];
    }

    for (int n = length - endFadeSamples; n < length; ++n)
    {
        // x runs from 1 down to 1/256, so the fade starts at full level and ends just above zero.
        const double x = (double)(length - n) / endFadeSamples;
        h[(size_t)n] *= 0.5 - 0.5 * std::cos(3.14159265358979323846 * x);
    }

    // Comes after the fade, which would change the sum, and before the scaling, which keeps a zero
    // sum at zero.
    removeSum(h, voicing.peakIndex);

    const double scale = CabinetFormat::rootSumSquare / measureResponse(h, 1.0).rootSumSquare;
    const double sign = h[(size_t)voicing.peakIndex] >= 0.0 ? 1.0 : -1.0;
    for (auto& x : h)
        x *= scale * sign;
    return h;
}

double CabinetDesigner::tuneBreakupGain(double tailGain) const
{
    return bisect(0.0, 4.0,
                  [&](double gain)
                  {
                      const auto h = render(gain, tailGain);
                      return h[(size_t)voicing.peakIndex] < voicing.peakHeight;
                  });
}

double CabinetDesigner::tuneTailGain(double breakupGain) const
{
    // Aims the 99 % point at the middle of the last sample allowed, clear of both neighbours.
    const int n = voicing.energySamples;
    return bisect(0.0, 2.0,
                  [&](double gain)
                  {
                      const auto h = render(breakupGain, gain);
                      // With 154 samples asked for, the shares of the first 153 and 154 average
                      // 0.99, so the 154th crosses the mark. More tail moves energy later, so a
                      // share above 0.99 means too little gain.
                      const double share = 0.5 * (energyShare(h, n - 1) + energyShare(h, n));
                      return share > CabinetFormat::energyFraction;
                  });
}

std::vector<std::int32_t> CabinetDesigner::design() const
{
    double breakupGain = 0.0;
    double tailGain = 0.0;
    for (int round = 0; round < tuningRounds; ++round)
    {
        breakupGain = tuneBreakupGain(tailGain);
        tailGain = tuneTailGain(breakupGain);
    }

    const auto h = render(breakupGain, tailGain);
    std::vector<std::int32_t> samples(h.size());
    std::int64_t sum = 0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        samples[i] = (std::int32_t)std::lround(std::clamp(h[i] * fullScale, -fullScale, fullScale - 1.0));
        sum += samples[i];
    }

    // Rounding leaves a sum of a few steps; taking one step each from as many late samples makes the
    // mean exactly zero.
    for (size_t i = h.size() / 2; sum != 0 && i < h.size(); ++i)
    {
        // Each rounding is off by at most half a step, so 2048 samples leave about 1024 steps at
        // worst, one for each sample in the second half.
        const int step = sum > 0 ? 1 : -1;
        samples[i] -= step;
        sum -= step;
    }
    return samples;
}

std::vector<double> CabinetDesigner::toUnitScale(const std::vector<std::int32_t>& samples)
{
    std::vector<double> h(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        h[i] = samples[i] / fullScale;
    return h;
}
} // namespace cabinets
