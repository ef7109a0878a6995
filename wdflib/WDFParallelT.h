#pragma once

#include "wdflib/BaseWDF.h"

#include <type_traits>

namespace wdflib
{

// Parallel three-port adaptor: one voltage across both children and the parent port, and the
// current from the parent splits between the children.
//
// The parent-facing port is adapted: G = G1 + G2.
template <typename T, typename Port1, typename Port2> class WDFParallelT final : public BaseWDF<T>
{
    static_assert(std::is_base_of_v<BaseWDF<T>, Port1> && std::is_base_of_v<BaseWDF<T>, Port2>,
                  "adaptor ports must be wave digital filter elements of the same sample type");

public:
    WDFParallelT(Port1& firstPort, Port2& secondPort) : port1(firstPort), port2(secondPort)
    {
        port1.connectToParent(this);
        port2.connectToParent(this);
        calcImpedance();
    }

    // Reads the scattering coefficient, for tests.
    struct TestProbe
    {
        // gamma1 = G1 / (G1 + G2), port 1's share of the adaptor's port conductance.
        static T gamma1(const WDFParallelT& adaptor) noexcept { return adaptor.gamma1; }
    };

    template <typename Visitor> void visitState(Visitor&& visit)
    {
        BaseWDF<T>::visitState(visit);
        visit(reflectedDifference);
    }

    void calcImpedance() override
    {
        this->setPortConductance(port1.getPortConductance() + port2.getPortConductance());
        gamma1 = port1.getPortConductance() / this->G;
    }

    T reflected() noexcept
    {
        const T b1 = port1.reflected();
        const T b2 = port2.reflected();
        reflectedDifference = b2 - b1;
        this->b = b2 - gamma1 * reflectedDifference;
        return this->b;
    }

    // Uses the reflected waves of this sample's reflection pass; port 1's subtree is completed
    // before port 2's.
    void incident(T x) noexcept
    {
        const T a2 = x + this->b - port2.getReflectedWave();

        port1.incident(a2 + reflectedDifference);
        port2.incident(a2);
        this->a = x;
    }

private:
    Port1& port1;
    Port2& port2;
    T gamma1 = T(0);
    T reflectedDifference = T(0); // b2 - b1, kept from the reflection pass
};

} // namespace wdflib
