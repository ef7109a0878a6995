#include "WdfRcLowPass.h"

#include "RcSectionTuning.h"

namespace amp_dsp::wdf
{

WdfRcLowPass::WdfRcLowPass(double resistance, double capacitance)
    : resistor(resistance), capacitor(capacitance), series(resistor, capacitor), source(series)
{
}

void WdfRcLowPass::prepare(double newSampleRate)
{
    sampleRate = RcSectionTuning::usableRate(newSampleRate);
    capacitor.prepare(sampleRate);
}

void WdfRcLowPass::setCutoff(double hz, double resistance)
{
    // The element setters skip unchanged values; each real change propagates to the root.
    capacitor.setCapacitanceValue(RcSectionTuning::capacitanceFor(hz, resistance, sampleRate));
    resistor.setResistanceValue(RcSectionTuning::resistorFor(resistance));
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
