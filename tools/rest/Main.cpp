// cinderpeak-rest-measure: the figures the processor's rest detection is tuned from, at the most
// gainful and resonant settings, as a Markdown table on standard output: for each oversampling variant
// (cabinet bypassed) and each stock cabinet (at the default variant), how long the output takes after a
// loud chord to fall below 1e-3, 1e-5 and 1e-7 for good, what remains after eight seconds of silence,
// and the small-signal gain from the amplifier's input to the output (the absolute sum of its impulse
// response, measured at two amplitudes to show the circuit is linear there); then, for each variant,
// how much a soft note played 1.5, 2 and 2.5 s after the chord still differs from one played after
// twelve seconds, which is how long the circuit's state takes to come to rest.
#include "tools/rest/RestMeasurement.h"

#include <cstdio>
#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const amp_rest::RestMeasurement::ProcessorFactory factory = []
    { return std::unique_ptr<juce::AudioProcessor>(createPluginFilter()); };

    using Settings = amp_rest::RestMeasurement::Settings;
    struct Case
    {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"2x IIR, no cabinet", {0, 0, true}},          {"4x IIR, no cabinet", {1, 0, true}},
        {"8x IIR, no cabinet", {2, 0, true}},          {"2x linear phase, no cabinet", {0, 1, true}},
        {"4x linear phase, no cabinet", {1, 1, true}}, {"8x linear phase, no cabinet", {2, 1, true}},
        {"4x IIR, stock cabinet 1", {1, 0, false, 0}}, {"4x IIR, stock cabinet 2", {1, 0, false, 1}},
        {"4x IIR, stock cabinet 3", {1, 0, false, 2}},
    };

    std::cout << "| Case | below 1e-3 | below 1e-5 | below 1e-7 | residual | gain at 1e-9 | gain at 1e-10 |\n"
                 "|---|---|---|---|---|---|---|\n";
    for (const auto& c : cases)
    {
        const auto settling = amp_rest::RestMeasurement::measureSettling(factory, c.settings);
        const auto gain9 = amp_rest::RestMeasurement::smallSignalGain(factory, c.settings, 1.0e-9);
        const auto gain10 = amp_rest::RestMeasurement::smallSignalGain(factory, c.settings, 1.0e-10);
        char line[256];
        std::snprintf(line, sizeof line, "| %s | %.3f s | %.3f s | %.3f s | %.3g | %.4g | %.4g |\n", c.name,
                      settling.seconds[0], settling.seconds[1], settling.seconds[2],
                      static_cast<double>(settling.residual), gain9, gain10);
        std::cout << line << std::flush;
    }

    std::cout << "\n| Variant | note after 1.5 s | after 2 s | after 2.5 s |\n|---|---|---|---|\n";
    for (size_t v = 0; v < 6; ++v)
    {
        const auto& c = cases[v];
        std::cout << "| " << juce::String(c.name).upToFirstOccurrenceOf(",", false, false);
        for (const auto gap : {1.5, 2.0, 2.5})
            std::cout << " | " << amp_rest::RestMeasurement::stateDifferenceAfter(factory, c.settings, gap);
        std::cout << " |\n" << std::flush;
    }
    return 0;
}
