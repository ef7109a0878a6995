#include "dsp/wdf/WdfRcSection.h"

#include "dsp/wdf/RcSectionTuning.h"

namespace amp_dsp::wdf
{

template <typename T, RcResponse Response>
WdfRcSectionT<T, Response>::WdfRcSectionT(double capacitance, double resistance)
    : capacitor(capacitance), resistor(resistance), series(firstPort(), secondPort()), source(series)
{
}

template <typename T, RcResponse Response> void WdfRcSectionT<T, Response>::prepare(double newSampleRate)
{
    sampleRate = RcSectionTuning::usableRate(newSampleRate);
    capacitor.prepare(sampleRate);
}

template <typename T, RcResponse Response>
void WdfRcSectionT<T, Response>::setCutoff(double hz, double resistance)
{
    // The element setters skip unchanged values; each real change propagates to the root.
    capacitor.setCapacitanceValue(RcSectionTuning::capacitanceFor(hz, resistance, sampleRate));
    resistor.setResistanceValue(RcSectionTuning::resistorFor(resistance));
}

template <typename T, RcResponse Response> void WdfRcSectionT<T, Response>::reset() noexcept
{
    capacitor.reset();
}

template <typename T, RcResponse Response> double WdfRcSectionT<T, Response>::getSampleRate() const noexcept
{
    return sampleRate;
}

template class WdfRcSectionT<double, RcResponse::highPass>;
template class WdfRcSectionT<wdflib::Double2, RcResponse::highPass>;
template class WdfRcSectionT<double, RcResponse::lowPass>;
template class WdfRcSectionT<wdflib::Double2, RcResponse::lowPass>;

} // namespace amp_dsp::wdf
