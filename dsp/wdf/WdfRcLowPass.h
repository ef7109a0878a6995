#pragma once

#include "dsp/wdf/WdfRcSection.h"

namespace amp_dsp::wdf
{

// First-order RC low-pass as a wave digital filter: a resistor and a capacitor in series (ports in
// that order) under the input's ideal source, the output across the capacitor. process() returns the
// negated low-passed input (see WdfRcSectionT).
template <typename T> class WdfRcLowPassT : public WdfRcSectionT<T, RcResponse::lowPass>
{
public:
    WdfRcLowPassT(double resistance = 100.0e3, double capacitance = 4.7e-9)
        : WdfRcSectionT<T, RcResponse::lowPass>(capacitance, resistance)
    {
    }
};

// The section on doubles, and two of them in step on the lanes of a wdflib::Double2.
using WdfRcLowPass = WdfRcLowPassT<double>;
using WdfRcLowPassPair = WdfRcLowPassT<wdflib::Double2>;

} // namespace amp_dsp::wdf
