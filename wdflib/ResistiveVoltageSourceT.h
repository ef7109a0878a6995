#pragma once

#include "wdflib/BaseWDF.h"

namespace wdflib
{

// Voltage source Vs behind a series resistance Rs: port resistance Rs, reflects Vs, so that
// v = Vs + Rs * i.
template <typename T> class ResistiveVoltageSourceT final : public BaseWDF<T>
{
public:
    explicit ResistiveVoltageSourceT(T resistanceValue = T(1.0e-9)) : resistance(resistanceValue)
    {
        calcImpedance();
    }

    // The source voltage does not affect any port resistance, so nothing propagates.
    void setVoltage(T newVoltage) noexcept { sourceVoltage = newVoltage; }
    T getVoltage() const noexcept { return sourceVoltage; }

    // A different value propagates to the root; the same value is ignored.
    void setResistanceValue(T newResistance)
    {
        if (newResistance == resistance)
            return;

        resistance = newResistance;
        this->propagateImpedanceChange();
    }

    T getResistanceValue() const noexcept { return resistance; }

    template <typename Visitor> void visitState(Visitor&& visit)
    {
        BaseWDF<T>::visitState(visit);
        visit(sourceVoltage);
    }

    void calcImpedance() override { this->setPortResistance(resistance); }

    void incident(T x) noexcept { this->a = x; }

    T reflected() noexcept
    {
        this->b = sourceVoltage;
        return this->b;
    }

private:
    T resistance;
    T sourceVoltage = T(0);
};

} // namespace wdflib
