/*
 * Builds a cabinet slot's status text purely from the values passed in. Whether refusal holds a
 * value decides the form, and describe supplies the reason in brackets, taking its numbers from
 * ImpulseResponseLimits so that the wording follows the limits.
 */
#include "editor/CabinetStatusText.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"

#include <cmath>

namespace amp_ui
{
namespace
{
juce::String largerThanTheLimit()
{
    // Shifting by 20 divides by 1,048,576 and drops the remainder, so a limit between whole MiB
    // reads low.
    return "larger than " + juce::String(amp_dsp::ImpulseResponseLimits::maxFileBytes >> 20) + " MiB";
}

juce::String peakAboveTheLimit()
{
    // Converts an amplitude ratio to whole decibels: a peak of 10 would read 20. The plus sign in
    // the text is fixed, so it suits only limits above 1.
    const auto decibels = juce::roundToInt(20.0 * std::log10(amp_dsp::ImpulseResponseLimits::maxPeak));
    return "too loud, peak above +" + juce::String(decibels) + " dBFS";
}
} // namespace

juce::String CabinetStatusText::make(const char* prefix, const juce::String& playingName, int sourceRate,
                                     const std::optional<amp_dsp::DualIRLoader::Refusal>& refusal)
{
    if (refusal.has_value())
    {
        const auto fileName = juce::File::createFileWithoutCheckingPath(refusal->path).getFileName();
        return prefix + juce::String("cannot use '") + fileName + "' (" + describe(refusal->reason) +
               "), playing " + playingName;
    }
    return prefix + playingName + " (" + juce::String(sourceRate) + " Hz)";
}

juce::String CabinetStatusText::describe(amp_dsp::IRDecodeResult reason)
{
    using Reason = amp_dsp::IRDecodeResult;
    switch (reason)
    {
    case Reason::missing:
        return "missing";
    case Reason::notRegularFile:
        return "not a regular file";
    case Reason::unreadable:
        return "cannot be read";
    case Reason::fileTooLarge:
        return largerThanTheLimit();
    case Reason::notWav:
        return "not a WAV file";
    case Reason::damaged:
        return "damaged";
    case Reason::unsupportedFormat:
        return "unsupported sample format";
    case Reason::noFrames:
        return "no samples in it";
    case Reason::peakAboveBound:
        return peakAboveTheLimit();
    case Reason::energyAboveBound:
        return "too much energy";
    // These give no words. Without a default label, compilers that warn about unhandled
    // enumerators will point here when a reason is added.
    case Reason::decoded:
    case Reason::stopped:
        break;
    }
    return {};
}
} // namespace amp_ui
