#pragma once

#include <juce_graphics/juce_graphics.h>

namespace amp_ui
{
// Every font of the editor: the default typeface at a height and style (juce::Font::plain, bold…).
// JUCE 8 builds fonts from FontOptions; JUCE 7 has only the constructor.
juce::Font makeEditorFont(float height, int styleFlags = juce::Font::plain);
} // namespace amp_ui
