#pragma once

#include "dsp/wdf/ToneStackParams.h"
#include "wdflib/wdflib.h"

#include <array>
#include <cmath>

namespace amp_dsp::wdf
{

// Passive bass / middle / treble tone stack as a wave digital filter with a single R-type root.
//
// The driving source and the three capacitors are the root's ports (in that order: source, treble,
// bass and middle capacitor); every resistor, the potentiometer sections included, lives inside the
// scattering matrix. The stack finds that matrix itself by nodal analysis of the six-node circuit
// whenever a knob or an element has changed, so the root's impedance policy does nothing.
//
// Per sample: the ports reflect, the output node voltage is read from these fresh waves, and then
// the waves are scattered back. Nothing allocates after construction. The stack is neither copyable
// nor movable: its root refers to its own elements.
//
// WdfPassiveToneStack runs one channel on doubles; WdfPassiveToneStackPair runs two channels with
// the same knobs on the lanes of a wdflib::Double2, solving the circuit once for both.
template <typename T> class WdfPassiveToneStackT
{
public:
    using Params = ToneStackParams;

    // Resistances of the potentiometer sections for given knob positions, in ohms.
    struct PotSections
    {
        double trebleUpper = 0.0; // treble pot, input side of the wiper
        double trebleLower = 0.0; // treble pot, bass side of the wiper
        double bass = 0.0;
        double middle = 0.0;
    };

    // The policy handed to the root: the stack solves and sets the matrix itself.
    struct NoOpImpedanceCalc
    {
        template <typename Root> static void calcImpedance(Root&) noexcept {}
    };

    using Source = wdflib::ResistiveVoltageSourceT<T>;
    using Capacitor = wdflib::CapacitorT<T>;
    using Root = wdflib::RootRtypeAdaptor<T, NoOpImpedanceCalc, Source, Capacitor, Capacitor, Capacitor>;

    static constexpr int numPorts = 4;
    static constexpr int numNodes = 6;
    using NodalSystem = std::array<std::array<double, numNodes + numPorts>, numNodes>;

    // Limits that keep the nodal matrix regular for every knob position.
    static constexpr double smallestResistance = 100.0; // source, slope and every pot section
    static constexpr double smallestLoad = 1000.0;
    static constexpr double smallestPortResistance = 1.0e-9;
    static constexpr double smallestCapacitance = 1.0e-12;
    static constexpr double smallestPivot = 1.0e-30;
    // A knob must move further than this from the last solve's value to cause a new solve.
    static constexpr double knobTolerance = 1.0e-5;
    // Exponent of the bass knob's audio taper, (10^(k b) - 1) / (10^k - 1).
    static constexpr double bassTaperExponent = 1.45;
    // 10^k - 1, the span of the taper.
    static double bassTaperSpan() noexcept { return std::pow(10.0, bassTaperExponent) - 1.0; }
    static constexpr double constructionOutputGain = 2.8;
    static constexpr double initialKnobPosition = 0.5;

    WdfPassiveToneStackT();

    WdfPassiveToneStackT(const WdfPassiveToneStackT&) = delete;
    WdfPassiveToneStackT& operator=(const WdfPassiveToneStackT&) = delete;

    // Takes a new circuit; the resistances are read at the next solve, which this makes due.
    void setParameters(const Params& newParams);

    // Rates of 1000 Hz or less are taken as 48 kHz. Solves at once and clears the state.
    void prepare(double newSampleRate);

    // Clears the capacitor states and the source voltage.
    void reset() noexcept;

    // Knob positions in [0, 1]. When any one differs from the last stored position by more than
    // knobTolerance, all three are stored and the next sample re-solves; smaller moves are
    // ignored, so a slow drift counts once it has added up. Returns whether a re-solve is due.
    bool setTone(double newBass, double newMiddle, double newTreble) noexcept;

    // Takes these stored knob positions as they are (no tolerance), as another stack holds them; a
    // position that differs from this stack's makes a re-solve due.
    void adoptKnobs(double newBass, double newMiddle, double newTreble) noexcept;

    // Solves the circuit for the present knobs, elements and rate, and hands S to the root.
    void updateScatteringMatrix() noexcept;

    // One sample; a non-finite input or output becomes 0.
    T process(T x) noexcept;

    // The signal state (capacitors, source, the root's waves) in a fixed order (see
    // wdflib::LaneTransfer); knobs, matrix and coefficients are configuration.
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        source.visitState(visit);
        trebleCap.visitState(visit);
        bassCap.visitState(visit);
        middleCap.visitState(visit);
        root.visitState(visit);
    }

    // Gauss-Jordan elimination with partial pivoting of [G | B] in place; afterwards the last
    // columns hold the solution. A column whose pivot is below smallestPivot is left unreduced.
    static void solveNodalSystem(NodalSystem& system) noexcept;

    // The knob laws: every section keeps at least smallestResistance.
    static PotSections potSections(const Params& circuit, double bassKnob, double middleKnob,
                                   double trebleKnob) noexcept;

    // The bass knob's audio taper, with the knob first limited to [0, 1].
    static double bassTaper(double bassKnob) noexcept;

    const Params& getParameters() const noexcept { return params; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getBass() const noexcept { return bass; }
    double getMiddle() const noexcept { return middle; }
    double getTreble() const noexcept { return treble; }

    // Reads the solved circuit, for tests; processing needs none of it.
    struct TestProbe
    {
        // Whether the next sample solves the circuit again first.
        static bool solveIsDue(const WdfPassiveToneStackT& stack) noexcept { return stack.matrixDirty; }
        // The root's ports' resistances: source, treble, bass and middle capacitor.
        static typename Root::Vector portResistances(const WdfPassiveToneStackT& stack) noexcept
        {
            return stack.root.getPortImpedances();
        }
        // The scattering matrix the last solve handed to the root.
        static typename Root::Matrix scatteringMatrix(const WdfPassiveToneStackT& stack) noexcept
        {
            return Root::TestProbe::scatteringMatrix(stack.root);
        }
        // The output node's voltage per unit wave from each port.
        static const std::array<double, numPorts>&
        outputCoefficients(const WdfPassiveToneStackT& stack) noexcept
        {
            return stack.outputCoefficients;
        }
    };

private:
    static Params constructionParams() noexcept;
    void applyElementValues();

    Params params;
    double sampleRate = 48000.0;
    double bass = initialKnobPosition;
    double middle = initialKnobPosition;
    double treble = initialKnobPosition;
    bool matrixDirty = true;

    Source source;
    Capacitor trebleCap;
    Capacitor bassCap;
    Capacitor middleCap;
    Root root;

    std::array<double, numPorts> outputCoefficients{};
    // The output gain times each coefficient, in the sample type: the output per unit wave.
    std::array<T, numPorts> outputWeights{};
};

// The per-sample path is defined here so that the engine's loop inlines it.

template <typename T> inline T WdfPassiveToneStackT<T>::process(T x) noexcept
{
    if (matrixDirty)
        updateScatteringMatrix();

    source.setVoltage(wdflib::finiteOrZero(x));

    // The output node's voltage comes from the waves of this very sample, before they scatter.
    T out(0.0);
    root.computeReflectFirst(
        [this, &out](const typename Root::Vector& incoming)
        {
            for (size_t q = 0; q < (size_t)numPorts; ++q)
                out += outputWeights[q] * incoming[q];
        });

    return wdflib::finiteOrZero(out);
}

// One channel on doubles.
using WdfPassiveToneStack = WdfPassiveToneStackT<double>;
// Two channels with shared knobs, one per lane.
using WdfPassiveToneStackPair = WdfPassiveToneStackT<wdflib::Double2>;

} // namespace amp_dsp::wdf
