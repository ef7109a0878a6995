/*
 * Reads a folder into a sorted vector of files and moves through such a vector by a signed number
 * of steps. Both halves rest on comesBefore: list sorts with it and stepFrom binary-searches with
 * it, so stepFrom needs files in exactly that order.
 */
#include "editor/CabinetFolder.h"

#include <algorithm>

namespace amp_ui
{
namespace
{
constexpr const char* cabinetExtension = ".wav";
constexpr int entriesBetweenStopChecks = 256;

bool isCabinetFile(const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase(cabinetExtension) && !file.isHidden() &&
           !file.getFileName().startsWithChar('.');
}

int positiveModulo(int value, int divisor)
{
    // The sign of % follows the dividend: for -1 and 5 it gives -1, and adding 5 before the second
    // % makes that 4.
    return ((value % divisor) + divisor) % divisor;
}
} // namespace

std::vector<juce::File> CabinetFolder::list(const juce::File& folder, const std::function<bool()>& shouldStop)
{
    std::vector<juce::File> files;
    if (!folder.isDirectory())
        return files;

    int entries = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
    {
        // Every file counts here, not just cabinets, and shouldStop runs only at entries 256, 512
        // and so on. Giving up drops what was gathered, so no partial list gets out.
        if (++entries % entriesBetweenStopChecks == 0 && shouldStop && shouldStop())
            return {};
        if (isCabinetFile(entry.getFile()))
            files.push_back(entry.getFile());
    }

    std::sort(files.begin(), files.end(), comesBefore);
    return files;
}

bool CabinetFolder::comesBefore(const juce::File& a, const juce::File& b)
{
    const auto nameA = a.getFileName();
    const auto nameB = b.getFileName();
    // Names that differ only in case (possible where file names are case-sensitive) keep a fixed order.
    if (const auto natural = nameA.compareNatural(nameB, false); natural != 0)
        return natural < 0;
    return nameA.compare(nameB) < 0;
}

juce::File CabinetFolder::stepFrom(const std::vector<juce::File>& files, const juce::File& from, int steps)
{
    if (files.empty())
        return {};

    const auto count = static_cast<int>(files.size());
    const auto position =
        static_cast<int>(std::lower_bound(files.begin(), files.end(), from, comesBefore) - files.begin());
    // The search compares names only, while == compares paths, so a file of the same name from
    // another folder counts as missing.
    const auto isThere = position < count && files[static_cast<size_t>(position)] == from;
    // Where from is missing, the file at its position is already one step on.
    const auto start = isThere || steps <= 0 ? position : position - 1;
    // With three files and a missing from at position 1, +1 gives index 1 and -1 gives index 0.
    return files[static_cast<size_t>(positiveModulo(start + steps, count))];
}
} // namespace amp_ui
