/*
 * Keeps a resistor and a capacitor in series under a source tuned to a rate and a cutoff. The rate
 * reaches only the capacitor, while a cutoff sets both elements, with the capacitance computed
 * from the stored rate. A new rate leaves the capacitance as it was until setCutoff runs again.
 */
#include "WdfRcLowPass.h"

#include "RcSectionTuning.h"

namespace amp_dsp::wdf
{

template <typename T>
WdfRcLowPassT<T>::WdfRcLowPassT(double resistance, double capacitance)
    : resistor(resistance), capacitor(capacitance), series(resistor, capacitor), source(series)
{
}

template <typename T> void WdfRcLowPassT<T>::prepare(double newSampleRate)
{
    sampleRate = RcSectionTuning::usableRate(newSampleRate);
    capacitor.prepare(sampleRate);
}

template <typename T> void WdfRcLowPassT<T>::setCutoff(double hz, double resistance)
{
    // The element setters skip unchanged values; each real change propagates to the root.
    capacitor.setCapacitanceValue(RcSectionTuning::capacitanceFor(hz, resistance, sampleRate));
    resistor.setResistanceValue(RcSectionTuning::resistorFor(resistance));
}

template <typename T> void WdfRcLowPassT<T>::reset() noexcept
{
    // The capacitor is the only element with memory, so clearing it clears the section and leaves
    // the tuning alone.
    capacitor.reset();
}

template <typename T> double WdfRcLowPassT<T>::getSampleRate() const noexcept
{
    return sampleRate;
}

template <typename T> T WdfRcLowPassT<T>::getCapacitance() const noexcept
{
    return capacitor.getCapacitanceValue();
}

template <typename T> T WdfRcLowPassT<T>::getResistance() const noexcept
{
    return resistor.getResistanceValue();
}

template <typename T> T WdfRcLowPassT<T>::getCapacitorPortResistance() const noexcept
{
    return capacitor.getPortResistance();
}

template class WdfRcLowPassT<double>;
template class WdfRcLowPassT<wdflib::Double2>;

} // namespace amp_dsp::wdf
