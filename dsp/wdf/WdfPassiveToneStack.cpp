#include "dsp/wdf/WdfPassiveToneStack.h"
#include "dsp/SampleRateRule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace amp_dsp::wdf
{

namespace
{
// The circuit's nodes; a branch to ground names `ground` as its second node.
enum Node : int
{
    input = 0,     // source port, treble capacitor, slope resistor
    trebleTop,     // treble capacitor, upper end of the treble pot
    slopeJunction, // slope resistor, bass and middle capacitors
    bassTop,       // bass capacitor, lower end of the treble pot, upper end of the bass pot
    middleTop,     // middle capacitor, lower end of the bass pot, middle pot
    output,        // treble wiper, load
    ground = -1
};

struct Branch
{
    int first;
    int second;
};

using Stack = WdfPassiveToneStack; // the sizes and limits every sample type shares

// Port branches in port order: source, treble, bass and middle capacitor.
constexpr std::array<Branch, Stack::numPorts> portBranches{{
    {input, ground},
    {input, trebleTop},
    {slopeJunction, bassTop},
    {slopeJunction, middleTop},
}};

// Resistive branches, in the order of their conductances in updateScatteringMatrix.
constexpr Branch slopeBranch{input, slopeJunction};
constexpr Branch trebleUpperBranch{trebleTop, output};
constexpr Branch trebleLowerBranch{bassTop, output};
constexpr Branch bassBranch{bassTop, middleTop};
constexpr Branch middleBranch{middleTop, ground};
constexpr Branch loadBranch{output, ground};

void stamp(Stack::NodalSystem& system, Branch branch, double conductance) noexcept
{
    system[(size_t)branch.first][(size_t)branch.first] += conductance;
    if (branch.second == ground)
        return;

    system[(size_t)branch.second][(size_t)branch.second] += conductance;
    system[(size_t)branch.first][(size_t)branch.second] -= conductance;
    system[(size_t)branch.second][(size_t)branch.first] -= conductance;
}

double nodeValue(const Stack::NodalSystem& system, int node, int column) noexcept
{
    return node == ground ? 0.0 : system[(size_t)node][(size_t)column];
}
} // namespace

template <typename T>
typename WdfPassiveToneStackT<T>::Params WdfPassiveToneStackT<T>::constructionParams() noexcept
{
    Params circuit;
    circuit.outputGain = constructionOutputGain;
    return circuit;
}

template <typename T>
WdfPassiveToneStackT<T>::WdfPassiveToneStackT()
    : params(constructionParams()), source(std::max(params.sourceResistance, smallestResistance)),
      trebleCap(std::max(params.trebleCapacitance, smallestCapacitance)),
      bassCap(std::max(params.bassCapacitance, smallestCapacitance)),
      middleCap(std::max(params.middleCapacitance, smallestCapacitance)),
      root(source, trebleCap, bassCap, middleCap)
{
}

template <typename T> void WdfPassiveToneStackT<T>::setParameters(const Params& newParams)
{
    params = newParams;
    applyElementValues();
    matrixDirty = true;
}

template <typename T> void WdfPassiveToneStackT<T>::applyElementValues()
{
    // The setters skip unchanged values; a change reaches the root, whose policy ignores it.
    source.setResistanceValue(std::max(params.sourceResistance, smallestResistance));
    trebleCap.setCapacitanceValue(std::max(params.trebleCapacitance, smallestCapacitance));
    bassCap.setCapacitanceValue(std::max(params.bassCapacitance, smallestCapacitance));
    middleCap.setCapacitanceValue(std::max(params.middleCapacitance, smallestCapacitance));
}

template <typename T> void WdfPassiveToneStackT<T>::prepare(double newSampleRate)
{
    sampleRate = usableSampleRate(newSampleRate);
    trebleCap.prepare(sampleRate);
    bassCap.prepare(sampleRate);
    middleCap.prepare(sampleRate);
    matrixDirty = true;
    updateScatteringMatrix();
    reset();
}

template <typename T> void WdfPassiveToneStackT<T>::reset() noexcept
{
    trebleCap.reset();
    bassCap.reset();
    middleCap.reset();
    source.setVoltage(T(0.0));
}

template <typename T>
void WdfPassiveToneStackT<T>::adoptKnobs(double newBass, double newMiddle, double newTreble) noexcept
{
    if (newBass == bass && newMiddle == middle && newTreble == treble)
        return;

    bass = newBass;
    middle = newMiddle;
    treble = newTreble;
    matrixDirty = true;
}

template <typename T>
bool WdfPassiveToneStackT<T>::setTone(double newBass, double newMiddle, double newTreble) noexcept
{
    newBass = std::clamp(newBass, 0.0, 1.0);
    newMiddle = std::clamp(newMiddle, 0.0, 1.0);
    newTreble = std::clamp(newTreble, 0.0, 1.0);

    const bool moved = std::abs(newBass - bass) > knobTolerance ||
                       std::abs(newMiddle - middle) > knobTolerance ||
                       std::abs(newTreble - treble) > knobTolerance;
    if (!moved)
        return matrixDirty;

    bass = newBass;
    middle = newMiddle;
    treble = newTreble;
    matrixDirty = true;
    return true;
}

template <typename T> double WdfPassiveToneStackT<T>::bassTaper(double bassKnob) noexcept
{
    const double b = std::clamp(bassKnob, 0.0, 1.0);
    return (std::pow(10.0, bassTaperExponent * b) - 1.0) / bassTaperSpan();
}

template <typename T>
typename WdfPassiveToneStackT<T>::PotSections
WdfPassiveToneStackT<T>::potSections(const Params& circuit, double bassKnob, double middleKnob,
                                     double trebleKnob) noexcept
{
    // Each section is its share of the track plus a 100 ohm end resistance.
    const auto section = [](double share)
    { return std::max(share + smallestResistance, smallestResistance); };
    const double bassShare = circuit.logBassTaper ? bassTaper(bassKnob) : bassKnob;

    PotSections sections;
    sections.trebleUpper = section((1.0 - trebleKnob) * circuit.treblePot);
    sections.trebleLower = section(trebleKnob * circuit.treblePot);
    sections.bass = section(bassShare * circuit.bassPot);
    sections.middle = circuit.fixedMiddle ? std::max(circuit.middlePot, smallestResistance)
                                          : section(middleKnob * circuit.middlePot);
    return sections;
}

template <typename T> void WdfPassiveToneStackT<T>::updateScatteringMatrix() noexcept
{
    matrixDirty = false;

    std::array<double, numPorts> portConductance{};
    const auto portResistance = root.getPortImpedances();
    for (size_t p = 0; p < (size_t)numPorts; ++p)
        portConductance[p] = 1.0 / std::max(wdflib::laneOf(portResistance[p], 0), smallestPortResistance);

    const PotSections pots = potSections(params, bass, middle, treble);

    // [G | B]: the nodal matrix of all ten branches, then per port the Norton current of a unit wave.
    NodalSystem system{};
    for (size_t p = 0; p < (size_t)numPorts; ++p)
        stamp(system, portBranches[p], portConductance[p]);
    stamp(system, slopeBranch, 1.0 / std::max(params.slopeResistance, smallestResistance));
    stamp(system, trebleUpperBranch, 1.0 / pots.trebleUpper);
    stamp(system, trebleLowerBranch, 1.0 / pots.trebleLower);
    stamp(system, bassBranch, 1.0 / pots.bass);
    stamp(system, middleBranch, 1.0 / pots.middle);
    stamp(system, loadBranch, 1.0 / std::max(params.loadResistance, smallestLoad));

    for (size_t p = 0; p < (size_t)numPorts; ++p)
    {
        const Branch branch = portBranches[p];
        system[(size_t)branch.first][numNodes + p] += portConductance[p];
        if (branch.second != ground)
            system[(size_t)branch.second][numNodes + p] -= portConductance[p];
    }

    solveNodalSystem(system);

    // A port's voltage per unit wave v gives its reflection 2 v - a, hence S = 2 V - I.
    typename Root::Matrix scattering{};
    for (size_t p = 0; p < (size_t)numPorts; ++p)
    {
        const Branch branch = portBranches[p];
        for (size_t q = 0; q < (size_t)numPorts; ++q)
        {
            const int column = numNodes + (int)q;
            const double portVoltage =
                nodeValue(system, branch.first, column) - nodeValue(system, branch.second, column);
            scattering[p][q] = T(2.0 * portVoltage - (p == q ? 1.0 : 0.0));
        }
    }
    root.setSMatrixData(scattering);

    for (size_t q = 0; q < (size_t)numPorts; ++q)
    {
        outputCoefficients[q] = system[output][numNodes + q];
        outputWeights[q] = T(params.outputGain * outputCoefficients[q]);
    }
}

template <typename T> void WdfPassiveToneStackT<T>::solveNodalSystem(NodalSystem& system) noexcept
{
    constexpr size_t rows = numNodes;
    constexpr size_t columns = numNodes + numPorts;

    for (size_t k = 0; k < rows; ++k)
    {
        size_t pivotRow = k;
        for (size_t r = k + 1; r < rows; ++r)
            if (std::abs(system[r][k]) > std::abs(system[pivotRow][k]))
                pivotRow = r;
        std::swap(system[k], system[pivotRow]);

        const double pivot = system[k][k];
        if (!(std::abs(pivot) >= smallestPivot))
            continue;

        // Columns left of k are already exact zeros in this row (or belong to skipped columns,
        // whose entries are never read), so the work starts at column k.
        for (size_t c = k; c < columns; ++c)
            system[k][c] /= pivot;

        for (size_t r = 0; r < rows; ++r)
        {
            if (r == k)
                continue;
            const double factor = system[r][k];
            if (factor == 0.0)
                continue;
            for (size_t c = k; c < columns; ++c)
                system[r][c] -= factor * system[k][c];
        }
    }
}

template class WdfPassiveToneStackT<double>;
template class WdfPassiveToneStackT<wdflib::Double2>;

} // namespace amp_dsp::wdf
