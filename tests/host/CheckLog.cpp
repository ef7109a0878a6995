/*
 * Turns check results into printed lines and two counters. The comparison methods work out a
 * verdict and its wording, then pass both to expect, which does the counting, adds the current
 * group's name and prints. It hands the verdict back, so a caller can stop when a later step
 * depends on it.
 */
#include "CheckLog.h"

#include <cmath>
#include <iostream>

namespace host_checks
{
void CheckLog::beginGroup(const juce::String& name)
{
    group = name;
}

bool CheckLog::expect(bool ok, const juce::String& what, const juce::String& detail)
{
    ++(ok ? numPassed : numFailed);

    auto line = juce::String(ok ? "PASS " : "FAIL ") + "[" + group + "] " + what;
    if (detail.isNotEmpty())
        line << " (" << detail << ")";

    print(line);
    return ok;
}

bool CheckLog::expectEqual(const juce::String& actual, const juce::String& expected, const juce::String& what)
{
    // The detail stays empty on a pass, so expect leaves out the parentheses and the value got
    // appears just on failures.
    return expect(actual == expected, what + " is \"" + expected + "\"",
                  actual == expected ? juce::String() : "got \"" + actual + "\"");
}

bool CheckLog::expectEqual(juce::int64 actual, juce::int64 expected, const juce::String& what)
{
    return expect(actual == expected, what + " is " + juce::String(expected),
                  actual == expected ? juce::String() : "got " + juce::String(actual));
}

bool CheckLog::expectNear(double actual, double expected, double tolerance, const juce::String& what)
{
    // Written so that a NaN fails.
    const bool ok = std::abs(actual - expected) <= tolerance;
    return expect(ok, what + " is " + juce::String(expected) + " within " + juce::String(tolerance),
                  ok ? juce::String() : "got " + juce::String(actual, 9));
}

void CheckLog::info(const juce::String& text) const
{
    print("INFO [" + group + "] " + text);
}

juce::String CheckLog::getSummary() const
{
    return juce::String(numPassed) + " passed, " + juce::String(numFailed) + " failed";
}

void CheckLog::print(const juce::String& line) const
{
    // std::endl flushes, so lines already printed survive if the plug-in then crashes the process.
    std::cout << line.toStdString() << std::endl;
}
} // namespace host_checks
