#pragma once

#include "tools/render/RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace amp_render
{
// Applies `--set ID=VALUE` assignments to a processor's parameters. Values are read in each
// parameter's own units: a number inside a float parameter's range, a choice's text or index, or a
// switch word (on, off, true, false, 1, 0). Changes reach the processor through
// setValueNotifyingHost, as a host's automation would.
class ParameterSetter
{
public:
    explicit ParameterSetter(juce::AudioProcessor& processorToChange);

    // Checks every assignment before changing anything; returns the first problem, or an empty
    // string once all are applied.
    juce::String apply(const std::vector<ParameterAssignment>& assignments);

private:
    struct Conversion
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float normalisedValue = 0.0f;
        juce::String error;
    };

    Conversion convert(const ParameterAssignment& assignment) const;
    juce::RangedAudioParameter* find(const juce::String& id) const;
    juce::String listOfIds() const;

    static Conversion convertSwitch(juce::AudioParameterBool& parameter,
                                    const ParameterAssignment& assignment);
    static Conversion convertChoice(juce::AudioParameterChoice& parameter,
                                    const ParameterAssignment& assignment);
    static Conversion convertNumber(juce::RangedAudioParameter& parameter,
                                    const ParameterAssignment& assignment);

    juce::AudioProcessor& processor;
};
} // namespace amp_render
