#include "WdfRcLowPass.h"

#include <algorithm>

namespace amp_dsp::wdf
{

WdfRcLowPass::WdfRcLowPass(double resistance, double capacitance)
    : resistor(resistance), capacitor(capacitance), series(resistor, capacitor), source(series)
{
}

void WdfRcLowPass::prepare(double newSampleRate)
{
    constexpr double highestRejectedRate = 1000.0;
    constexpr double fallbackRate = 48000.0;

    sampleRate = newSampleRate > highestRejectedRate ? newSampleRate : fallbackRate;
    capacitor.prepare(sampleRate);
}

void WdfRcLowPass::setCutoff(double hz, double resistance)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double lowestCorner = 1.0;
    constexpr double smallestCapacitance = 1.0e-12;
    constexpr double smallestResistance = 10.0;

    const double highestCorner = 0.45 * sampleRate;
    const double corner = hz > highestCorner ? highestCorner : std::max(hz, lowestCorner);

    // The element setters skip unchanged values; each real change propagates to the root.
    capacitor.setCapacitanceValue(std::max(1.0 / (2.0 * pi * corner * resistance), smallestCapacitance));
    resistor.setResistanceValue(std::max(resistance, smallestResistance));
}

void WdfRcLowPass::reset() noexcept
{
    capacitor.reset();
}

double WdfRcLowPass::getSampleRate() const noexcept
{
    return sampleRate;
}

double WdfRcLowPass::getCapacitance() const noexcept
{
    return capacitor.getCapacitanceValue();
}

double WdfRcLowPass::getResistance() const noexcept
{
    return resistor.getResistanceValue();
}

double WdfRcLowPass::getCapacitorPortResistance() const noexcept
{
    return capacitor.getPortResistance();
}

} // namespace amp_dsp::wdf
