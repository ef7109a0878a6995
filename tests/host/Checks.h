#pragma once

#include "HostedPlugin.h"

namespace host_checks
{
// Each runs one group of checks against the scanned plug-in; Main.cpp lists them by name.
void checkIdentity(CheckLog& log, HostedPlugin& plugin);
void checkPrograms(CheckLog& log, HostedPlugin& plugin);
void checkParameters(CheckLog& log, HostedPlugin& plugin);
// The edit controller's own parameter descriptions, read through the VST3 interfaces (lists, steps).
void checkController(CheckLog& log, HostedPlugin& plugin);
void checkBusLayouts(CheckLog& log, HostedPlugin& plugin);
void checkProcessing(CheckLog& log, HostedPlugin& plugin);
void checkState(CheckLog& log, HostedPlugin& plugin);
void checkCabinet(CheckLog& log, HostedPlugin& plugin);
void checkStateRestore(CheckLog& log, HostedPlugin& plugin);
// Host automation applied on the audio thread: what it costs there, and that it arrives.
void checkAutomation(CheckLog& log, HostedPlugin& plugin);
// The host's bypass through the VST3 bypass parameter: in time with the reported latency, click-free.
void checkBypass(CheckLog& log, HostedPlugin& plugin);
// The factory presets' .vstpreset files, as a host's preset browser loads them.
void checkPresets(CheckLog& log, HostedPlugin& plugin);
#if JUCE_LINUX
// Opens the editor on the X display and reads its colours back from the X server.
void checkEditor(CheckLog& log, HostedPlugin& plugin);
#endif
} // namespace host_checks
