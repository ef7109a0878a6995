#pragma once

#include "wdflib/wdflib.h"

namespace amp_dsp::wdf
{

/** First-order RC low-pass as a wave digital filter.

    An ideal voltage source carrying the input drives a resistor and a capacitor in series (ports in
    that order); the output is the voltage across the capacitor. Because the series adaptor sits
    directly under the source, the port voltages sum to minus the input, so process() returns -H x,
    where H is the bilinear-transform low-pass with corner 1 / (2 pi R C). Callers rely on that sign.

    The section is neither copyable nor movable: its adaptor refers to its own elements. */
template <typename T> class WdfRcLowPassT
{
public:
    WdfRcLowPassT(double resistance = 100.0e3, double capacitance = 4.7e-9);

    /** Rates of 1000 Hz or less are taken as 48 kHz. Clears the capacitor's state. */
    void prepare(double sampleRate);

    /** Retunes the corner for the given resistance. The corner is limited to [1 Hz, 0.45 fs], the
        capacitance to at least 1 pF and the resistor to at least 10 ohms. */
    void setCutoff(double hz, double resistance);

    /** One sample; returns the negated low-passed input. */
    T process(T x) noexcept
    {
        source.setVoltage(x);
        source.incident(series.reflected());
        series.incident(source.reflected());
        return wdflib::voltage(capacitor);
    }

    void reset() noexcept;

    /** The waves and the capacitor's state, in a fixed order (see wdflib::LaneTransfer). */
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        capacitor.visitState(visit);
        resistor.visitState(visit);
        series.visitState(visit);
        source.visitState(visit);
    }

    double getSampleRate() const noexcept;
    T getCapacitance() const noexcept;
    T getResistance() const noexcept;
    T getCapacitorPortResistance() const noexcept;

private:
    double sampleRate = 48000.0;
    wdflib::ResistorT<T> resistor;
    wdflib::CapacitorT<T> capacitor;
    wdflib::WDFSeriesT<T, decltype(resistor), decltype(capacitor)> series;
    wdflib::IdealVoltageSourceT<T, decltype(series)> source;
};

/** The section on doubles, and two of them in step on the lanes of a wdflib::Double2. */
using WdfRcLowPass = WdfRcLowPassT<double>;
using WdfRcLowPassPair = WdfRcLowPassT<wdflib::Double2>;

} // namespace amp_dsp::wdf
