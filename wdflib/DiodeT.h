#pragma once

#include "wdflib/DiodeConstants.h"
#include "wdflib/RootWDF.h"
#include "wdflib/WrightOmega.h"

#include <cmath>

namespace wdflib
{

// Shockley diode, i = Is (e^(v / V) - 1) with V = nDiodes Vt, closing a tree at its root.
//
// The implicit equation a - v = R Is (e^(v / V) - 1), R being the child's port resistance, is solved
// in closed form through the Wright omega function:
//     b = a + 2 R Is - 2 V w(ln(R Is / V) + a / V + R Is / V).
// A string of identical diodes in series counts as one diode with a larger thermal voltage, so
// nDiodes may be any positive real number.
//
// One sample of a tree rooted here:
//     diode.incident (child.reflected());
//     child.incident (diode.reflected());
template <typename T, typename Next, typename OmegaProvider = DefaultOmegaProvider>
class DiodeT final : public RootWDF<T>
{
public:
    DiodeT(Next& nextElement, T saturationCurrent, T thermalVoltage = T(25.85e-3), T nDiodes = T(1))
        : next(nextElement)
    {
        next.connectToParent(this);
        setDiodeParameters(saturationCurrent, thermalVoltage, nDiodes);
    }

    void setDiodeParameters(T saturationCurrent, T thermalVoltage, T nDiodes)
    {
        constants.setDiode(saturationCurrent, thermalVoltage, nDiodes);
        calcImpedance();
    }

    // Recomputes the constants from the child's present port resistance.
    void calcImpedance() override
    {
        constants.setPortResistance(next.getPortResistance());
        twoRIs = T(2) * constants.rIs; // doubling is exact, so this is 2 R Is however it is grouped
    }

    void incident(T x) noexcept { this->a = x; }

    T reflected() noexcept
    {
        this->b = this->a + twoRIs -
                  constants.twoVt * OmegaProvider::omega(constants.logRIsOverVt +
                                                         this->a * constants.oneOverVt + constants.rIsOverVt);
        return this->b;
    }

    // The constants for the present port resistance, for a caller that runs the tree in closed form.
    const DiodeConstants<T>& getConstants() const noexcept { return constants; }

    // The constants of the reflection, for tests and benchmarks; the tree itself needs none of them.
    struct TestProbe
    {
        // 2 R Is
        static T twoRIs(const DiodeT& diode) noexcept { return diode.twoRIs; }
        // R Is / V
        static T rIsOverVt(const DiodeT& diode) noexcept { return diode.constants.rIsOverVt; }
        // ln(R Is / V)
        static T logRIsOverVt(const DiodeT& diode) noexcept { return diode.constants.logRIsOverVt; }
    };

private:
    Next& next;
    DiodeConstants<T> constants;
    T twoRIs = T(0);
};

} // namespace wdflib
