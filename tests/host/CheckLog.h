#pragma once

#include <juce_core/juce_core.h>

namespace host_checks
{
// Records and prints checks, one line each, so a run under a bare console (or Wine) reads on its own
// without a test framework.
class CheckLog
{
public:
    // Names the group that the following lines belong to.
    void beginGroup(const juce::String& name);

    bool expect(bool ok, const juce::String& what, const juce::String& detail = {});
    bool expectEqual(const juce::String& actual, const juce::String& expected, const juce::String& what);
    bool expectEqual(juce::int64 actual, juce::int64 expected, const juce::String& what);
    bool expectNear(double actual, double expected, double tolerance, const juce::String& what);

    // A line that reports what the plug-in said without judging it.
    void info(const juce::String& text) const;

    int getNumPassed() const noexcept { return numPassed; }
    int getNumFailed() const noexcept { return numFailed; }
    juce::String getSummary() const;

private:
    void print(const juce::String& line) const;

    juce::String group;
    int numPassed = 0;
    int numFailed = 0;
};
} // namespace host_checks
