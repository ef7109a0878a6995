#pragma once

#include <juce_core/juce_core.h>

namespace host_checks
{
// Compares two renders sample by sample and prints the largest difference:
//
//   cinderpeak_vst3_host --compare A.wav B.wav --within TOLERANCE   (passes when none is larger)
//   cinderpeak_vst3_host --compare A.wav B.wav --beyond TOLERANCE   (passes when the largest is larger)
//
// Files of different lengths, channel counts or rates never pass.
class RenderComparison
{
public:
    static constexpr int exitOk = 0;
    static constexpr int exitFailed = 1;
    static constexpr int exitBadCommandLine = 2;

    // args: "--compare" and what follows it.
    static int run(const juce::StringArray& args);
};
} // namespace host_checks
