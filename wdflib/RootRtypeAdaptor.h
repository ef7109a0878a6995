#pragma once

#include "wdflib/RootWDF.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace wdflib
{

// R-type adaptor at the root of a tree: joins N adaptable ports through an N x N scattering matrix.
//
// The ports keep their template order, 0 to N-1. The root sends b = S a to its ports, where a are
// the waves the ports reflect to it and S is whatever setSMatrixData() last received (zeros until
// then). Which S fits depends on the network around the ports, so the root does not compute it:
// whenever an impedance change reaches the root, it calls ImpedancePolicy::calcImpedance (root),
// which normally reads getPortImpedances() and calls setSMatrixData(). The policy is not run at
// construction.
//
// Two steps are offered:
// - compute(): scatter the waves of the previous call, then send each port its wave and let it
//   reflect at once. A source voltage set before a call enters the scattering one call later.
// - computeReflectFirst(): all ports reflect first, the caller may form an output from these fresh
//   waves, and only then are they scattered back. A source voltage set before the step takes part
//   in that same step.
//
// Everything lives in fixed-size members: the root never allocates.
template <typename T, typename ImpedancePolicy, typename... Ports>
class RootRtypeAdaptor final : public RootWDF<T>
{
    static_assert(sizeof...(Ports) > 0, "an R-type root needs at least one port");
    static_assert((std::is_base_of_v<BaseWDF<T>, Ports> && ...),
                  "R-type ports must be wave digital filter elements of the same sample type");

public:
    static constexpr std::size_t numPorts = sizeof...(Ports);

    using Vector = std::array<T, numPorts>;
    using Matrix = std::array<std::array<T, numPorts>, numPorts>;

    explicit RootRtypeAdaptor(Ports&... portsToJoin) : ports(portsToJoin...)
    {
        forEachPort([this](auto& port, std::size_t) { port.connectToParent(this); });
    }

    // Takes S in the ordinary row-major sense: S[i][j] weighs the wave arriving from port j in the
    // wave sent to port i, so that b = S a.
    void setSMatrixData(const Matrix& sMatrix) noexcept
    {
        // Kept transposed, so the product runs column by column over contiguous storage.
        for (std::size_t i = 0; i < numPorts; ++i)
            for (std::size_t j = 0; j < numPorts; ++j)
                transposedS[j][i] = sMatrix[i][j];
    }

    // The ports' present port resistances, in port order.
    Vector getPortImpedances() const noexcept
    {
        Vector impedances{};
        forEachPort([&impedances](const auto& port, std::size_t k)
                    { impedances[k] = port.getPortResistance(); });
        return impedances;
    }

    // The root's waves and the waves it last exchanged with its ports (see BaseWDF::visitState).
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        BaseWDF<T>::visitState(visit);
        for (auto& wave : wavesFromPorts)
            visit(wave);
        for (auto& wave : wavesToPorts)
            visit(wave);
    }

    // An impedance change from any port (or from below one) ends here and runs the policy.
    void calcImpedance() override { ImpedancePolicy::calcImpedance(*this); }

    // Reads the matrix and the waves of the last step, for tests; the ports need none of it.
    struct TestProbe
    {
        // The scattering matrix as setSMatrixData() takes it (row i gives the wave sent to port i).
        static Matrix scatteringMatrix(const RootRtypeAdaptor& root) noexcept
        {
            Matrix sMatrix{};
            for (std::size_t i = 0; i < numPorts; ++i)
                for (std::size_t j = 0; j < numPorts; ++j)
                    sMatrix[i][j] = root.transposedS[j][i];
            return sMatrix;
        }

        // Waves received from the ports at their last reflection, in port order.
        static const Vector& wavesFromPorts(const RootRtypeAdaptor& root) noexcept
        {
            return root.wavesFromPorts;
        }

        // Waves sent to the ports at the last scattering, in port order.
        static const Vector& wavesToPorts(const RootRtypeAdaptor& root) noexcept { return root.wavesToPorts; }
    };

    // One step in this library's usual order: scatter the waves the ports reflected at the end of
    // the previous call, then, port by port, send the new wave down and take the port's reflection.
    void compute() noexcept
    {
        wavesToPorts = scatter(wavesFromPorts);
        forEachPort(
            [this](auto& port, std::size_t k)
            {
                port.incident(wavesToPorts[k]);
                wavesFromPorts[k] = port.reflected();
            });
    }

    // One step that scatters fresh reflections: every port reflects, in port order; then
    // useFreshWaves (const Vector& a) runs, so the caller can form its output from these waves;
    // then b = S a is sent to the ports in port order.
    template <typename Fn> void computeReflectFirst(Fn&& useFreshWaves) noexcept
    {
        // Locals rather than the members keep the per-sample chain in registers.
        Vector fresh{};
        forEachPort([&fresh](auto& port, std::size_t k) { fresh[k] = port.reflected(); });
        useFreshWaves(static_cast<const Vector&>(fresh));

        const Vector scattered = scatter(fresh);
        forEachPort([&scattered](auto& port, std::size_t k) { port.incident(scattered[k]); });

        wavesFromPorts = fresh;
        wavesToPorts = scattered;
    }

private:
    // b = S a with each sum accumulated over j = 0, 1, 2, ... as plain multiply-add.
    Vector scatter(const Vector& waves) const noexcept
    {
        Vector scattered{};
        for (std::size_t j = 0; j < numPorts; ++j)
        {
            const T wave = waves[j];
            const auto& column = transposedS[j];
            for (std::size_t i = 0; i < numPorts; ++i)
                scattered[i] += column[i] * wave;
        }
        return scattered;
    }

    // Calls fn (port, k) for k = 0 .. N-1, strictly in port order.
    template <typename Fn> void forEachPort(Fn&& fn)
    {
        forEachPortImpl(fn, std::index_sequence_for<Ports...>{});
    }

    template <typename Fn> void forEachPort(Fn&& fn) const
    {
        forEachPortImpl(fn, std::index_sequence_for<Ports...>{});
    }

    template <typename Fn, std::size_t... k> void forEachPortImpl(Fn& fn, std::index_sequence<k...>)
    {
        (fn(std::get<k>(ports), k), ...);
    }

    template <typename Fn, std::size_t... k> void forEachPortImpl(Fn& fn, std::index_sequence<k...>) const
    {
        (fn(static_cast<const std::tuple_element_t<k, std::tuple<Ports...>>&>(std::get<k>(ports)), k), ...);
    }

    std::tuple<Ports&...> ports;
    Matrix transposedS{};
    Vector wavesFromPorts{};
    Vector wavesToPorts{};
};

} // namespace wdflib
