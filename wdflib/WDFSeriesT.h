#pragma once

#include "wdflib/BaseWDF.h"

#include <type_traits>

namespace wdflib
{

// Series three-port adaptor: one current through both children, and v1 + v2 + vParent = 0.
//
// The parent-facing port is adapted: R = R1 + R2.
template <typename T, typename Port1, typename Port2> class WDFSeriesT final : public BaseWDF<T>
{
    static_assert(std::is_base_of_v<BaseWDF<T>, Port1> && std::is_base_of_v<BaseWDF<T>, Port2>,
                  "adaptor ports must be wave digital filter elements of the same sample type");

public:
    WDFSeriesT(Port1& firstPort, Port2& secondPort) : port1(firstPort), port2(secondPort)
    {
        port1.connectToParent(this);
        port2.connectToParent(this);
        calcImpedance();
    }

    // Reads the scattering coefficient, for tests.
    struct TestProbe
    {
        // gamma1 = R1 / (R1 + R2), port 1's share of the adaptor's port resistance.
        static T gamma1(const WDFSeriesT& adaptor) noexcept { return adaptor.gamma1; }
    };

    void calcImpedance() override
    {
        this->setPortResistance(port1.getPortResistance() + port2.getPortResistance());
        gamma1 = port1.getPortResistance() / this->R;
    }

    T reflected() noexcept
    {
        this->b = -(port1.reflected() + port2.reflected());
        return this->b;
    }

    // Port 1's subtree is completed before port 2's; port 2's wave is formed from port 1's
    // (a1 + a2 = -x) rather than from its own gamma, which fixes the rounding.
    void incident(T x) noexcept
    {
        const T b1 = port1.getReflectedWave();
        const T b2 = port2.getReflectedWave();
        const T a1 = b1 - gamma1 * (x + b1 + b2);

        port1.incident(a1);
        port2.incident(-(x + a1));
        this->a = x;
    }

private:
    Port1& port1;
    Port2& port2;
    T gamma1 = T(0);
};

} // namespace wdflib
