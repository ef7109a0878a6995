#pragma once

namespace wdflib
{

// State shared by every wave-digital-filter element.
//
// Each element holds its port resistance R and conductance G, the incident wave a (arriving from
// its parent) and the reflected wave b (sent back to its parent), all at the port that faces the
// parent. Kirchhoff variables follow from these: v = (a + b) / 2 and i = (a - b) * G / 2, with i
// flowing into the element.
//
// Only impedance propagation is virtual. The per-sample calls, incident() and reflected(), are
// plain members of the concrete elements: adaptors reach their children through references typed
// by template, so a whole tree is resolved at compile time and never allocates.
template <typename T> class BaseWDF
{
public:
    BaseWDF() = default;
    virtual ~BaseWDF() = default;

    // Adaptors hold references to their children and children point at their parent: a copy would
    // stay wired into the original's tree.
    BaseWDF(const BaseWDF&) = delete;
    BaseWDF& operator=(const BaseWDF&) = delete;

    // Recomputes this element's port resistance (or a root's constants) from its present values.
    virtual void calcImpedance() = 0;

    // Recomputes this element, then hands the change to its parent, and so on up to the root.
    virtual void propagateImpedanceChange()
    {
        calcImpedance();
        if (parent != nullptr)
            parent->propagateImpedanceChange();
    }

    // Called by the adaptor or root that takes this element as a child.
    void connectToParent(BaseWDF* newParent) noexcept { parent = newParent; }

    // Calls visit(value) for every value this element carries between samples, in a fixed order:
    // here the two waves, and in elements with more state, that state after them. Port resistances
    // and other values set by configuration are not visited. Two instances of one element on
    // different sample types visit corresponding values, which lets a two-lane tree take over the
    // state of two scalar trees and hand it back.
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        visit(a);
        visit(b);
    }

    T getPortResistance() const noexcept { return R; }
    T getPortConductance() const noexcept { return G; }
    T getIncidentWave() const noexcept { return a; }
    T getReflectedWave() const noexcept { return b; }

protected:
    void setPortResistance(T resistance) noexcept
    {
        R = resistance;
        G = T(1) / resistance;
    }

    void setPortConductance(T conductance) noexcept
    {
        G = conductance;
        R = T(1) / conductance;
    }

    // A tiny placeholder until the element computes its own value.
    T R = T(1.0e-9);
    T G = T(1.0e9);
    T a = T(0);
    T b = T(0);

private:
    BaseWDF* parent = nullptr;
};

} // namespace wdflib
