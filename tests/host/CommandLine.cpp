/*
 * Builds the argument list without the program's name, from the wide command line on Windows and
 * from argv read as UTF-8 elsewhere.
 */
#include "CommandLine.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <shellapi.h>
#endif

namespace host_checks
{
juce::StringArray commandLineArguments(int argc, char* argv[])
{
    juce::StringArray arguments;
#if JUCE_WINDOWS
    juce::ignoreUnused(argc, argv);
    int count = 0;
    if (auto** wide = CommandLineToArgvW(GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add(juce::String(wide[i]));
        // CommandLineToArgvW allocates the array, which its caller frees with LocalFree.
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
#endif
    return arguments;
}
} // namespace host_checks
