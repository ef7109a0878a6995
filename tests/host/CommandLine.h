#pragma once

#include <juce_core/juce_core.h>

namespace host_checks
{
// The program's arguments after its name, as Unicode text. On Windows, main's argv is in the ANSI
// code page, which cannot hold every file name (a folder named in Cyrillic on a Western system), so
// the arguments are read from the wide command line instead.
juce::StringArray commandLineArguments(int argc, char* argv[]);
} // namespace host_checks
