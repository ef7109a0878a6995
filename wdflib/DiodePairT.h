#pragma once

#include "wdflib/DiodeConstants.h"
#include "wdflib/RootWDF.h"
#include "wdflib/WrightOmega.h"

#include <cmath>

namespace wdflib
{

// How a diode pair approximates its implicit equation.
enum class DiodeQuality
{
    good = 0, // one omega evaluation: the forward-biased string alone
    best = 1  // two omega4 evaluations: both strings
};

// Two anti-parallel strings of identical diodes (saturation current Is, V = nDiodes Vt each), closing
// a tree at its root; the exact model is i = 2 Is sinh(v / V).
//
// With R the child's port resistance and lambda = sign(a):
//   - good: b = a + 2 lambda (R Is - V w(ln(R Is / V) + lambda a / V + R Is / V)), the single-diode
//     solution of the forward-biased string, mirrored by lambda, through the omega provider;
//   - best: b = a - 2 V lambda (omega4(ln(R Is / V) + lambda a / V) - omega4(ln(R Is / V) - lambda a / V)),
//     always omega4, whatever the provider.
// Both are odd in a and give b = 0 for a = 0.
//
// One sample of a tree rooted here:
//     pair.incident (child.reflected());
//     child.incident (pair.reflected());
template <typename T, typename Next, DiodeQuality Quality = DiodeQuality::best,
          typename OmegaProvider = DefaultOmegaProvider>
class DiodePairT final : public RootWDF<T>
{
public:
    DiodePairT(Next& nextElement, T saturationCurrent, T thermalVoltage = T(25.85e-3), T nDiodes = T(1))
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
    void calcImpedance() override { constants.setPortResistance(next.getPortResistance()); }

    void incident(T x) noexcept { this->a = x; }

    T reflected() noexcept
    {
        const T lambda = signOf(this->a);
        const T lambdaAOverVt = lambda * this->a * constants.oneOverVt;

        if constexpr (Quality == DiodeQuality::good)
        {
            this->b = this->a + T(2) * lambda *
                                    (constants.rIs - constants.Vt * OmegaProvider::omega(
                                                                        constants.logRIsOverVt +
                                                                        lambdaAOverVt + constants.rIsOverVt));
        }
        else
        {
            this->b = this->a - constants.twoVt * lambda *
                                    (omega::omega4(constants.logRIsOverVt + lambdaAOverVt) -
                                     omega::omega4(constants.logRIsOverVt - lambdaAOverVt));
        }
        return this->b;
    }

    // The constants for the present port resistance, for a caller that runs the tree in closed form.
    const DiodeConstants<T>& getConstants() const noexcept { return constants; }

    // The constants of the reflection, for tests and benchmarks; the tree itself needs none of them.
    struct TestProbe
    {
        // R Is
        static T rIs(const DiodePairT& pair) noexcept { return pair.constants.rIs; }
        // R Is / V
        static T rIsOverVt(const DiodePairT& pair) noexcept { return pair.constants.rIsOverVt; }
        // ln(R Is / V)
        static T logRIsOverVt(const DiodePairT& pair) noexcept { return pair.constants.logRIsOverVt; }
    };

private:
    // +1, -1 or 0 (also for NaN), per lane.
    static T signOf(T x) noexcept { return select(T(0) < x, T(1), select(x < T(0), T(-1), T(0))); }

    Next& next;
    DiodeConstants<T> constants;
};

} // namespace wdflib
