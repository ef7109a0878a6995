#include "dsp/wdf/WdfPowerStage.h"
#include "dsp/wdf/WdfTriodeStage.h"
#include "wdflib/wdflib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

// The triode's grid network and the power stage's coupling network run their wave step in closed
// form. Each is compared here, sample for sample, with the same circuit built from the library's
// elements and run by the library's own reflection and incident passes, driven into the diodes'
// conduction, through every kind of change the network takes: each element value alone, all of them
// at once, and a new rate. Both sample types run, the second lane on a different signal.
//
// The closed forms regroup the trees' sums, so the two differ by rounding only: less than 1e-12 V
// here, on grid voltages of up to 32 V, against a bound of 1e-10 V. Leaving out any one refresh of
// the coefficients (construction, prepare, setValues) fails the phase that needs it by volts.

namespace
{
using amp_dsp::wdf::PowerCouplingCircuit;
using amp_dsp::wdf::TriodeGridCircuit;

constexpr double pi = 3.14159265358979323846;
constexpr double bound = 1.0e-10; // volts

template <typename T> constexpr int laneCount = std::is_same_v<T, double> ? 1 : 2;

// first on lane 0, second on lane 1 (a double carries first only).
template <typename T> T onLanes(double first, double second)
{
    if constexpr (std::is_same_v<T, double>)
        return first;
    else
        return T(first, second);
}

// The triode's grid circuit from the library's elements.
template <typename T> struct GridTree
{
    using Sample = T;
    using Network = typename amp_dsp::wdf::WdfTriodeStageT<T>::GridNetwork;
    using Values = typename Network::Values;

    void prepare(double rate)
    {
        couplingCap.prepare(T(rate));
        gridCap.prepare(T(rate));
    }

    // The values of the cases lie above the network's lower limits, so the tree takes them as given.
    void setValues(const Values& v)
    {
        source.setResistanceValue(T(v.sourceResistance));
        couplingCap.setCapacitanceValue(T(v.couplingCapacitance));
        gridResistor.setResistanceValue(T(v.gridResistance));
        gridCap.setCapacitanceValue(T(v.gridCapacitance));
    }

    // One sample; the grid voltage.
    T process(T v)
    {
        source.setVoltage(v);
        diode.incident(gridNode.reflected());
        gridNode.incident(diode.reflected());
        return wdflib::voltage(gridShunt);
    }

    wdflib::ResistiveVoltageSourceT<T> source{T(Values{}.sourceResistance)};
    wdflib::CapacitorT<T> couplingCap{T(Values{}.couplingCapacitance)};
    wdflib::WDFSeriesT<T, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
    wdflib::ResistorT<T> gridResistor{T(Values{}.gridResistance)};
    wdflib::CapacitorT<T> gridCap{T(Values{}.gridCapacitance)};
    wdflib::WDFParallelT<T, decltype(gridResistor), decltype(gridCap)> gridShunt{gridResistor, gridCap};
    wdflib::WDFParallelT<T, decltype(sourceSeries), decltype(gridShunt)> gridNode{sourceSeries, gridShunt};
    wdflib::DiodeT<T, decltype(gridNode)> diode{gridNode, T(TriodeGridCircuit::diodeSaturationCurrent),
                                                T(TriodeGridCircuit::diodeThermalVoltage),
                                                T(TriodeGridCircuit::diodeCount)};
};

// The power stage's coupling circuit from the library's elements.
template <typename T> struct CouplingTree
{
    using Sample = T;
    using Network = typename amp_dsp::wdf::WdfPowerStageT<T>::CouplingNetwork;
    using Values = typename Network::Values;

    void prepare(double rate) { couplingCap.prepare(T(rate)); }

    void setValues(const Values& v)
    {
        source.setResistanceValue(T(v.sourceResistance));
        couplingCap.setCapacitanceValue(T(v.couplingCapacitance));
        gridResistor.setResistanceValue(T(v.gridResistance));
    }

    T process(T v)
    {
        source.setVoltage(v);
        pair.incident(gridNode.reflected());
        gridNode.incident(pair.reflected());
        return wdflib::voltage(gridResistor);
    }

    wdflib::ResistiveVoltageSourceT<T> source{T(Values{}.sourceResistance)};
    wdflib::CapacitorT<T> couplingCap{T(Values{}.couplingCapacitance)};
    wdflib::WDFSeriesT<T, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
    wdflib::ResistorT<T> gridResistor{T(Values{}.gridResistance)};
    wdflib::WDFParallelT<T, decltype(sourceSeries), decltype(gridResistor)> gridNode{sourceSeries,
                                                                                     gridResistor};
    wdflib::DiodePairT<T, decltype(gridNode), wdflib::DiodeQuality::best> pair{
        gridNode, T(PowerCouplingCircuit::clipSaturationCurrent), T(PowerCouplingCircuit::clipThermalVoltage),
        T(PowerCouplingCircuit::clipDiodesPerString)};
};

// One phase of the run: a change applied to both circuits, then samples of the drive.
template <typename Values> struct Change
{
    const char* name;
    double rate;             // prepare() at this rate first, when not 0
    void (*edit)(Values& v); // then the values, when not null
};

// Runs both circuits through the changes and compares every sample of every lane. The first phase
// runs as constructed (48 kHz, the default values). conduction is a grid voltage each phase must
// pass, on both polarities, so that every phase reaches the diodes' large-signal region.
template <typename Tree, typename Values>
void expectTreeAndNetworkAgree(const std::vector<Change<Values>>& changes, double amplitude,
                               double conduction)
{
    using Network = typename Tree::Network;
    using T = typename Tree::Sample;

    Tree tree;
    Network network;
    double rate = 48000.0;
    int n = 0;
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);
        if (change.rate != 0.0)
        {
            rate = change.rate;
            tree.prepare(rate);
            network.prepare(rate);
        }
        if (change.edit != nullptr)
        {
            Values values = network.getValues();
            change.edit(values);
            tree.setValues(values);
            network.setValues(values);
        }

        double largestDifference = 0.0;
        double highest = 0.0, lowest = 0.0;
        for (int end = n + 1200; n < end; ++n)
        {
            // Two tones a fifth apart on lane 0, a lower single tone on lane 1.
            const double t = n / rate;
            const T v = onLanes<T>(
                amplitude * (0.6 * std::sin(2.0 * pi * 220.0 * t) + 0.4 * std::sin(2.0 * pi * 330.0 * t)),
                -0.8 * amplitude * std::sin(2.0 * pi * 150.0 * t));
            const T expected = tree.process(v);
            const T actual = network.process(v);
            for (int lane = 0; lane < laneCount<T>; ++lane)
            {
                const double e = wdflib::laneOf(expected, lane);
                largestDifference = std::max(largestDifference, std::abs(wdflib::laneOf(actual, lane) - e));
                highest = std::max(highest, e);
                lowest = std::min(lowest, e);
            }
        }
        EXPECT_LE(largestDifference, bound);
        EXPECT_GT(highest, conduction);
        EXPECT_LT(lowest, -conduction);
    }
}

template <typename T> struct ClosedFormNetwork : ::testing::Test
{
};
using SampleTypes = ::testing::Types<double, wdflib::Double2>;
TYPED_TEST_SUITE(ClosedFormNetwork, SampleTypes);

TYPED_TEST(ClosedFormNetwork, GridNetworkStepsAsItsTreeThroughEveryChange)
{
    using Values = typename GridTree<TypeParam>::Values;
    const std::vector<Change<Values>> changes = {
        {"as constructed", 0.0, nullptr},
        {"prepared at 192 kHz", 192000.0, nullptr},
        {"source resistance", 0.0, [](Values& v) { v.sourceResistance = 10.0e3; }},
        {"coupling capacitance", 0.0, [](Values& v) { v.couplingCapacitance = 4.7e-9; }},
        {"grid resistance", 0.0, [](Values& v) { v.gridResistance = 100.0e3; }},
        {"grid capacitance", 0.0, [](Values& v) { v.gridCapacitance = 1.0e-9; }},
        {"all four", 0.0,
         [](Values& v) {
             v = {150.0e3, 47.0e-9, 470.0e3, 1.2e-10};
         }},
        {"prepared at 96 kHz", 96000.0, nullptr},
    };
    // The grid conducts above about 0.5 V; driven negative, the coupling capacitor's charge pushes
    // the grid far below.
    expectTreeAndNetworkAgree<GridTree<TypeParam>>(changes, 20.0, 0.8);
}

TYPED_TEST(ClosedFormNetwork, CouplingNetworkStepsAsItsTreeThroughEveryChange)
{
    using Values = typename CouplingTree<TypeParam>::Values;
    const std::vector<Change<Values>> changes = {
        {"as constructed", 0.0, nullptr},
        {"prepared at 192 kHz", 192000.0, nullptr},
        {"source resistance", 0.0, [](Values& v) { v.sourceResistance = 4.7e3; }},
        {"coupling capacitance", 0.0, [](Values& v) { v.couplingCapacitance = 10.0e-9; }},
        {"grid resistance", 0.0, [](Values& v) { v.gridResistance = 50.0e3; }},
        {"all three", 0.0,
         [](Values& v) {
             v = {22.0e3, 100.0e-9, 220.0e3};
         }},
        {"prepared at 96 kHz", 96000.0, nullptr},
    };
    // The pair holds the grid near 2.7 V either way at this drive.
    expectTreeAndNetworkAgree<CouplingTree<TypeParam>>(changes, 16.0, 2.0);
}

} // namespace
