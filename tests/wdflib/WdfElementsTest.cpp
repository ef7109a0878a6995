/*
 * Builds small wave digital filter trees and checks two things: that a changed component value
 * travels up to the root, and that the waves passed through a tree give physically consistent
 * voltages and currents. The propagation tests hang a counting root on a single element or on a
 * nested tree, change one value and compare the count and resistances with hand-written formulas.
 * The circuit test drives a tree from an ideal source with random voltages and checks the
 * Kirchhoff laws at each adaptor after each step. Children are built before the adaptors that
 * refer to them.
 */
#include "wdflib/wdflib.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace
{

using wdflib::current;
using wdflib::voltage;

// An adaptor's gamma1, read through its test probe.
template <typename Adaptor> double gammaOf(const Adaptor& adaptor)
{
    // Compiles only for adaptors that declare a nested TestProbe with a static gamma1.
    return Adaptor::TestProbe::gamma1(adaptor);
}

// A root that records every recomputation and the child port resistance it saw, the way a diode
// root reads its child's resistance to form its constants.
template <typename Next> class RecordingRoot final : public wdflib::RootWDF<double>
{
public:
    // Both counters are initialised before this body runs, so a recomputation triggered by
    // connecting would be counted too. The cases that expect 0 therefore also require connecting
    // to trigger none.
    explicit RecordingRoot(Next& nextElement) : next(nextElement) { next.connectToParent(this); }

    void calcImpedance() override
    {
        ++recomputations;
        // Read during the call, not afterwards: the value is right only if the child updated its
        // own resistance before notifying its parent.
        childResistance = next.getPortResistance();
    }

    int recomputations = 0;
    // Stays 0 until the first recomputation; connecting alone does not fill it.
    double childResistance = 0.0;

private:
    Next& next;
};

// Attaches a fresh root to the leaf, applies the action and returns how many recomputations
// reached that root.
template <typename Leaf, typename Action> int recomputationsAfter(Leaf& leaf, Action&& action)
{
    RecordingRoot<Leaf> root(leaf);
    action(leaf);
    return root.recomputations;
}

TEST(WdfElements, SettersPropagateOnlyRealChanges)
{
    using wdflib::CapacitorT;
    using wdflib::ResistiveVoltageSourceT;
    using wdflib::ResistorT;

    struct Case
    {
        const char* name;
        // Each case builds its own element, so no count carries over. The std::function hides the
        // differing element types, which lets them share one table.
        std::function<int()> run;
        int expectedRecomputations;
    };
    const Case cases[] = {
        {"resistor, same value",
         []
         {
             ResistorT<double> r(1000.0);
             return recomputationsAfter(r, [](auto& e) { e.setResistanceValue(1000.0); });
         },
         0},
        {"resistor, new value",
         []
         {
             ResistorT<double> r(1000.0);
             return recomputationsAfter(r, [](auto& e) { e.setResistanceValue(1200.0); });
         },
         1},
        {"capacitor, same value",
         []
         {
             CapacitorT<double> c(1.0e-6);
             return recomputationsAfter(c, [](auto& e) { e.setCapacitanceValue(1.0e-6); });
         },
         0},
        {"capacitor, new value",
         []
         {
             CapacitorT<double> c(1.0e-6);
             return recomputationsAfter(c, [](auto& e) { e.setCapacitanceValue(2.0e-6); });
         },
         1},
        {"capacitor prepare at the unchanged rate",
         []
         {
             CapacitorT<double> c(1.0e-6);
             // The capacitor starts at 48000 Hz, as the first steps of the deep tree test also
             // expect. Unlike the setters, prepare notifies the parent even when the rate stays
             // the same.
             return recomputationsAfter(c, [](auto& e) { e.prepare(48000.0); });
         },
         1},
        {"source, same resistance",
         []
         {
             ResistiveVoltageSourceT<double> s(50.0);
             return recomputationsAfter(s, [](auto& e) { e.setResistanceValue(50.0); });
         },
         0},
        {"source, new resistance",
         []
         {
             ResistiveVoltageSourceT<double> s(50.0);
             return recomputationsAfter(s, [](auto& e) { e.setResistanceValue(75.0); });
         },
         1},
        {"source voltage",
         []
         {
             ResistiveVoltageSourceT<double> s(50.0);
             // A source voltage alters the reflected wave but not the port resistance, so the root
             // has nothing to recompute.
             return recomputationsAfter(s, [](auto& e) { e.setVoltage(3.0); });
         },
         0},
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expectedRecomputations) << c.name;
}

// root <- outer series (source, middle parallel (inner series (r1, c1), r2))
struct DeepTree
{
    wdflib::ResistorT<double> r1{1000.0};
    wdflib::CapacitorT<double> c1{1.0e-6};
    wdflib::WDFSeriesT<double, decltype(r1), decltype(c1)> inner{r1, c1};
    wdflib::ResistorT<double> r2{2200.0};
    wdflib::WDFParallelT<double, decltype(inner), decltype(r2)> middle{inner, r2};
    wdflib::ResistiveVoltageSourceT<double> source{470.0};
    // The order of the arguments fixes port 1, and gamma1 is that port's share: here the source's
    // resistance over the total.
    wdflib::WDFSeriesT<double, decltype(source), decltype(middle)> outer{source, middle};
    RecordingRoot<decltype(outer)> root{outer};
};

TEST(WdfElements, ImpedanceChangeReachesEveryAncestor)
{
    struct Step
    {
        const char* name;
        std::function<void(DeepTree&)> change;
        // The complete set of values in force after the step, not just the changed one. Reordering
        // or inserting a row means updating the rows after it.
        double r1, capacitance, sampleRate, r2, sourceResistance;
    };
    // Applied one after another to the same tree.
    const Step steps[] = {
        {"deepest resistor", [](DeepTree& t) { t.r1.setResistanceValue(3300.0); }, 3300.0, 1.0e-6, 48000.0,
         2200.0, 470.0},
        {"deepest capacitor", [](DeepTree& t) { t.c1.setCapacitanceValue(2.2e-7); }, 3300.0, 2.2e-7, 48000.0,
         2200.0, 470.0},
        {"capacitor prepare", [](DeepTree& t) { t.c1.prepare(96000.0); }, 3300.0, 2.2e-7, 96000.0, 2200.0,
         470.0},
        {"parallel sibling", [](DeepTree& t) { t.r2.setResistanceValue(680.0); }, 3300.0, 2.2e-7, 96000.0,
         680.0, 470.0},
        {"source resistance", [](DeepTree& t) { t.source.setResistanceValue(100.0); }, 3300.0, 2.2e-7,
         96000.0, 680.0, 100.0},
    };

    DeepTree tree;
    int expectedRecomputations = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.change(tree);
        // One change must reach the root exactly once, however deep it starts; an adaptor that
        // notified twice would break the count.
        ++expectedRecomputations;

        // Port resistance of a capacitor under the trapezoidal rule, 1 / (2 C fs). In the first
        // step 1e-6 F at 48000 Hz gives about 10.42 ohms, so inner is 3310.42, middle about
        // 1321.66 and outer about 1791.66.
        const double capacitorResistance = 1.0 / (2.0 * s.capacitance * s.sampleRate);
        const double inner = s.r1 + capacitorResistance;
        const double middle = inner * s.r2 / (inner + s.r2);
        const double outer = s.sourceResistance + middle;

        EXPECT_NEAR(tree.c1.getPortResistance(), capacitorResistance, 1e-9);
        EXPECT_NEAR(tree.inner.getPortResistance(), inner, 1e-9);
        EXPECT_NEAR(gammaOf(tree.inner), s.r1 / inner, 1e-12);
        EXPECT_NEAR(tree.middle.getPortResistance(), middle, 1e-9);
        EXPECT_NEAR(tree.middle.getPortConductance(), 1.0 / middle, 1e-15);
        // A parallel adaptor weighs by conductance: (1/inner) / (1/inner + 1/r2) simplifies to r2
        // / (inner + r2), so the other port's resistance is on top. The first step gives about
        // 0.399.
        EXPECT_NEAR(gammaOf(tree.middle), s.r2 / (inner + s.r2), 1e-12);
        EXPECT_NEAR(tree.outer.getPortResistance(), outer, 1e-9);
        EXPECT_NEAR(gammaOf(tree.outer), s.sourceResistance / outer, 1e-12);
        EXPECT_NEAR(tree.root.childResistance, outer, 1e-9);
        EXPECT_EQ(tree.root.recomputations, expectedRecomputations);
    }
}

// input (ideal) <- loop series (node parallel (branchA series (source, c1), branchB series (r2, c2)), r3)
struct DrivenCircuit
{
    wdflib::ResistiveVoltageSourceT<double> source{1000.0};
    wdflib::CapacitorT<double> c1{4.7e-7};
    wdflib::WDFSeriesT<double, decltype(source), decltype(c1)> branchA{source, c1};
    wdflib::ResistorT<double> r2{2200.0};
    wdflib::CapacitorT<double> c2{1.0e-7};
    wdflib::WDFSeriesT<double, decltype(r2), decltype(c2)> branchB{r2, c2};
    wdflib::WDFParallelT<double, decltype(branchA), decltype(branchB)> node{branchA, branchB};
    wdflib::ResistorT<double> r3{330.0};
    wdflib::WDFSeriesT<double, decltype(node), decltype(r3)> loop{node, r3};
    // An ideal source has no resistance of its own to match to a parent port, so it sits at the
    // root.
    wdflib::IdealVoltageSourceT<double, decltype(loop)> input{loop};

    // Runs one sample. Both voltages are set first so that this sample's waves carry them; then
    // the waves go up to the root and its answer comes back down. The laws hold only after both
    // passes.
    void step(double inputVoltage, double sourceVoltage)
    {
        source.setVoltage(sourceVoltage);
        input.setVoltage(inputVoltage);
        input.incident(loop.reflected());
        loop.incident(input.reflected());
    }
};

template <typename Adaptor, typename Port1, typename Port2>
void expectSeriesLaws(const Adaptor& adaptor, const Port1& port1, const Port2& port2)
{
    // Port signs make the children's currents and their summed voltages the negatives of the
    // adaptor's. With 1 V at the loop, node and r3 add up to -1 V. The two minus signs cancel in
    // the power, so what enters the adaptor still equals what the children take.
    EXPECT_NEAR(current(port1), -current(adaptor), 1e-14);
    EXPECT_NEAR(current(port2), -current(adaptor), 1e-14);
    EXPECT_NEAR(voltage(port1) + voltage(port2), -voltage(adaptor), 1e-12);
}

template <typename Adaptor, typename Port1, typename Port2>
void expectParallelLaws(const Adaptor& adaptor, const Port1& port1, const Port2& port2)
{
    EXPECT_NEAR(voltage(port1), voltage(adaptor), 1e-12);
    EXPECT_NEAR(voltage(port2), voltage(adaptor), 1e-12);
    // The current entering the adaptor from its parent splits between the children.
    EXPECT_NEAR(current(port1) + current(port2), current(adaptor), 1e-14);
}

TEST(WdfElements, AdaptorsObeyKirchhoffLawsAfterRandomSteps)
{
    DrivenCircuit circuit;
    // Called after the tree is connected, so the new capacitor resistances propagate to the
    // adaptors before the first step.
    circuit.c1.prepare(96000.0);
    circuit.c2.prepare(96000.0);

    // The fixed seed makes a failing step repeatable with the same standard library; the
    // distribution's exact output may differ between libraries.
    std::mt19937 generator(20240611);
    std::uniform_real_distribution<double> volts(-2.0, 2.0);

    for (int n = 0; n < 500; ++n)
    {
        SCOPED_TRACE("step " + std::to_string(n));
        // Drawn in separate statements because the evaluation order of function arguments is
        // unspecified.
        const double inputVoltage = volts(generator);
        const double sourceVoltage = volts(generator);
        circuit.step(inputVoltage, sourceVoltage);

        expectSeriesLaws(circuit.branchA, circuit.source, circuit.c1);
        expectSeriesLaws(circuit.branchB, circuit.r2, circuit.c2);
        expectParallelLaws(circuit.node, circuit.branchA, circuit.branchB);
        expectSeriesLaws(circuit.loop, circuit.node, circuit.r3);

        EXPECT_NEAR(voltage(circuit.loop), inputVoltage, 1e-12);
        // The 1000.0 must match the source's resistance in DrivenCircuit. At 1 V and a current of
        // -0.5 mA the port shows 0.5 V.
        EXPECT_NEAR(voltage(circuit.source), sourceVoltage + 1000.0 * current(circuit.source), 1e-12);
        // EXPECT failures do not end the test. Stopping here keeps one broken step from being
        // reported again by the steps that follow.
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace
