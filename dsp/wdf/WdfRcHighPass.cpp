/*
 * Builds and tunes a capacitor and a resistor joined in series under a source. A cutoff becomes a
 * capacitance for the requested resistance at the stored rate, and the getters read the values
 * back from the elements. Call prepare before setCutoff, and setCutoff again after a rate change.
 */
#include "WdfRcHighPass.h"

#include "RcSectionTuning.h"

namespace amp_dsp::wdf
{

// Members are initialised in declaration order, so the two elements must be declared before
// series, and series before source.
template <typename T>
WdfRcHighPassT<T>::WdfRcHighPassT(double capacitance, double resistance)
    : capacitor(capacitance), resistor(resistance), series(capacitor, resistor), source(series)
{
}

template <typename T> void WdfRcHighPassT<T>::prepare(double newSampleRate)
{
    sampleRate = RcSectionTuning::usableRate(newSampleRate);
    capacitor.prepare(sampleRate);
}

template <typename T> void WdfRcHighPassT<T>::setCutoff(double hz, double resistance)
{
    // The element setters skip unchanged values; each real change propagates to the root.
    capacitor.setCapacitanceValue(RcSectionTuning::capacitanceFor(hz, resistance, sampleRate));
    resistor.setResistanceValue(RcSectionTuning::resistorFor(resistance));
}

template <typename T> void WdfRcHighPassT<T>::reset() noexcept
{
    capacitor.reset();
}

template <typename T> double WdfRcHighPassT<T>::getSampleRate() const noexcept
{
    return sampleRate;
}

template <typename T> T WdfRcHighPassT<T>::getCapacitance() const noexcept
{
    return capacitor.getCapacitanceValue();
}

template <typename T> T WdfRcHighPassT<T>::getResistance() const noexcept
{
    return resistor.getResistanceValue();
}

template <typename T> T WdfRcHighPassT<T>::getCapacitorPortResistance() const noexcept
{
    return capacitor.getPortResistance();
}

template class WdfRcHighPassT<double>;
template class WdfRcHighPassT<wdflib::Double2>;

} // namespace amp_dsp::wdf
