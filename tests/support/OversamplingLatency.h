#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace test_support
{
// The latency, in whole samples, of JUCE's oversampling for a factor choice (0: 2x, 1: 4x, 2: 8x) and a
// filter choice (0: IIR, 1: linear phase), in the maximum-quality configuration with a fractional
// latency that the plug-in uses: an independent reference for what the plug-in reports. Header-only,
// so that the VST3 host test, which builds JUCE's modules itself, uses it too.
inline int oversamplingLatency(int factorIndex, int mode)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    const auto filter =
        mode == 0 ? Oversampling::filterHalfBandPolyphaseIIR : Oversampling::filterHalfBandFIREquiripple;
    Oversampling oversampling(2, static_cast<size_t>(factorIndex) + 1, filter, true, false);
    return static_cast<int>(std::lround(oversampling.getLatencyInSamples()));
}
} // namespace test_support
