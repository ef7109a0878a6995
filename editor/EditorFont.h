#pragma once

#include <juce_graphics/juce_graphics.h>

namespace amp_ui
{
// Every font of the editor, in the typeface the plug-in carries with it (DejaVu Sans and DejaVu Sans
// Bold, resources/fonts/), so that the window lays out its text the same way on every system rather
// than in whatever sans-serif the system offers. Only the two weights are embedded: an italic request
// gets the upright face; underlining is kept.
juce::Font makeEditorFont(float height, int styleFlags = juce::Font::plain);

// The same font as font (height, style, underline) in the editor's typeface; a font that already uses
// it comes back unchanged. The look-and-feel passes JUCE's own fonts through this.
juce::Font toEditorFont(const juce::Font& font);

// The embedded typeface of a weight, made from the plug-in's data once and shared by every editor;
// any thread may ask. Fonts of the editor hold it themselves, so they never look a name up.
juce::Typeface::Ptr getEditorTypeface(bool bold);
} // namespace amp_ui
