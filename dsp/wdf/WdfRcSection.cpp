/*
 * Turns a rate and a cutoff into the two gains the sample step multiplies by. Changes of rate,
 * capacitance or resistance end in updateGains, since the gains would otherwise go stale; prepare
 * also clears the state, while setCutoff keeps it.
 */
#include "dsp/wdf/WdfRcSection.h"

#include "dsp/wdf/RcSectionTuning.h"

namespace amp_dsp::wdf
{

template <typename T, RcResponse Response>
WdfRcSectionT<T, Response>::WdfRcSectionT(double capacitanceValue, double resistanceValue)
    : capacitance(capacitanceValue), resistance(resistanceValue)
{
    updateGains();
}

template <typename T, RcResponse Response> void WdfRcSectionT<T, Response>::prepare(double newSampleRate)
{
    sampleRate = RcSectionTuning::usableRate(newSampleRate);
    updateGains();
    reset();
}

template <typename T, RcResponse Response>
void WdfRcSectionT<T, Response>::setCutoff(double hz, double newResistance)
{
    capacitance = RcSectionTuning::capacitanceFor(hz, newResistance, sampleRate);
    resistance = RcSectionTuning::resistorFor(newResistance);
    updateGains();
}

template <typename T, RcResponse Response> void WdfRcSectionT<T, Response>::updateGains() noexcept
{
    // With 100 kOhm and 4.7 nF at 48 kHz, Rc is about 2216 ohms, so the low-pass gets an
    // outputGain of -0.0217 and a stateGain of 0.0434.
    capacitorPortResistance = 1.0 / (2.0 * capacitance * sampleRate);
    const double seriesResistance = capacitorPortResistance + resistance;
    const double across = highPass ? resistance : capacitorPortResistance;
    outputGain = T(-across / seriesResistance);
    stateGain = T(2.0 * capacitorPortResistance / seriesResistance);
}

template class WdfRcSectionT<double, RcResponse::highPass>;
template class WdfRcSectionT<wdflib::Double2, RcResponse::highPass>;
template class WdfRcSectionT<double, RcResponse::lowPass>;
template class WdfRcSectionT<wdflib::Double2, RcResponse::lowPass>;

} // namespace amp_dsp::wdf
