#pragma once

#include "dsp/wdf/WdfRcSection.h"

namespace amp_dsp::wdf
{

// First-order RC high-pass as a wave digital filter: a capacitor and a resistor in series (ports in
// that order) under the input's ideal source, the output across the resistor. process() returns the
// negated high-passed input (see WdfRcSectionT).
template <typename T> class WdfRcHighPassT : public WdfRcSectionT<T, RcResponse::highPass>
{
public:
    WdfRcHighPassT(double capacitance = 22.0e-9, double resistance = 1.0e6)
        : WdfRcSectionT<T, RcResponse::highPass>(capacitance, resistance)
    {
    }
};

// The section on doubles, and two of them in step on the lanes of a wdflib::Double2.
using WdfRcHighPass = WdfRcHighPassT<double>;
using WdfRcHighPassPair = WdfRcHighPassT<wdflib::Double2>;

} // namespace amp_dsp::wdf
