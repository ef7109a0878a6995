#pragma once

#include "wdflib/RootWDF.h"

namespace wdflib
{

// Ideal voltage source at the root of a tree: forces its port voltage to Vs.
//
// One sample of a tree rooted here:
//     source.incident (child.reflected());
//     child.incident (source.reflected());
template <typename T, typename Next> class IdealVoltageSourceT final : public RootWDF<T>
{
public:
    explicit IdealVoltageSourceT(Next& next) { next.connectToParent(this); }

    void setVoltage(T newVoltage) noexcept { sourceVoltage = newVoltage; }
    T getVoltage() const noexcept { return sourceVoltage; }

    template <typename Visitor> void visitState(Visitor&& visit)
    {
        BaseWDF<T>::visitState(visit);
        visit(sourceVoltage);
    }

    // The reflection 2 Vs - a needs no resistance, so a change in the child's changes nothing here.
    void calcImpedance() override {}

    void incident(T x) noexcept { this->a = x; }

    T reflected() noexcept
    {
        this->b = T(2) * sourceVoltage - this->a;
        return this->b;
    }

private:
    T sourceVoltage = T(0);
};

} // namespace wdflib
