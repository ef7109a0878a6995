#pragma once

#include <vector>

namespace cabinets
{
struct ResponseProperties
{
    int peakIndex = 0;      // index of the largest magnitude
    double peakValue = 0.0; // signed value there
    double rootSumSquare = 0.0;
    double mean = 0.0;
    int energySamples = 0; // fewest leading samples holding the given fraction of the energy
};

ResponseProperties measureResponse(const std::vector<double>& samples, double energyFraction);

// Share of the energy in the first `count` samples.
double energyShare(const std::vector<double>& samples, int count);

double magnitudeDb(const std::vector<double>& samples, double frequency, double sampleRate);

// Mean power in dB over log-spaced frequencies from `low` to `high`.
double bandLevelDb(const std::vector<double>& samples, double low, double high, double sampleRate);
} // namespace cabinets
