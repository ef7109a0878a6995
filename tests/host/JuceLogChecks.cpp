#include "Checks.h"

namespace host_checks
{
void feedJuceLog(CheckLog& log, HostedPlugin&)
{
    // The tests that fail on a line of JUCE's log are only worth something if its lines reach them:
    // this makes the two kinds of line, and its test asks for both.
    jassertfalse;
    // Never deleted: JUCE's leak detector reports it when the program ends.
    [[maybe_unused]] auto* leaked = new juce::StringArray();
    log.expect(true, "made JUCE log an assertion, and a leak at exit");
}
} // namespace host_checks
