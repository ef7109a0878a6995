#pragma once

#include "wdflib/wdflib.h"

#include <type_traits>

namespace amp_dsp::wdf
{

// Which element of a first-order RC section the output is taken across.
enum class RcResponse
{
    highPass, // across the resistor; the capacitor is the series adaptor's first port
    lowPass   // across the capacitor; the resistor is the series adaptor's first port
};

// The body both first-order RC sections share, as a wave digital filter.
//
// An ideal voltage source carrying the input drives a capacitor and a resistor in series; the
// output is the voltage across one of them. Because the series adaptor sits directly under the
// source, the port voltages sum to minus the input, so process() returns -H x, where H is the
// bilinear-transform high-pass or low-pass with corner 1 / (2 pi R C). Callers rely on that sign.
// The order of the series ports changes only the rounding; each response keeps its own.
//
// The section is neither copyable nor movable: its adaptor refers to its own elements.
template <typename T, RcResponse Response> class WdfRcSectionT
{
    static constexpr bool highPass = Response == RcResponse::highPass;

public:
    // Rates of 1000 Hz or less are taken as 48 kHz. Clears the capacitor's state.
    void prepare(double sampleRate);

    // Retunes the corner for the given resistance. The corner is limited to [1 Hz, 0.45 fs], the
    // capacitance to at least 1 pF and the resistor to at least 10 ohms.
    void setCutoff(double hz, double resistance);

    // One sample; returns the negated filtered input.
    T process(T x) noexcept
    {
        source.setVoltage(x);
        source.incident(series.reflected());
        series.incident(source.reflected());
        if constexpr (highPass)
            return wdflib::voltage(resistor);
        else
            return wdflib::voltage(capacitor);
    }

    void reset() noexcept;

    // The waves and the capacitor's state, in a fixed order (see wdflib::LaneTransfer).
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        capacitor.visitState(visit);
        resistor.visitState(visit);
        series.visitState(visit);
        source.visitState(visit);
    }

    double getSampleRate() const noexcept;

    // Reads the tuned elements, for tests; processing needs none of it.
    struct TestProbe
    {
        static T capacitance(const WdfRcSectionT& section) noexcept
        {
            return section.capacitor.getCapacitanceValue();
        }
        static T resistance(const WdfRcSectionT& section) noexcept
        {
            return section.resistor.getResistanceValue();
        }
        static T capacitorPortResistance(const WdfRcSectionT& section) noexcept
        {
            return section.capacitor.getPortResistance();
        }
    };

protected:
    // Only the named sections construct one, each with its own order of arguments.
    WdfRcSectionT(double capacitance, double resistance);

private:
    using Capacitor = wdflib::CapacitorT<T>;
    using Resistor = wdflib::ResistorT<T>;
    using FirstPort = std::conditional_t<highPass, Capacitor, Resistor>;
    using SecondPort = std::conditional_t<highPass, Resistor, Capacitor>;

    FirstPort& firstPort() noexcept
    {
        if constexpr (highPass)
            return capacitor;
        else
            return resistor;
    }

    SecondPort& secondPort() noexcept
    {
        if constexpr (highPass)
            return resistor;
        else
            return capacitor;
    }

    double sampleRate = 48000.0;
    Capacitor capacitor;
    Resistor resistor;
    wdflib::WDFSeriesT<T, FirstPort, SecondPort> series;
    wdflib::IdealVoltageSourceT<T, decltype(series)> source;
};

} // namespace amp_dsp::wdf
