#pragma once

#include "wdflib/BaseWDF.h"

namespace wdflib
{

// Resistor: port resistance R, reflects nothing.
template <typename T> class ResistorT final : public BaseWDF<T>
{
public:
    explicit ResistorT(T resistanceValue) : resistance(resistanceValue) { calcImpedance(); }

    // A different value propagates to the root; the same value is ignored.
    void setResistanceValue(T newResistance)
    {
        if (newResistance == resistance)
            return;

        resistance = newResistance;
        this->propagateImpedanceChange();
    }

    T getResistanceValue() const noexcept { return resistance; }

    void calcImpedance() override { this->setPortResistance(resistance); }

    void incident(T x) noexcept { this->a = x; }

    T reflected() noexcept
    {
        this->b = T(0);
        return this->b;
    }

private:
    T resistance;
};

} // namespace wdflib
