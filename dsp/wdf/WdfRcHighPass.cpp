#include "WdfRcHighPass.h"

#include "RcSectionTuning.h"

namespace amp_dsp::wdf
{

WdfRcHighPass::WdfRcHighPass(double capacitance, double resistance)
    : capacitor(capacitance), resistor(resistance), series(capacitor, resistor), source(series)
{
}

void WdfRcHighPass::prepare(double newSampleRate)
{
    sampleRate = RcSectionTuning::usableRate(newSampleRate);
    capacitor.prepare(sampleRate);
}

void WdfRcHighPass::setCutoff(double hz, double resistance)
{
    // The element setters skip unchanged values; each real change propagates to the root.
    capacitor.setCapacitanceValue(RcSectionTuning::capacitanceFor(hz, resistance, sampleRate));
    resistor.setResistanceValue(RcSectionTuning::resistorFor(resistance));
}

void WdfRcHighPass::reset() noexcept
{
    capacitor.reset();
}

double WdfRcHighPass::getSampleRate() const noexcept
{
    return sampleRate;
}

double WdfRcHighPass::getCapacitance() const noexcept
{
    return capacitor.getCapacitanceValue();
}

double WdfRcHighPass::getResistance() const noexcept
{
    return resistor.getResistanceValue();
}

double WdfRcHighPass::getCapacitorPortResistance() const noexcept
{
    return capacitor.getPortResistance();
}

} // namespace amp_dsp::wdf
