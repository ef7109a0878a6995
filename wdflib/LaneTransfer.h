#pragma once

#include "wdflib/Double2.h"

#include <array>
#include <cstddef>

namespace wdflib
{

// Moves the state of two scalar circuits into the lanes of one two-lane circuit of the same kind,
// and back.
//
// Both kinds are told apart only by their sample type, so visitState() visits corresponding values
// in the same order in each: the k-th value of the two-lane circuit holds the k-th value of the first
// scalar circuit in lane 0 and of the second in lane 1. Configuration (element values, port
// resistances, constants) is not moved: the caller configures both kinds alike.
class LaneTransfer
{
public:
    // The most values one circuit may carry.
    static constexpr std::size_t capacity = 128;

    // How many values a circuit visits.
    template <typename Circuit> static std::size_t stateSize(Circuit& circuit) noexcept
    {
        std::size_t n = 0;
        circuit.visitState([&n](auto&) { ++n; });
        return n;
    }

    // lane0's state into lane 0 of paired, lane1's into lane 1.
    template <typename Paired, typename Scalar>
    static void load(Paired& paired, Scalar& lane0, Scalar& lane1) noexcept
    {
        zip(paired, lane0, lane1,
            [](Double2& x, double& first, double& second) { x = Double2(first, second); });
    }

    // Lane 0 of paired back into lane0, lane 1 into lane1.
    template <typename Paired, typename Scalar>
    static void store(Paired& paired, Scalar& lane0, Scalar& lane1) noexcept
    {
        zip(paired, lane0, lane1,
            [](Double2& x, double& first, double& second)
            {
                first = x.lane0();
                second = x.lane1();
            });
    }

private:
    struct Values
    {
        std::array<double*, capacity> values{};
        std::size_t count = 0;
    };

    // Calls fn (value of paired, value of lane0, value of lane1) for corresponding values.
    template <typename Paired, typename Scalar, typename Fn>
    static void zip(Paired& paired, Scalar& lane0, Scalar& lane1, Fn&& fn) noexcept
    {
        const Values first = collect(lane0);
        const Values second = collect(lane1);
        std::size_t k = 0;
        paired.visitState(
            [&](Double2& x)
            {
                if (k < first.count)
                    fn(x, *first.values[k], *second.values[k]);
                ++k;
            });
    }

    template <typename Scalar> static Values collect(Scalar& circuit) noexcept
    {
        Values v;
        circuit.visitState(
            [&v](double& x)
            {
                if (v.count < capacity)
                    v.values[v.count++] = &x;
            });
        return v;
    }
};

} // namespace wdflib
