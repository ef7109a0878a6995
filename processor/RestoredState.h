#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>

namespace amp_ui
{
// The tree a state restore applies, rebuilt from the restored document so that it holds only what the
// plug-in plays, and a save after the restore writes only that.
//
// The root keeps its tag and the given text properties (the cabinet paths, empty when absent); each
// parameter of the processor gets one PARAM child, in the document's order and then the processor's,
// whose value is a number the parameter can take: the text of the first PARAM element that names it,
// when that is a whole finite number in the C locale, limited to the parameter's range, and otherwise
// the parameter's default (as JUCE's parameter tree gives a parameter the document does not name).
// Everything else the document holds is left out.
class RestoredState
{
public:
    static constexpr const char* parameterTag = "PARAM";
    static constexpr const char* idProperty = "id";
    static constexpr const char* valueProperty = "value";

    static juce::ValueTree rebuild(const juce::XmlElement& document, const juce::AudioProcessor& processor,
                                   std::initializer_list<const char*> textProperties);

    // The value, in the parameter's own units, that a restore gives the parameter for the text.
    static float playableValue(const juce::String& text, const juce::RangedAudioParameter& parameter);
};
} // namespace amp_ui
