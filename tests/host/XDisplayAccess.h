#pragma once

// The host's own calls into Xlib, kept behind this header because <X11/Xlib.h> defines names (Font,
// KeyPress, Time, None, Bool...) that clash with JUCE's. Linux only.

#include "ScreenPixels.h"

namespace host_checks::x11
{
// Makes Xlib thread-safe and replaces its default error handler, which ends the process, with one that
// prints the error and carries on. Must run before JUCE opens its display, that is before
// juce::ScopedJuceInitialiser_GUI. Threads: the plug-in's copy of JUCE runs its messages on a thread of
// its own until its editor joins the host's run loop. Errors: JUCE installs its handler only in a
// JUCEApplication, so in this console host, and in the plug-in it loads, the first X error would
// otherwise end the process.
void prepareXlib();

// How many X errors the handler has seen, in every display connection of the process.
int getNumErrorsSeen();

// Whether the X display that DISPLAY names can be opened; false with the reason when not. JUCE 7.0.5
// crashes when a window is put on the desktop without a display.
bool displayIsAvailable(juce::String& error);

// Reads the area at (x, y) of the X window `window` (a juce::ComponentPeer's native handle) from the
// server, through a display connection of its own, child windows included. Returns false with the
// reason in `error` while the window is not viewable, is smaller than the area, or the server cannot
// give its pixels as 8-bit RGB.
bool readWindowArea(void* window, int x, int y, int width, int height, ScreenPixels& result,
                    juce::String& error);

// The size of the innermost window under `window`, following each window's first child: in a host's
// editor, the window that the plug-in embedded into it. False with the reason when the server does not
// know the window.
bool getInnermostWindowSize(void* window, int& width, int& height, juce::String& error);
} // namespace host_checks::x11
