#pragma once

#include "dsp/SampleRateRule.h"
#include "wdflib/wdflib.h"

namespace amp_dsp::wdf
{

// Which element of a first-order RC section the output is taken across.
enum class RcResponse
{
    highPass, // across the resistor
    lowPass   // across the capacitor
};

// The body both first-order RC sections share, as a wave digital filter.
//
// An ideal voltage source carrying the input drives a capacitor and a resistor in series; the
// output is the voltage across one of them. Because the series adaptor sits directly under the
// source, the port voltages sum to minus the input, so process() returns -H x, where H is the
// bilinear-transform high-pass or low-pass with corner 1 / (2 pi R C). Callers rely on that sign.
//
// The tree is small enough to run in closed form. With s the capacitor's state (its last incident
// wave), Rc its port resistance and R the resistor, one wave step of the tree is
//     t = x + s,   s' = s - (2 Rc / (R + Rc)) t,
// and the output is the resistor's voltage -(R / (R + Rc)) t for the high-pass, the capacitor's
// (s + s') / 2 = s - (Rc / (R + Rc)) t for the low-pass. That is what the reflection and scattering
// passes of the source, the series adaptor and both elements compute, in four or five operations
// instead of a dozen.
//
// The section is written for any sample type of the WDF library; the coefficients are shared by the
// lanes of a wdflib::Double2, so each lane computes exactly what a section on doubles computes.
template <typename T, RcResponse Response> class WdfRcSectionT
{
    static constexpr bool highPass = Response == RcResponse::highPass;

public:
    // Takes the rate as RcSectionTuning::usableRate does. Clears the capacitor's state.
    void prepare(double sampleRate);

    // Retunes the corner for the given resistance, with the corner, the capacitance and the resistor
    // limited as RcSectionTuning limits them.
    void setCutoff(double hz, double resistance);

    // One sample; returns the negated filtered input.
    T process(T x) noexcept
    {
        const T sum = x + state;
        const T out = outputGain * sum;
        const T previous = state;
        state -= stateGain * sum;
        if constexpr (highPass)
            return out;
        else
            return previous + out;
    }

    void reset() noexcept { state = T(0.0); }

    // The capacitor's state (see wdflib::LaneTransfer).
    template <typename Visitor> void visitState(Visitor&& visit) { visit(state); }

    double getSampleRate() const noexcept { return sampleRate; }

    // Reads the tuned elements, for tests; processing needs none of it.
    struct TestProbe
    {
        static T capacitance(const WdfRcSectionT& section) noexcept { return T(section.capacitance); }
        static T resistance(const WdfRcSectionT& section) noexcept { return T(section.resistance); }
        static T capacitorPortResistance(const WdfRcSectionT& section) noexcept
        {
            return T(section.capacitorPortResistance);
        }
    };

protected:
    // Only the named sections construct one, each with its own order of arguments.
    WdfRcSectionT(double capacitance, double resistance);

private:
    // The capacitor's port resistance at the present rate, and the two gains of the step from it.
    void updateGains() noexcept;

    double sampleRate = amp_dsp::fallbackSampleRate;
    double capacitance;
    double resistance;
    double capacitorPortResistance = 0.0;
    // The gains are held in the sample type, as the sample loop multiplies by them.
    T outputGain = T(0.0); // -R / (R + Rc) for the high-pass, -Rc / (R + Rc) for the low-pass
    T stateGain = T(0.0);  // 2 Rc / (R + Rc)
    T state = T(0.0);
};

} // namespace amp_dsp::wdf
