#pragma once

#include "wdflib/BaseWDF.h"

namespace wdflib
{

// Capacitor discretised with the bilinear transform (no pre-warping).
//
// Port resistance 1 / (2 C fs); the reflected wave is the previous incident wave, b[n] = a[n-1].
// The sample rate is 48 kHz until the first prepare().
template <typename T> class CapacitorT final : public BaseWDF<T>
{
public:
    explicit CapacitorT(T capacitanceValue) : capacitance(capacitanceValue) { calcImpedance(); }

    // Takes the new rate, propagates the new port resistance even when the rate is unchanged, and
    // clears the state.
    void prepare(T newSampleRate)
    {
        sampleRate = newSampleRate;
        this->propagateImpedanceChange();
        reset();
    }

    // Clears the state only: the stored waves stay until the next sample overwrites them.
    void reset() noexcept { state = T(0); }

    // A different value propagates to the root; the same value is ignored.
    void setCapacitanceValue(T newCapacitance)
    {
        if (newCapacitance == capacitance)
            return;

        capacitance = newCapacitance;
        this->propagateImpedanceChange();
    }

    T getCapacitanceValue() const noexcept { return capacitance; }
    T getSampleRate() const noexcept { return sampleRate; }

    template <typename Visitor> void visitState(Visitor&& visit)
    {
        BaseWDF<T>::visitState(visit);
        visit(state);
    }

    void calcImpedance() override { this->setPortResistance(T(1) / (T(2) * capacitance * sampleRate)); }

    void incident(T x) noexcept
    {
        this->a = x;
        state = x;
    }

    T reflected() noexcept
    {
        this->b = state;
        return this->b;
    }

private:
    T capacitance;
    T sampleRate = T(48000);
    T state = T(0);
};

} // namespace wdflib
