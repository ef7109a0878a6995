/*
 * Judges finished responses and collects one message for each check that fails. Each response is
 * first measured and compared with its own voicing, then its band levels are held against fixed
 * limits; after that the three are compared with each other. A failure does not stop the run, so
 * one call can report several. Both arrays must be in the same order, with the open ceramic first,
 * the open alnico second and the closed cabinet third.
 */
#include "CabinetChecks.h"

#include "ResponseAnalysis.h"

#include <cmath>

namespace cabinets
{
namespace
{
// Bands in Hz and margins in dB of the shape checks. Levels are relative to the 300..1500 Hz mean.
struct ShapeLimits
{
    static constexpr double midLow = 300.0, midHigh = 1500.0;
    static constexpr double subLow = 40.0, subHigh = 60.0, maxSubLevel = -10.0;
    static constexpr double airLow = 9000.0, airHigh = 11000.0, maxAirLevel = -12.0;
    static constexpr double presenceLow = 2000.0, presenceHigh = 4000.0, minPresenceLevel = 2.0;
    static constexpr double topLow = 4000.0, topHigh = 8000.0, minBrightnessLead = 3.0;
    static constexpr double boxLow = 90.0, boxHigh = 115.0, minBoxLevel = 3.0, maxOpenBoxLevel = 0.0;
    static constexpr double scoopLow = 250.0, scoopHigh = 500.0, minBoxOverScoop = 6.0;
    static constexpr double peakTolerance = 0.003, energyTolerance = 1.0e-6;
};

constexpr double rate = CabinetFormat::sampleRate;

double relativeLevel(const std::vector<double>& h, double low, double high)
{
    // Taking the difference cancels the overall gain, so only the shape of the spectrum counts: a
    // band at -5 dB with a mid band at -8 dB gives +3 dB.
    return bandLevelDb(h, low, high, rate) - bandLevelDb(h, ShapeLimits::midLow, ShapeLimits::midHigh, rate);
}

void expect(std::vector<std::string>& failures, bool condition, const std::string& what)
{
    if (!condition)
        failures.push_back(what);
}

void checkProperties(std::vector<std::string>& failures, const CabinetVoicing& v,
                     const std::vector<double>& h)
{
    const auto p = measureResponse(h, CabinetFormat::energyFraction);
    const std::string name = v.name;
    expect(failures, (int)h.size() == CabinetFormat::numSamples, name + ": length");
    // The sign is checked too, since measureResponse picks the peak by magnitude and could land on
    // a negative sample.
    expect(failures, p.peakIndex == v.peakIndex && p.peakValue > 0.0, name + ": main peak position");
    expect(failures, std::abs(p.peakValue - v.peakHeight) < ShapeLimits::peakTolerance,
           name + ": peak height");
    expect(failures, std::abs(p.rootSumSquare - CabinetFormat::rootSumSquare) < ShapeLimits::energyTolerance,
           name + ": energy");
    // An exact comparison works because samples from toUnitScale are whole multiples of 2^-23:
    // 2048 of them add up in a double without rounding, so integers that sum to zero give exactly
    // 0.
    expect(failures, p.mean == 0.0, name + ": mean");
    expect(failures, p.energySamples == v.energySamples, name + ": 99 % energy point");
}

void checkShape(std::vector<std::string>& failures, const CabinetVoicing& v, const std::vector<double>& h)
{
    using L = ShapeLimits;
    const std::string name = v.name;
    expect(failures, relativeLevel(h, L::subLow, L::subHigh) < L::maxSubLevel, name + ": lows not cut");
    expect(failures, relativeLevel(h, L::airLow, L::airHigh) < L::maxAirLevel, name + ": highs not falling");
    expect(failures, relativeLevel(h, L::presenceLow, L::presenceHigh) > L::minPresenceLevel,
           name + ": no presence peak");
}
} // namespace

std::vector<std::string> checkCabinets(const std::array<CabinetVoicing, 3>& voicings,
                                       const std::array<std::vector<double>, 3>& responses)
{
    using L = ShapeLimits;
    std::vector<std::string> failures;
    for (size_t i = 0; i < voicings.size(); ++i)
    {
        checkProperties(failures, voicings[i], responses[i]);
        checkShape(failures, voicings[i], responses[i]);
    }

    const auto& ceramic = responses[0];
    const auto& alnico = responses[1];
    const auto& closed = responses[2];
    expect(failures,
           relativeLevel(ceramic, L::topLow, L::topHigh) - relativeLevel(alnico, L::topLow, L::topHigh) >
               L::minBrightnessLead,
           "the ceramic is not brighter than the alnico");
    expect(failures, relativeLevel(closed, L::boxLow, L::boxHigh) > L::minBoxLevel,
           "the closed 4x12 has no box resonance");
    // Both levels are relative to the same mid band, which cancels in the subtraction, so this
    // compares the two bands directly: +4 dB against -3 dB is 7 dB, above the 6 dB needed.
    expect(failures,
           relativeLevel(closed, L::boxLow, L::boxHigh) - relativeLevel(closed, L::scoopLow, L::scoopHigh) >
               L::minBoxOverScoop,
           "the closed 4x12 has no scooped lower midrange");
    for (const auto* open : {&ceramic, &alnico})
        expect(failures, relativeLevel(*open, L::boxLow, L::boxHigh) < L::maxOpenBoxLevel,
               "an open-back cabinet has a closed box's low resonance");
    expect(failures, voicings[2].energySamples > voicings[0].energySamples,
           "the 4x12 tail is not the longest");
    return failures;
}
} // namespace cabinets
