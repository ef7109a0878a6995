#pragma once

#include "HostedPlugin.h"

namespace host_checks
{
// Each runs one group of checks against the scanned plug-in; Main.cpp lists them by name.
void checkIdentity(CheckLog& log, HostedPlugin& plugin);
void checkPrograms(CheckLog& log, HostedPlugin& plugin);
void checkParameters(CheckLog& log, HostedPlugin& plugin);
void checkBusLayouts(CheckLog& log, HostedPlugin& plugin);
void checkProcessing(CheckLog& log, HostedPlugin& plugin);
void checkState(CheckLog& log, HostedPlugin& plugin);
void checkCabinet(CheckLog& log, HostedPlugin& plugin);
void checkStateRestore(CheckLog& log, HostedPlugin& plugin);
} // namespace host_checks
