#pragma once

// What the editor's checks need from the platform's windowing: the plug-in's own window inside the
// hosted editor, and the editor's pixels as the screen shows them. One implementation per platform
// (LinuxEditorScreen.cpp, WindowsEditorScreen.cpp).

#include "ScreenPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace host_checks::screen
{

// Whether windows can be opened and read back at all; false with the reason when not.
bool isAvailable(juce::String& error);

// The size of the window the plug-in drew its editor into, inside the host's editor component; false
// with the reason while the plug-in has no window there.
bool getPluginWindowSize(juce::Component& editor, juce::Rectangle<int>& size, juce::String& error);

// Reads the top-left width x height area of the editor as the screen shows it; false with the reason
// while that is not possible (the window is not on the screen yet, is smaller, is scaled).
bool readEditor(juce::Component& editor, int width, int height, ScreenPixels& pixels, juce::String& error);

// One line about the platform's windowing for the log, after the checks (the X errors seen, say).
juce::String describeAfterChecks();
} // namespace host_checks::screen
