/*
 * Checks the passive tone stack filter against fixed figures and against an independent solution
 * of the same circuit. Port resistances, scattering matrix and output coefficients are read
 * through the test probe, while the signal path is judged from impulse and sine responses driven
 * through process. Knob positions become four pot resistances, which the reference receives as
 * hand-worked numbers, so an error in the knob laws or in the wave solve shows up as a mismatch.
 * Knob and parameter changes leave a solve due, which the next process call or
 * updateScatteringMatrix carries out; prepare solves at once.
 */
#include "dsp/wdf/WdfPassiveToneStack.h"
#include "dsp/monolith/Voicing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

namespace
{

using amp_dsp::monolith::Voicing;
using amp_dsp::wdf::WdfPassiveToneStack;
using StackProbe = WdfPassiveToneStack::TestProbe;
using Params = WdfPassiveToneStack::Params;

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 192000.0;

// The margin scales with the expected value, so one factor suits both 38000 ohms and a matrix
// entry of 0.0003. An expected value of zero would leave no margin at all.
void expectRelativelyNear(double actual, double expected, double relative, const char* what)
{
    EXPECT_NEAR(actual, expected, relative * std::abs(expected)) << what;
}

// The voiced stack at 192 kHz with its knobs at 0.5 (their position from construction).
class VoicedToneStackTest : public ::testing::Test
{
protected:
    // The parameters go in first because prepare ends with a solve; tests built on this fixture
    // therefore start with an up-to-date matrix and empty capacitors.
    VoicedToneStackTest()
    {
        stack.setParameters(Voicing::toneStack);
        stack.prepare(rate);
    }

    WdfPassiveToneStack stack;
};

// ---------------------------------------------------------------------------------------------
// Reference: the same circuit solved in the Kirchhoff domain. Each capacitor is the bilinear
// transform of 1/(sC), admittance 2 C fs (1 - 1/z) / (1 + 1/z); the source is a Norton current x/Rs
// into the input node. Its transfer function at z = e^(jw) is what the wave filter must realise.

struct Sections
{
    // From the treble capacitor to the wiper, where the output is taken. It falls as the treble
    // knob rises, while the lower section grows by the same amount.
    double trebleUpper;
    double trebleLower;
    double bass;
    // From the foot of the bass pot to ground; the middle capacitor joins at its upper end.
    double middle;
};

// Builds the nodal equations for one frequency and solves them by Gaussian elimination. Node 0 is
// the input after the source resistance, 1 follows the treble capacitor, 2 follows the slope
// resistor, 3 and 4 are the top and foot of the bass pot, and 5 is the treble wiper with the load.
// The values are used as given, without any clamping, so a caller must pass resistances that are
// already limited.
std::complex<double> kirchhoffResponse(const Params& circuit, const Sections& pots, double hz)
{
    using Complex = std::complex<double>;
    constexpr int n = 6;
    // Each row holds six admittances and, in the extra last column, the current fed into that
    // node.
    std::array<std::array<Complex, n + 1>, n> system{};

    const Complex zInverse = std::exp(Complex(0.0, -2.0 * pi * hz / rate));
    // This factor times C is the capacitor's admittance. It is zero at 0 Hz and has no finite
    // value at half the sample rate, so probe frequencies must stay below 96 kHz.
    const Complex bilinear = 2.0 * rate * (1.0 - zInverse) / (1.0 + zInverse);
    // Adds one two-terminal element: its admittance goes on the diagonal of both nodes and is
    // subtracted from the two entries that couple them. A negative second node means ground, which
    // has no row, so only the first diagonal changes.
    const auto connect = [&system](int from, int to, Complex admittance)
    {
        system[(size_t)from][(size_t)from] += admittance;
        if (to < 0)
            return;
        system[(size_t)to][(size_t)to] += admittance;
        system[(size_t)from][(size_t)to] -= admittance;
        system[(size_t)to][(size_t)from] -= admittance;
    };

    connect(0, -1, 1.0 / circuit.sourceResistance);
    connect(0, 1, bilinear * circuit.trebleCapacitance);
    connect(2, 3, bilinear * circuit.bassCapacitance);
    connect(2, 4, bilinear * circuit.middleCapacitance);
    connect(0, 2, 1.0 / circuit.slopeResistance);
    connect(1, 5, 1.0 / pots.trebleUpper);
    connect(3, 5, 1.0 / pots.trebleLower);
    connect(3, 4, 1.0 / pots.bass);
    connect(4, -1, 1.0 / pots.middle);
    connect(5, -1, 1.0 / circuit.loadResistance);
    system[0][n] = 1.0 / circuit.sourceResistance; // unit input voltage

    // Forward elimination. The largest remaining entry of the column becomes the pivot, since
    // admittances here range from those of small capacitors at 20 Hz to that of a 100 ohm section.
    for (int k = 0; k < n; ++k)
    {
        int best = k;
        for (int r = k + 1; r < n; ++r)
            if (std::abs(system[(size_t)r][(size_t)k]) > std::abs(system[(size_t)best][(size_t)k]))
                best = r;
        // Swapping whole rows carries the source current in the last column along with its
        // equation.
        std::swap(system[(size_t)k], system[(size_t)best]);
        for (int r = k + 1; r < n; ++r)
        {
            const Complex factor = system[(size_t)r][(size_t)k] / system[(size_t)k][(size_t)k];
            for (int c = k; c <= n; ++c)
                system[(size_t)r][(size_t)c] -= factor * system[(size_t)k][(size_t)c];
        }
    }
    std::array<Complex, n> voltage{};
    // Back substitution runs from the last node up, because each row needs the voltages of the
    // nodes after it.
    for (int r = n - 1; r >= 0; --r)
    {
        Complex sum = system[(size_t)r][n];
        for (int c = r + 1; c < n; ++c)
            sum -= system[(size_t)r][(size_t)c] * voltage[(size_t)c];
        voltage[(size_t)r] = sum / system[(size_t)r][(size_t)r];
    }
    return circuit.outputGain * voltage[5];
}

// Frequency response of the running stack from its impulse response (long enough to have died out).
std::complex<double> measuredResponse(const std::vector<double>& impulseResponse, double hz)
{
    // This sum is the transform of the impulse response at z = e^(jw), the same point at which the
    // Kirchhoff reference is evaluated, so the two compare directly in magnitude and phase.
    std::complex<double> sum;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += impulseResponse[n] * std::exp(std::complex<double>(0.0, -2.0 * pi * hz * (double)n / rate));
    return sum;
}

// The stack must be at rest on entry, or the charge left in its capacitors would be added to the
// response. The callers use 2^17 samples, about 0.68 s at 192 kHz.
std::vector<double> impulseResponse(WdfPassiveToneStack& stack, size_t length)
{
    std::vector<double> response(length);
    for (size_t n = 0; n < length; ++n)
        response[n] = stack.process(n == 0 ? 1.0 : 0.0);
    return response;
}

// Amplitude of the steady response to a unit sine, from a whole number of periods after settling.
double sineGain(WdfPassiveToneStack& stack, double hz)
{
    // Half a second, 96000 samples, is discarded so that the start-up transient does not leak into
    // the sum.
    const int settle = (int)(0.5 * rate);
    const int measure = (int)(0.1 * rate); // whole periods of 50 Hz, 500 Hz and 10 kHz
    std::complex<double> sum;
    for (int n = 0; n < settle + measure; ++n)
    {
        const double phase = 2.0 * pi * hz * (double)n / rate;
        const double y = stack.process(std::sin(phase));
        if (n >= settle)
            sum += y * std::exp(std::complex<double>(0.0, -phase));
    }
    // Over whole periods a sine of amplitude A correlates to A * measure / 2 in magnitude,
    // whatever its phase, hence the factor 2 / measure.
    return 2.0 * std::abs(sum) / measure;
}

// ---------------------------------------------------------------------------------------------

TEST(WdfPassiveToneStackTest, ConstructionUsesTheRecordDefaultsWithItsOwnOutputGain)
{
    WdfPassiveToneStack stack;
    const Params defaults;
    EXPECT_EQ(stack.getParameters().slopeResistance, defaults.slopeResistance);
    EXPECT_EQ(stack.getParameters().middlePot, defaults.middlePot);
    EXPECT_TRUE(stack.getParameters().fixedMiddle);
    // The stack starts with a gain of its own, 2.8, while a default record carries 2.6; both
    // figures are pinned so that neither can change unnoticed.
    EXPECT_EQ(stack.getParameters().outputGain, 2.8);
    EXPECT_EQ(defaults.outputGain, 2.6);
    EXPECT_TRUE(StackProbe::solveIsDue(stack));
    EXPECT_EQ(stack.getSampleRate(), 48000.0);

    // The capacitors start at 48 kHz: 1 / (2 * 250 pF * 48 kHz).
    const auto resistances = StackProbe::portResistances(stack);
    // Port 0 is the source and its resistance does not depend on the rate; the treble capacitor on
    // port 1 comes to about 41667 ohms here.
    EXPECT_EQ(resistances[0], 38000.0);
    expectRelativelyNear(resistances[1], 1.0 / (2.0 * 2.5e-10 * 48000.0), 1e-12, "treble capacitor");

    stack.process(0.0);
    EXPECT_FALSE(StackProbe::solveIsDue(stack)) << "the first sample must solve";
}

TEST_F(VoicedToneStackTest, PortResistancesFollowTheRate)
{
    // A capacitor's port resistance is 1 / (2 C fs): 5540.78 ohms corresponds to 470 pF at 192
    // kHz, and 118.371 ohms to 22 nF for both the bass and the middle capacitor.
    const std::array<double, 4> expected{38000.0, 5540.78, 118.371, 118.371};
    const auto resistances = StackProbe::portResistances(stack);
    for (size_t p = 0; p < expected.size(); ++p)
        expectRelativelyNear(resistances[p], expected[p], 3e-6, "port resistance");
}

// Pins the solved numbers directly, so a wrong entry is named by its indices. The matrix is not
// symmetric: mirrored entries differ by the ratio of their port resistances, as in 0.142215 /
// 0.0207364 = 6.858 = 38000 / 5540.78. Only the bass and middle capacitors, with equal port
// resistances, share the value 0.00196873.
TEST_F(VoicedToneStackTest, SolvesTheKnownScatteringMatrixAndOutputCoefficients)
{
    // b = S a, rows in port order: source, treble, bass and middle capacitor.
    const std::array<std::array<double, 4>, 4> expectedS{{
        {0.15058, 0.142215, -0.116371, 0.823576},
        {0.0207364, 0.958194, 0.0369342, -0.015865},
        {-0.000362499, 0.00078905, 0.997605, 0.00196873},
        {0.00256547, -0.000338933, 0.00196873, 0.995805},
    }};
    const std::array<double, 4> expectedOutput{0.330828, -0.436044, -0.493604, 0.59882};

    EXPECT_FALSE(StackProbe::solveIsDue(stack));
    const auto s = StackProbe::scatteringMatrix(stack);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
        {
            SCOPED_TRACE(testing::Message() << "S[" << i << "][" << j << "]");
            expectRelativelyNear(s[i][j], expectedS[i][j], 3e-6, "scattering entry");
        }
    for (size_t q = 0; q < 4; ++q)
        expectRelativelyNear(StackProbe::outputCoefficients(stack)[q], expectedOutput[q], 3e-6,
                             "output coefficient");
}

// Scattering the fresh waves gives these; scattering the previous sample's waves would give 0.8474
// at 10 kHz, and a transposed matrix about 199 at 50 Hz.
TEST_F(VoicedToneStackTest, UnitSineGains)
{
    const std::array<std::pair<double, double>, 3> cases{
        {{50.0, 1.0860}, {500.0, 0.4555}, {10000.0, 0.8293}}};
    for (const auto& [hz, gain] : cases)
    {
        // Each frequency starts from rest, so the result does not depend on the order of the
        // cases.
        stack.reset();
        // The gains are quoted to four decimals; the margin is their rounding error plus a little
        // room.
        EXPECT_NEAR(sineGain(stack, hz), gain, 6e-5) << hz << " Hz";
    }
}

// Each path from the source to the output crosses a capacitor, so a constant input must fade out
// within the second simulated here. The check on the first sample makes sure the final zero is a
// decay and not a stack that gives no output.
TEST_F(VoicedToneStackTest, ConstantInputDecaysToZero)
{
    double first = 0.0, last = 0.0;
    for (int n = 0; n < (int)rate; ++n)
    {
        last = stack.process(1.0);
        if (n == 0)
            first = last;
    }
    EXPECT_GT(std::abs(first), 0.1);
    EXPECT_LT(std::abs(last), 1e-6);
}

// Runs a second stack in step, feeding it 0.0 wherever the first one gets a NaN or an infinity.
// Exact equality shows that a bad sample changes nothing in the stored waves either, since the
// later outputs would otherwise drift apart.
TEST_F(VoicedToneStackTest, NonFiniteInputActsAsSilenceAndResetClearsTheState)
{
    WdfPassiveToneStack reference;
    reference.setParameters(Voicing::toneStack);
    reference.prepare(rate);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::array<double, 6> input{0.3, nan, -0.7, inf, -inf, 0.2};
    for (const double x : input)
    {
        const double y = stack.process(x);
        EXPECT_TRUE(std::isfinite(y));
        EXPECT_EQ(y, reference.process(std::isfinite(x) ? x : 0.0));
    }

    stack.reset();
    reference.reset();
    // From a cleared state, silence gives exactly zero and leaves the state at zero. The reference
    // skips this sample and still stays in step for the comparison below.
    EXPECT_EQ(stack.process(0.0), 0.0);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(stack.process(0.5), reference.process(0.5));
}

// ---------------------------------------------------------------------------------------------

struct KnobCase
{
    double bass, middle, treble;
    // When set, the expected middle section is the full 25 k pot without the extra 100 ohms,
    // wherever the middle knob stands.
    bool fixedMiddle;
    Sections expected; // worked from the knob laws by hand
};

// Voicing pots: treble 250 k, bass 1 M with the audio taper, middle 25 k; every section has 100 ohms
// on top. The taper (10^(1.45 b) - 1) / (10^1.45 - 1) is 0.0349415 at 0.2, 0.158508 at 0.5 and
// 0.705701 at 0.9.
const std::array<KnobCase, 5> knobCases{{
    {0.5, 0.5, 0.5, false, {125100.0, 125100.0, 158607.6331, 12600.0}},
    {0.0, 0.0, 0.0, false, {250100.0, 100.0, 100.0, 100.0}},
    {1.0, 1.0, 1.0, false, {100.0, 250100.0, 1000100.0, 25100.0}},
    {0.2, 0.9, 0.7, false, {75100.0, 175100.0, 35041.5305, 22600.0}},
    {0.9, 0.1, 0.3, true, {175100.0, 75100.0, 705801.2982, 25000.0}},
}};

// Copies the voicing and replaces only its fixedMiddle flag, so the cases differ in nothing but
// their knobs and that switch.
Params voicingFor(const KnobCase& knobs)
{
    Params circuit = Voicing::toneStack;
    circuit.fixedMiddle = knobs.fixedMiddle;
    return circuit;
}

TEST(WdfPassiveToneStackKnobTest, KnobLawsGiveThePotSections)
{
    for (const auto& knobs : knobCases)
    {
        SCOPED_TRACE(testing::Message() << "bass " << knobs.bass << ", middle " << knobs.middle << ", treble "
                                        << knobs.treble << (knobs.fixedMiddle ? ", fixed middle" : ""));
        const auto pots =
            WdfPassiveToneStack::potSections(voicingFor(knobs), knobs.bass, knobs.middle, knobs.treble);
        expectRelativelyNear(pots.trebleUpper, knobs.expected.trebleUpper, 1e-8, "treble, upper");
        expectRelativelyNear(pots.trebleLower, knobs.expected.trebleLower, 1e-8, "treble, lower");
        expectRelativelyNear(pots.bass, knobs.expected.bass, 1e-8, "bass");
        expectRelativelyNear(pots.middle, knobs.expected.middle, 1e-8, "middle");
    }
    EXPECT_NEAR(WdfPassiveToneStack::bassTaper(0.5), 0.1585, 5e-5);
    // Positions outside 0 to 1 are held at the ends of the taper.
    EXPECT_EQ(WdfPassiveToneStack::bassTaper(-0.5), 0.0);
    EXPECT_EQ(WdfPassiveToneStack::bassTaper(1.5), 1.0);

    Params linear = Voicing::toneStack;
    linear.logBassTaper = false;
    // Without the taper, half of the 1 M pot plus 100 ohms gives 500100.
    EXPECT_DOUBLE_EQ(WdfPassiveToneStack::potSections(linear, 0.5, 0.5, 0.5).bass, 500100.0);
}

// Compares the running filter with the reference over five knob settings and six frequencies. The
// reference takes the hand-worked sections and not the result of potSections, so a wrong knob law
// fails here too.
TEST(WdfPassiveToneStackKnobTest, ResponseMatchesTheKirchhoffSolve)
{
    const std::array<double, 6> frequencies{20.0, 100.0, 700.0, 3000.0, 12000.0, 40000.0};
    for (const auto& knobs : knobCases)
    {
        SCOPED_TRACE(testing::Message() << "bass " << knobs.bass << ", middle " << knobs.middle << ", treble "
                                        << knobs.treble << (knobs.fixedMiddle ? ", fixed middle" : ""));
        WdfPassiveToneStack stack;
        stack.setParameters(voicingFor(knobs));
        // The knobs are set before prepare, whose solve then already uses them; the impulse meets
        // the right matrix from its first sample.
        stack.setTone(knobs.bass, knobs.middle, knobs.treble);
        stack.prepare(rate);
        const auto response = impulseResponse(stack, 1 << 17);

        for (const double hz : frequencies)
        {
            const auto expected = kirchhoffResponse(voicingFor(knobs), knobs.expected, hz);
            // The relative margin does the work for ordinary gains, and the added 1e-9 keeps the
            // limit usable where the response is almost zero.
            EXPECT_LT(std::abs(measuredResponse(response, hz) - expected), 1e-6 * std::abs(expected) + 1e-9)
                << hz << " Hz";
        }
    }
}

TEST(WdfPassiveToneStackKnobTest, FixedMiddleMakesTheMiddleKnobInert)
{
    Params circuit = Voicing::toneStack;
    circuit.fixedMiddle = true;

    WdfPassiveToneStack low, high;
    for (auto* stack : {&low, &high})
    {
        stack->setParameters(circuit);
        stack->prepare(rate);
    }
    // setTone reports a change of position, not a change of sound: it returns true even though the
    // middle section stays at 25 k. The explicit solve that follows must then reproduce the same
    // matrix bit for bit.
    EXPECT_TRUE(high.setTone(0.5, 1.0, 0.5)) << "moving the knob still makes the stack due for a solve";
    high.updateScatteringMatrix();

    EXPECT_EQ(StackProbe::scatteringMatrix(high), StackProbe::scatteringMatrix(low));
    EXPECT_EQ(StackProbe::outputCoefficients(high), StackProbe::outputCoefficients(low));

    // On its knob, the middle pot does matter.
    WdfPassiveToneStack onKnob;
    onKnob.setParameters(Voicing::toneStack);
    onKnob.prepare(rate);
    const auto before = StackProbe::scatteringMatrix(onKnob);
    // The voicing leaves the middle pot on its knob, so moving from 0.5 to 1 raises that section
    // from 12600 to 25100 ohms and the matrix has to change.
    onKnob.setTone(0.5, 1.0, 0.5);
    onKnob.updateScatteringMatrix();
    EXPECT_NE(StackProbe::scatteringMatrix(onKnob), before);
}

// ---------------------------------------------------------------------------------------------

TEST_F(VoicedToneStackTest, SmallKnobMovesAreIgnoredUntilTheyAddUp)
{
    enum Knob
    {
        bass,
        middle,
        treble
    };
    for (const Knob knob : {bass, middle, treble})
    {
        SCOPED_TRACE(testing::Message() << "knob " << knob);
        // Brings back the knob that the previous round left at 0.5 + 1.2e-5; that distance exceeds
        // the tolerance, so the position is stored again before the reference matrix is taken.
        stack.setTone(0.5, 0.5, 0.5);
        stack.updateScatteringMatrix();
        const auto solved = StackProbe::scatteringMatrix(stack);

        const auto moveTo = [&](double position)
        {
            return stack.setTone(knob == bass ? position : 0.5, knob == middle ? position : 0.5,
                                 knob == treble ? position : 0.5);
        };
        const auto stored = [&] {
            return knob == bass ? stack.getBass() : knob == middle ? stack.getMiddle() : stack.getTreble();
        };

        // Three steps of 4e-6: the first two stay within 1e-5 of the stored 0.5, the third does not.
        EXPECT_FALSE(moveTo(0.5 + 4.0e-6));
        EXPECT_FALSE(moveTo(0.5 + 8.0e-6));
        EXPECT_EQ(stored(), 0.5);
        stack.process(0.1);
        EXPECT_EQ(StackProbe::scatteringMatrix(stack), solved)
            << "a move within the tolerance must not re-solve";

        // The distance from the stored 0.5 is now 1.2e-5, above 1e-5, although this step alone was
        // only 4e-6.
        EXPECT_TRUE(moveTo(0.5 + 1.2e-5));
        EXPECT_EQ(stored(), 0.5 + 1.2e-5);
        stack.process(0.1);
        EXPECT_FALSE(StackProbe::solveIsDue(stack));
        EXPECT_NE(StackProbe::scatteringMatrix(stack), solved) << "the accumulated drift must re-solve";
    }
}

TEST_F(VoicedToneStackTest, SetParametersTakesEffectAtTheNextSample)
{
    Params circuit = Voicing::toneStack;
    circuit.trebleCapacitance = 1.0e-9;
    circuit.slopeResistance = 10.0; // below the 100 ohm floor
    stack.setParameters(circuit);
    EXPECT_TRUE(StackProbe::solveIsDue(stack));
    // The port resistance follows the new capacitance at once, here about 2604 ohms, while the
    // matrix waits for the next sample.
    EXPECT_NEAR(StackProbe::portResistances(stack)[1], 1.0 / (2.0 * 1.0e-9 * rate), 1e-9);

    // A zero sample carries out the pending solve without charging the capacitors, so the impulse
    // response below still starts from rest.
    stack.process(0.0);
    EXPECT_FALSE(StackProbe::solveIsDue(stack));

    Sections pots{125100.0, 125100.0, 158607.6331, 12600.0};
    Params clamped = circuit;
    // The reference does not clamp, so it is given the 100 ohms that the stack uses in place of
    // the requested 10.
    clamped.slopeResistance = 100.0;
    const auto response = impulseResponse(stack, 1 << 17);
    for (const double hz : {100.0, 5000.0})
    {
        const auto expected = kirchhoffResponse(clamped, pots, hz);
        EXPECT_LT(std::abs(measuredResponse(response, hz) - expected), 1e-6 * std::abs(expected))
            << hz << " Hz";
    }
}

// Halving the rate doubles the capacitor port resistances, from 118.37 to 236.74 ohms. A requested
// rate of 1000 Hz is refused in favour of 48 kHz, a quarter of 192 kHz, which gives four times the
// first figure.
TEST_F(VoicedToneStackTest, PrepareAtANewRateResolvesAtOnce)
{
    const auto at192 = StackProbe::scatteringMatrix(stack);
    stack.prepare(96000.0);
    EXPECT_FALSE(StackProbe::solveIsDue(stack));
    EXPECT_NEAR(StackProbe::portResistances(stack)[3], 2.0 * 118.3712, 1e-3);
    EXPECT_NE(StackProbe::scatteringMatrix(stack), at192);

    stack.prepare(1000.0);
    EXPECT_EQ(stack.getSampleRate(), 48000.0);
    EXPECT_NEAR(StackProbe::portResistances(stack)[3], 4.0 * 118.3712, 2e-3);
}

// Feeds the solver a small system with a known answer. Columns 0 to 5 hold the matrix and columns
// 6 and 7 two right-hand sides, which the solver replaces with the solutions, row by row in node
// order even after rows were swapped.
TEST(WdfPassiveToneStackSolveTest, PivotsAndSkipsASingularColumn)
{
    // A zero on the first diagonal forces a row swap; node 3 is cut off (its column is all zero).
    WdfPassiveToneStack::NodalSystem system{};
    const std::array<std::array<double, 6>, 6> g{{
        {0.0, 2.0, 0.0, 0.0, 0.0, 1.0},
        {2.0, 1.0, 0.0, 0.0, 0.0, 0.0},
        {0.0, 0.0, 3.0, 0.0, 1.0, 0.0},
        {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {0.0, 0.0, 1.0, 0.0, 2.0, 0.0},
        {1.0, 0.0, 0.0, 0.0, 0.0, 4.0},
    }};
    // Solution column 0: x = (1, 2, 3, -, 4, 5); column 1: twice that.
    const std::array<double, 6> x{1.0, 2.0, 3.0, 0.0, 4.0, 5.0};
    for (size_t r = 0; r < 6; ++r)
    {
        double bValue = 0.0;
        for (size_t c = 0; c < 6; ++c)
        {
            system[r][c] = g[r][c];
            // The right-hand side is built from the chosen answer: row 0 gives 2 * 2 + 1 * 5 = 9,
            // and 18 in the second column. The 0.0 held for node 3 meets only zero coefficients.
            bValue += g[r][c] * x[c];
        }
        system[r][6] = bValue;
        system[r][7] = 2.0 * bValue;
    }

    WdfPassiveToneStack::solveNodalSystem(system);

    for (const size_t node : {0u, 1u, 2u, 4u, 5u})
    {
        EXPECT_NEAR(system[node][6], x[node], 1e-12) << "node " << node;
        EXPECT_NEAR(system[node][7], 2.0 * x[node], 1e-12) << "node " << node;
    }
    // Node 3 has no defined solution, so its value is not compared; it must only stay finite,
    // which a division by its zero pivot would break.
    for (const auto& row : system)
        for (const double entry : row)
            EXPECT_TRUE(std::isfinite(entry));
}

} // namespace
