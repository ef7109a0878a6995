#pragma once

#include "wdflib/Double2.h"

#include <cmath>

namespace wdflib
{

// The constants a diode root needs: those of the string itself (saturation current Is and
// V = nDiodes Vt) and those that follow from the port resistance R of the tree it closes.
template <typename T> struct DiodeConstants
{
    void setDiode(T saturationCurrent, T thermalVoltage, T nDiodes)
    {
        Is = saturationCurrent;
        Vt = nDiodes * thermalVoltage;
        twoVt = T(2) * Vt;
        oneOverVt = T(1) / Vt;
    }

    void setPortResistance(T R)
    {
        rIs = R * Is;
        rIsOverVt = rIs * oneOverVt;
        using std::log; // or wdflib::log for a two-lane sample type
        logRIsOverVt = log(rIsOverVt);
    }

    T Is = T(0);
    T Vt = T(0);
    T twoVt = T(0);
    T oneOverVt = T(0);

    T rIs = T(0);          // R Is
    T rIsOverVt = T(0);    // R Is / V
    T logRIsOverVt = T(0); // ln(R Is / V)
};

} // namespace wdflib
