/*
 * Measures a sampled response in time and in frequency. The time side finds the peak and follows
 * how the energy builds up from the first sample. The frequency side sums the Fourier transform
 * directly at one frequency, so the frequency need not lie on a grid. A band level does this for
 * 32 frequencies, each a full pass over the samples.
 */
#include "ResponseAnalysis.h"

#include <cmath>
#include <complex>

namespace cabinets
{
ResponseProperties measureResponse(const std::vector<double>& samples, double energyFraction)
{
    ResponseProperties p;
    double energy = 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        energy += samples[i] * samples[i];
        sum += samples[i];
        // Strictly greater, so the first of several equal peaks wins.
        if (std::abs(samples[i]) > std::abs(samples[(size_t)p.peakIndex]))
            p.peakIndex = (int)i;
    }

    p.peakValue = samples.empty() ? 0.0 : samples[(size_t)p.peakIndex];
    p.rootSumSquare = std::sqrt(energy);
    p.mean = samples.empty() ? 0.0 : sum / (double)samples.size();

    double running = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        running += samples[i] * samples[i];
        // An all-zero response meets this at its first sample and gives 1.
        if (running >= energyFraction * energy)
        {
            p.energySamples = (int)i + 1;
            break;
        }
    }
    return p;
}

double energyShare(const std::vector<double>& samples, int count)
{
    double total = 0.0;
    double head = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        total += samples[i] * samples[i];
        if ((int)i < count)
            head += samples[i] * samples[i];
    }
    return total > 0.0 ? head / total : 0.0;
}

double magnitudeDb(const std::vector<double>& samples, double frequency, double sampleRate)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < samples.size(); ++n)
        sum += samples[n] * std::polar(1.0, -w * (double)n);
    // The small term keeps silence finite, at -600 dB.
    return 20.0 * std::log10(std::abs(sum) + 1.0e-30);
}

double bandLevelDb(const std::vector<double>& samples, double low, double high, double sampleRate)
{
    constexpr int points = 32;
    double power = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double f = low * std::pow(high / low, i / (double)(points - 1));
        // Averages power, not dB: levels of 0 and -20 dB average to about -3 dB, not -10.
        power += std::pow(10.0, magnitudeDb(samples, f, sampleRate) / 10.0);
    }
    return 10.0 * std::log10(power / points);
}
} // namespace cabinets
