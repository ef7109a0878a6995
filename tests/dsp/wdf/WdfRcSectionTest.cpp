/*
 * Checks the first-order high-pass and low-pass wave filter sections with one shared set of tests.
 * Each test picks a kind, receives a fresh section in a generic lambda, tunes it and compares its
 * output with formulas for the bilinear RC circuit. Nearly everything follows from two numbers,
 * the resistor R and the capacitor's port resistance Rc, which fix the first step sample, the pole
 * and the frequency response. Both sections invert the signal, so the expected outputs carry a
 * minus sign. Clamping, starting values, rate changes and clearing of the capacitor are covered
 * separately.
 */
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfRcLowPass.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <string>

namespace
{

using amp_dsp::wdf::WdfRcHighPass;
using amp_dsp::wdf::WdfRcLowPass;

constexpr double pi = 3.14159265358979323846;

enum class Kind
{
    highPass,
    lowPass
};

const char* nameOf(Kind kind)
{
    return kind == Kind::highPass ? "high-pass" : "low-pass";
}

// The sections can be neither copied nor moved, so tests hand a fresh one to a generic lambda.
template <typename Fn> void withSection(Kind kind, Fn&& fn)
{
    // Both branches instantiate the lambda, so its body must compile for either type and may use
    // only members that the two share. The section ends with the call, so no state passes from one
    // case to the next.
    if (kind == Kind::highPass)
    {
        WdfRcHighPass section;
        fn(section);
    }
    else
    {
        WdfRcLowPass section;
        fn(section);
    }
}

template <typename Section> void tune(Section& section, double sampleRate, double cutoffHz, double resistance)
{
    section.prepare(sampleRate);
    section.setCutoff(cutoffHz, resistance);
}

// The tuned elements of either section, read through its test probe.
template <typename Section> double capacitanceOf(const Section& section)
{
    return Section::TestProbe::capacitance(section);
}

template <typename Section> double resistanceOf(const Section& section)
{
    return Section::TestProbe::resistance(section);
}

// This is the value the adaptor works with. Reading it apart from the capacitance reveals a
// section whose element was changed but whose adaptor was not.
template <typename Section> double capacitorPortResistanceOf(const Section& section)
{
    return Section::TestProbe::capacitorPortResistance(section);
}

// 1 / (2 C fs) with C = 1 / (2 pi f R).
double analyticCapacitorPortResistance(double cutoffHz, double resistance, double sampleRate)
{
    // For 12 Hz, 100 k and 192 kHz this gives 19.635 ohms. It holds only while neither the corner
    // nor the elements are clamped.
    return pi * cutoffHz * resistance / sampleRate;
}

// First output for a unit step: the uncharged capacitor looks like its port resistance Rc, so the
// step divides between R and Rc.
double firstStepSample(Kind kind, double resistance, double capacitorPortResistance)
{
    // The high-pass takes its output across the resistor and the low-pass across the capacitor.
    // With R = 10000 and Rc = 1439.9 the low-pass starts at -1439.9 / 11439.9 = -0.125866.
    const double across = kind == Kind::highPass ? resistance : capacitorPortResistance;
    return -across / (resistance + capacitorPortResistance);
}

// -H(e^jw) of the bilinear first-order sections, with H_hp = R (1 - z^-1) / ((R + Rc) - (R - Rc) z^-1)
// and H_lp = Rc (1 + z^-1) / ((R + Rc) - (R - Rc) z^-1).
std::complex<double> expectedResponse(Kind kind, double resistance, double capacitorPortResistance,
                                      double omega)
{
    // A delay of one sample at omega radians per sample, as a point on the unit circle. At zero
    // frequency it is 1 and the high-pass numerator vanishes; at half the sample rate it is -1 and
    // the low-pass one does.
    const std::complex<double> zInv = std::polar(1.0, -omega);
    const std::complex<double> numerator =
        kind == Kind::highPass ? resistance * (1.0 - zInv) : capacitorPortResistance * (1.0 + zInv);
    const std::complex<double> denominator =
        (resistance + capacitorPortResistance) - (resistance - capacitorPortResistance) * zInv;
    return -numerator / denominator;
}

// Drives a sine for one second to let the transient die, then correlates one more second (a whole
// number of cycles) with sine and cosine to get the complex gain.
template <typename Section>
std::complex<double> measureResponse(Section& section, double sampleRate, double probeHz)
{
    const double omega = 2.0 * pi * probeHz / sampleRate;
    // One second of samples, so a probe frequency in whole hertz completes whole cycles in the
    // window and the unwanted products cancel.
    const int length = static_cast<int>(sampleRate);

    for (int n = 0; n < length; ++n)
        section.process(std::sin(omega * n));

    double inPhase = 0.0;
    double quadrature = 0.0;
    // The index runs on from the first loop, so the sine continues without a phase jump that would
    // start a new transient.
    for (int n = length; n < 2 * length; ++n)
    {
        const double y = section.process(std::sin(omega * n));
        inPhase += y * std::sin(omega * n);
        quadrature += y * std::cos(omega * n);
    }
    // An output A sin(wn + p) averages to A cos(p) / 2 against the sine and A sin(p) / 2 against
    // the cosine. Doubling them gives the real and imaginary parts of the gain.
    return {2.0 * inPhase / length, 2.0 * quadrature / length};
}

// Compares both kinds with fixed figures, independent of the helper formulas above, so a mistake
// made alike in a helper and in the section would still be seen.
TEST(WdfRcSection, StepResponseMatchesReferenceFigures)
{
    struct Case
    {
        Kind kind;
        double sampleRate, cutoffHz, resistance;
        // The two elements differ by many orders of magnitude, so each expected value brings its
        // own absolute tolerance, matched to the digits quoted.
        double capacitance, capacitanceTolerance;
        double capacitorPortResistance, portResistanceTolerance;
        std::array<double, 3> firstSamples;
    };
    const Case cases[] = {
        {Kind::highPass,
         192000.0,
         12.0,
         100000.0,
         1.32629e-7,
         5e-12,
         19.6350,
         5e-5,
         {-0.999804, -0.999411, -0.999019}},
        {Kind::lowPass,
         192000.0,
         8800.0,
         10000.0,
         1.8085789e-9,
         5e-16,
         1439.90,
         5e-3,
         {-0.125866, -0.345914, -0.510569}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(nameOf(c.kind));
        withSection(c.kind,
                    [&](auto& section)
                    {
                        tune(section, c.sampleRate, c.cutoffHz, c.resistance);
                        EXPECT_NEAR(capacitanceOf(section), c.capacitance, c.capacitanceTolerance);
                        EXPECT_NEAR(capacitorPortResistanceOf(section), c.capacitorPortResistance,
                                    c.portResistanceTolerance);
                        // The samples are consecutive outputs of one held step, so the second and
                        // third also test how the capacitor state is carried forward.
                        for (double expected : c.firstSamples)
                            EXPECT_NEAR(section.process(1.0), expected, 1e-6);
                    });
    }
}

// Follows a held step for 3000 samples against the exact exponential, which catches small errors
// in the state update that a few early samples would hide.
TEST(WdfRcSection, StepResponseFollowsClosedForm)
{
    struct Case
    {
        Kind kind;
        double sampleRate, cutoffHz, resistance;
    };
    // The last two have Rc > R, so the pole is negative and the response alternates.
    const Case cases[] = {
        {Kind::highPass, 192000.0, 12.0, 100000.0},
        {Kind::lowPass, 192000.0, 8800.0, 10000.0},
        {Kind::highPass, 48000.0, 20000.0, 100000.0},
        {Kind::lowPass, 44100.0, 15000.0, 2200.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " at " + std::to_string(c.cutoffHz) + " Hz");
        const double rc = analyticCapacitorPortResistance(c.cutoffHz, c.resistance, c.sampleRate);
        // Rc exceeds R once the corner passes the sample rate divided by pi. For 20 kHz at 48 kHz,
        // Rc is about 130900 ohms against 100000, and the pole is about -0.134.
        const double pole = (c.resistance - rc) / (c.resistance + rc);
        // The share of the step that falls across the resistor while the capacitor is still empty.
        const double start = c.resistance / (c.resistance + rc);

        withSection(c.kind,
                    [&](auto& section)
                    {
                        tune(section, c.sampleRate, c.cutoffHz, c.resistance);
                        for (int n = 0; n < 3000; ++n)
                        {
                            // High-pass: -start * pole^n. Low-pass: it settles at -1 from -(1 - start).
                            const double decay = start * std::pow(pole, n);
                            // The resistor and capacitor voltages add up to the input, so the
                            // low-pass is one minus the high-pass decay. For 8800 Hz at 192 kHz,
                            // start is 0.874134 and the pole 0.748267, so sample 1 is -(1 -
                            // 0.654086) = -0.345914.
                            const double expected = c.kind == Kind::highPass ? -decay : -(1.0 - decay);
                            // A fatal check leaves only the lambda, so a bad case stops at its
                            // first wrong sample while the remaining cases still run.
                            ASSERT_NEAR(section.process(1.0), expected, 1e-11) << "sample " << n;
                        }
                    });
    }
}

TEST(WdfRcSection, CornerHasHalfPowerGainAndInvertedPhase)
{
    struct Case
    {
        Kind kind;
        double sampleRate, cutoffHz, resistance, phaseDegrees;
    };
    // Corners far below Nyquist, where the bilinear warping is negligible: the analogue
    // +45 degrees (high-pass) or -45 degrees (low-pass), plus the inversion.
    const Case cases[] = {
        {Kind::highPass, 192000.0, 12.0, 100000.0, -135.0},
        {Kind::lowPass, 192000.0, 100.0, 100000.0, 135.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(nameOf(c.kind));
        withSection(c.kind,
                    [&](auto& section)
                    {
                        tune(section, c.sampleRate, c.cutoffHz, c.resistance);
                        // The probe sits on the corner itself, where a first-order section passes
                        // 1 / sqrt(2) of the amplitude.
                        const std::complex<double> gain = measureResponse(section, c.sampleRate, c.cutoffHz);
                        EXPECT_NEAR(std::abs(gain), 0.70711, 5e-5);
                        // std::arg returns angles between -180 and 180 degrees, so the inverted
                        // high-pass reads 45 - 180 = -135 and the low-pass -45 + 180 = 135.
                        EXPECT_NEAR(std::arg(gain) * 180.0 / pi, c.phaseDegrees, 0.01);
                    });
    }
}

// Pins the sections to the plain bilinear transform, with no correction of the corner for warping.
// Here Rc / R is 0.32725, so the half-power point lies near 4832 Hz and not at 5000; adding such a
// correction would fail this test.
TEST(WdfRcSection, FrequencyResponseMatchesBilinearTransform)
{
    struct Case
    {
        Kind kind;
        double probeHz;
    };
    // A 5 kHz corner at 48 kHz, probed where the frequency warping of the bilinear transform shows.
    constexpr double sampleRate = 48000.0;
    constexpr double cutoffHz = 5000.0;
    constexpr double resistance = 10000.0;
    const Case cases[] = {
        {Kind::highPass, 1000.0}, {Kind::highPass, 10000.0}, {Kind::highPass, 21000.0},
        {Kind::lowPass, 3000.0},  {Kind::lowPass, 15000.0},  {Kind::lowPass, 23000.0},
    };

    // 5 kHz lies below the 21.6 kHz limit at this rate, so the unclamped formula applies.
    const double rc = analyticCapacitorPortResistance(cutoffHz, resistance, sampleRate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " probed at " + std::to_string(c.probeHz) + " Hz");
        withSection(c.kind,
                    [&](auto& section)
                    {
                        tune(section, sampleRate, cutoffHz, resistance);
                        const std::complex<double> measured = measureResponse(section, sampleRate, c.probeHz);
                        const std::complex<double> expected =
                            expectedResponse(c.kind, resistance, rc, 2.0 * pi * c.probeHz / sampleRate);
                        // Comparing real and imaginary parts checks gain and phase together,
                        // including the inversion.
                        EXPECT_NEAR(measured.real(), expected.real(), 1e-9);
                        EXPECT_NEAR(measured.imag(), expected.imag(), 1e-9);
                    });
    }
}

// Walks through the limits that setCutoff applies: the corner stays between 1 Hz and 0.45 of the
// sample rate, the capacitance at or above 1 pF and the resistor at or above 10 ohms. In the last
// case 20 kHz with 1e9 ohms would need about 8e-15 F, which the floor raises to 1e-12.
TEST(WdfRcSection, SetCutoffClampsCornerCapacitanceAndResistance)
{
    struct Case
    {
        const char* name;
        double sampleRate, hz, resistance;
        // The element values expected after clamping, whereas the fields above hold the request.
        double capacitance, resistor;
    };
    const Case cases[] = {
        {"corner within range", 48000.0, 1000.0, 1.0e5, 1.5915494309e-9, 1.0e5},
        {"corner above 0.45 fs becomes 21.6 kHz", 48000.0, 30000.0, 1.0e5, 7.3682844024e-11, 1.0e5},
        {"limit follows the prepared rate: 86.4 kHz", 192000.0, 90000.0, 1.0e5, 1.8420711006e-11, 1.0e5},
        {"corner below 1 Hz becomes 1 Hz", 48000.0, 0.25, 1.0e5, 1.5915494309e-6, 1.0e5},
        {"zero corner becomes 1 Hz", 48000.0, 0.0, 1.0e5, 1.5915494309e-6, 1.0e5},
        {"negative corner becomes 1 Hz", 48000.0, -50.0, 1.0e5, 1.5915494309e-6, 1.0e5},
        {"capacitance from the unclamped 4 ohms, resistor 10 ohms", 48000.0, 1000.0, 4.0, 3.9788735773e-5,
         10.0},
        {"capacitance floor of 1 pF", 48000.0, 20000.0, 1.0e9, 1.0e-12, 1.0e9},
    };

    for (const Kind kind : {Kind::highPass, Kind::lowPass})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.name);
            withSection(kind,
                        [&](auto& section)
                        {
                            tune(section, c.sampleRate, c.hz, c.resistance);
                            EXPECT_NEAR(capacitanceOf(section), c.capacitance, c.capacitance * 1e-9);
                            // Exact equality is meant: the resistor is stored as requested or
                            // replaced by the 10 ohm floor, with no arithmetic in between.
                            EXPECT_EQ(resistanceOf(section), c.resistor);

                            // The new values must have reached the adaptor, not only the elements.
                            const double rc = 1.0 / (2.0 * c.capacitance * c.sampleRate);
                            EXPECT_NEAR(capacitorPortResistanceOf(section), rc, rc * 1e-9);
                            // The section is fresh, so its capacitor is empty and the first sample
                            // depends on R and Rc alone.
                            EXPECT_NEAR(section.process(1.0), firstStepSample(kind, c.resistor, rc), 1e-9);
                        });
        }
}

// Checks the values a section has before any tuning, then sends the same section through several
// rates. prepare keeps the capacitance and resistance and recomputes only Rc, so 22 nF gives about
// 473.5 ohms at 48 kHz and 236.7 at 96 kHz.
TEST(WdfRcSection, ConstructionValuesAndPrepareRates)
{
    struct Defaults
    {
        Kind kind;
        double capacitance, resistance;
    };
    const Defaults defaults[] = {{Kind::highPass, 22.0e-9, 1.0e6}, {Kind::lowPass, 4.7e-9, 100.0e3}};

    struct Rate
    {
        double requested, used;
    };
    // A rate must lie above 1000 Hz to be accepted: 1000.0 itself, zero and negative values fall
    // back to 48 kHz, while 1000.5 is used as it is.
    const Rate rates[] = {
        {0.0, 48000.0}, {1000.0, 48000.0}, {-44100.0, 48000.0}, {1000.5, 1000.5}, {96000.0, 96000.0}};

    for (const auto& d : defaults)
    {
        withSection(d.kind,
                    [&](auto& section)
                    {
                        SCOPED_TRACE(nameOf(d.kind));
                        EXPECT_EQ(section.getSampleRate(), 48000.0);
                        EXPECT_EQ(capacitanceOf(section), d.capacitance);
                        EXPECT_EQ(resistanceOf(section), d.resistance);

                        for (const auto& r : rates)
                        {
                            SCOPED_TRACE("prepare(" + std::to_string(r.requested) + ")");
                            section.prepare(r.requested);
                            const double rc = 1.0 / (2.0 * d.capacitance * r.used);
                            EXPECT_EQ(section.getSampleRate(), r.used);
                            EXPECT_NEAR(capacitorPortResistanceOf(section), rc, rc * 1e-12);
                            // Each round leaves some charge behind, so this first-step value is
                            // right only if the next prepare empties the capacitor.
                            EXPECT_NEAR(section.process(1.0), firstStepSample(d.kind, d.resistance, rc),
                                        1e-12);
                        }
                    });
    }
}

// Charges the capacitor, clears it in one of two ways and checks that nothing of the old signal
// remains. Calling prepare with an unchanged rate must clear it as well and may not be skipped as
// having nothing to do.
TEST(WdfRcSection, ResetAndPrepareClearTheCapacitor)
{
    struct Case
    {
        const char* name;
        bool viaPrepare;
    };
    const Case cases[] = {{"reset", false}, {"prepare at the same rate", true}};

    constexpr double sampleRate = 48000.0;
    constexpr double cutoffHz = 200.0;
    constexpr double resistance = 100000.0;
    const double rc = analyticCapacitorPortResistance(cutoffHz, resistance, sampleRate);

    for (const Kind kind : {Kind::highPass, Kind::lowPass})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(nameOf(kind)) + " after " + c.name);
            withSection(kind,
                        [&](auto& section)
                        {
                            tune(section, sampleRate, cutoffHz, resistance);
                            // With R = 100000 and Rc of about 1309 ohms the pole is 0.974, so 300
                            // samples bring the capacitor within a thousandth of full charge.
                            for (int n = 0; n < 300; ++n)
                                section.process(1.0);

                            if (c.viaPrepare)
                                section.prepare(sampleRate);
                            else
                                section.reset();

                            // With no input the output can come only from stored charge, so an
                            // exact zero proves the capacitor empty. The silent sample adds none,
                            // and the step after it still counts as the first.
                            EXPECT_EQ(section.process(0.0), 0.0);
                            EXPECT_NEAR(section.process(1.0), firstStepSample(kind, resistance, rc), 1e-12);
                        });
        }
}

} // namespace
