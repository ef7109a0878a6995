#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace amp_ui
{
// The cabinet files of a folder in the order a user browses them: the .wav files (any letter case)
// directly in it, hidden ones left out, in natural order of their names regardless of case ("IR 2"
// before "ir 10").
struct CabinetFolder
{
    // The folder's cabinet files in that order; none when the folder is gone or shouldStop asks to
    // give up (it is asked every few hundred entries).
    static std::vector<juce::File> list(const juce::File& folder,
                                        const std::function<bool()>& shouldStop = {});

    // The order of list: true when a comes before b.
    static bool comesBefore(const juce::File& a, const juce::File& b);

    // The file `steps` places after `from` in files (before it when negative), wrapping at the ends.
    // When from is not among them (deleted, or a file of another kind), the steps count from where it
    // would be. None when files is empty.
    static juce::File stepFrom(const std::vector<juce::File>& files, const juce::File& from, int steps);
};
} // namespace amp_ui
