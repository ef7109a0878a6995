#pragma once

#include "RootWDF.h"
#include "WrightOmega.h"

#include <cmath>

namespace wdflib
{

/** Shockley diode, i = Is (e^(v / V) - 1) with V = nDiodes Vt, closing a tree at its root.

    The implicit equation a - v = R Is (e^(v / V) - 1), R being the child's port resistance, is solved
    in closed form through the Wright omega function:
        b = a + 2 R Is - 2 V w(ln(R Is / V) + a / V + R Is / V).
    A string of identical diodes in series counts as one diode with a larger thermal voltage, so
    nDiodes may be any positive real number.

    One sample of a tree rooted here:
        diode.incident (child.reflected());
        child.incident (diode.reflected()); */
template <typename T, typename Next, typename OmegaProvider = DefaultOmegaProvider>
class DiodeT final : public RootWDF<T>
{
public:
    /** The quality argument is accepted for compatibility and ignored: every quality uses the one
        omega evaluation above. */
    DiodeT(Next& nextElement, T saturationCurrent, T thermalVoltage = T(25.85e-3), T nDiodes = T(1),
           int quality = 0)
        : next(nextElement)
    {
        (void)quality;
        next.connectToParent(this);
        setDiodeParameters(saturationCurrent, thermalVoltage, nDiodes);
    }

    void setDiodeParameters(T saturationCurrent, T thermalVoltage, T nDiodes)
    {
        Is = saturationCurrent;
        Vt = nDiodes * thermalVoltage;
        twoVt = T(2) * Vt;
        oneOverVt = T(1) / Vt;
        calcImpedance();
    }

    /** Recomputes the constants from the child's present port resistance. */
    void calcImpedance() override
    {
        const T R = next.getPortResistance();
        twoRIs = T(2) * R * Is;
        rIsOverVt = R * Is * oneOverVt;
        using std::log; // or wdflib::log for a two-lane sample type
        logRIsOverVt = log(rIsOverVt);
    }

    void incident(T x) noexcept { this->a = x; }

    T reflected() noexcept
    {
        this->b =
            this->a + twoRIs - twoVt * OmegaProvider::omega(logRIsOverVt + this->a * oneOverVt + rIsOverVt);
        return this->b;
    }

    /** 2 R Is */
    T k1() const noexcept { return twoRIs; }
    /** R Is / V */
    T k2() const noexcept { return rIsOverVt; }
    /** ln(R Is / V) */
    T k3() const noexcept { return logRIsOverVt; }

private:
    Next& next;

    T Is = T(0);
    T Vt = T(0);
    T twoVt = T(0);
    T oneOverVt = T(0);

    T twoRIs = T(0);
    T rIsOverVt = T(0);
    T logRIsOverVt = T(0);
};

} // namespace wdflib
