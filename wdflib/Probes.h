#pragma once

#include "wdflib/BaseWDF.h"

namespace wdflib
{

// Voltage across an element's parent-facing port, from the waves it holds now. For an adaptor this
// is the voltage of its parent port.
template <typename T> T voltage(const BaseWDF<T>& element) noexcept
{
    // Halving by a multiplication is exact, as the division is, and cheaper.
    return (element.getIncidentWave() + element.getReflectedWave()) * T(0.5);
}

// Current flowing into an element at its parent-facing port, from the waves it holds now.
template <typename T> T current(const BaseWDF<T>& element) noexcept
{
    return (element.getIncidentWave() - element.getReflectedWave()) * element.getPortConductance() * T(0.5);
}

} // namespace wdflib
