#pragma once

#include "wdflib/BaseWDF.h"

namespace wdflib
{

// Base of the non-adaptable elements that close a tree at its root.
//
// A root offers no port resistance to anything and has no parent, so an impedance change that
// reaches it only makes it recompute its own constants (from its child's new port resistance).
template <typename T> class RootWDF : public BaseWDF<T>
{
public:
    void propagateImpedanceChange() final { this->calcImpedance(); }
};

} // namespace wdflib
