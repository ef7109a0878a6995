/*
 * Turns a ParameterSpec into the JUCE parameter object of the matching type, with choices and
 * toggles returning from the switch and continuous kinds built after it.
 */
#include "processor/ParameterSpec.h"

#include "processor/ParameterIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace amp_ui
{
namespace
{
juce::ParameterID makeID(const char* id)
{
    return juce::ParameterID{id, ParameterIDs::versionHint};
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> ParameterSpec::createParameter() const
{
    switch (kind)
    {
    case Kind::choice:
    {
        juce::StringArray choices;
        // numChoices bounds the walk, since choiceTexts is a bare pointer without a length.
        for (std::size_t i = 0; i < numChoices; ++i)
            choices.add(choiceTexts[i]);
        return std::make_unique<juce::AudioParameterChoice>(makeID(id), name, choices,
                                                            static_cast<int>(defaultValue));
    }
    case Kind::toggle:
        // The default is held as a float, so 0.5 and above means on.
        return std::make_unique<juce::AudioParameterBool>(makeID(id), name, defaultValue >= 0.5f);
    case Kind::continuous:
        break;
    }

    juce::NormalisableRange<float> range{start, end, interval};
    // The centre must lie strictly between start and end for the skew to be defined.
    if (skewCentre.has_value())
        range.setSkewForCentre(*skewCentre);
    return std::make_unique<juce::AudioParameterFloat>(
        makeID(id), name, range, defaultValue, juce::AudioParameterFloatAttributes().withLabel(label));
}
} // namespace amp_ui
