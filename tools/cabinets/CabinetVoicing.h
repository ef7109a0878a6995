#pragma once

#include "Biquad.h"

#include <array>
#include <vector>

namespace cabinets
{
struct FilterSection
{
    Biquad::Shape shape = Biquad::Shape::peak;
    double frequency = 1000.0;
    double q = 0.707;
    double gainDb = 0.0;
};

// How one built-in cabinet is made. The speaker and box are a cascade of resonant sections driven
// by an impulse and a short diffuse tail; the cone's breakup adds a band-limited click at the main
// peak. The click's level and the tail's level are tuned until the response has the peak height and
// the energy spread asked for here.
struct CabinetVoicing
{
    const char* name = "";
    const char* symbol = "";   // name of the byte array
    const char* fileStem = ""; // name of the optional WAV file
    std::vector<FilterSection> body;
    std::vector<FilterSection> breakup;
    double tailSeconds = 0.006; // time constant of the diffuse tail's envelope
    int peakIndex = 8;
    double peakHeight = 0.32;
    int energySamples = 154; // the first this many samples hold 99 % of the energy
};

// The three cabinets, in stock-index order.
std::array<CabinetVoicing, 3> makeCabinetVoicings();

// Format of every built-in cabinet file.
struct CabinetFormat
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int numSamples = 2048;
    static constexpr int bitsPerSample = 24;
    static constexpr double rootSumSquare = 0.65;
    static constexpr double energyFraction = 0.99;
};
} // namespace cabinets
