#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace host_checks
{
// The host's modes besides its checks: rendering through the plug-in (RenderMode), comparing two
// renders (RenderComparison) and writing the renders' inputs (RenderInputs). Returns the exit code
// when the arguments (after the program's name) ask for one of them, nothing otherwise.
std::optional<int> runToolMode(const juce::StringArray& args);
} // namespace host_checks
