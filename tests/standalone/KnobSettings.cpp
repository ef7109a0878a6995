/*
 * Builds a settings file around a processor's state and later judges the file that came back.
 * Writing sets the knobs, serialises the processor, spoils one value and wraps the result as
 * base64; checking takes the state out of both files, compares the two, loads the saved one into a
 * second processor and reads the knobs back. Both directions find parameters by ID.
 */
#include "KnobSettings.h"

#include "tests/support/ProcessorTestSupport.h"

#include <cmath>
#include <regex>

namespace knob_settings
{
namespace
{
// Returns a reference that callers use unchecked, so an ID that is missing or not a ranged
// parameter ends the process here.
juce::RangedAudioParameter& parameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* candidate : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(candidate);
            ranged && ranged->paramID == id)
            return *ranged;
    std::abort(); // a knob of this file the plug-in lacks
}

// getValue() is normalised to 0..1; converting it back gives the plain units in which the knob
// table is written.
float valueOf(juce::RangedAudioParameter& ranged)
{
    return ranged.convertFrom0to1(ranged.getValue());
}

// Looks at direct children only. Empty stands for a missing value, which problemsWith reports for
// the saved file.
std::string filterStateOf(const juce::XmlElement& properties)
{
    for (auto* value : properties.getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == "filterState")
            return value->getStringAttribute("val").toStdString();
    return {};
}
} // namespace

std::string settingsText(juce::AudioProcessor& processor, const std::string& inputMask)
{
    for (const auto& knob : knobs)
    {
        auto& ranged = parameter(processor, knob.id);
        ranged.setValueNotifyingHost(ranged.convertTo0to1(knob.value));
    }
    const auto text = test_support::xmlTextOf(test_support::stateOf(processor));
    // Group 1 keeps everything up to the opening quote of the value, so id="mn_middle" value="6.0"
    // becomes id="mn_middle" value="x". The value must directly follow the id to match.
    const std::regex unreadableValue(std::string("(id=\"") + unreadableId + "\" value=\")[^\"]*\"");
    const auto state = test_support::blockOf(std::regex_replace(text, unreadableValue, "$1x\""));

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
           "  <VALUE name=\"audioSetup\">\n"
           "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
           "audioInputDeviceName=\"system\"\n"
           "                 audioDeviceInChans=\"" +
           inputMask +
           "\" audioDeviceOutChans=\"11\"/>\n"
           "  </VALUE>\n"
           "  <VALUE name=\"filterState\" val=\"" +
           state.toBase64Encoding().toStdString() + "\"/>\n</PROPERTIES>\n";
}

std::string problemsWith(const juce::File& settingsFile, const std::string& writtenText,
                         juce::AudioProcessor& freshProcessor)
{
    const auto saved = juce::parseXML(settingsFile);
    const auto written = juce::parseXML(juce::String(writtenText));
    if (saved == nullptr || written == nullptr)
        return "a settings file cannot be read";
    const auto savedState = filterStateOf(*saved);
    if (savedState.empty())
        return "no plug-in state in the settings";
    // This has to be ruled out first: an untouched file would also restore the knobs and pass the
    // checks below.
    if (savedState == filterStateOf(*written))
        return "the plug-in state is the one written, not saved at quitting";

    juce::MemoryBlock state;
    if (!state.fromBase64Encoding(savedState))
        return "the plug-in state is not JUCE's base64";
    freshProcessor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    std::string problems;
    for (const auto& knob : knobs)
    {
        const auto restored = valueOf(parameter(freshProcessor, knob.id));
        // Normalising and text conversion may cost some last digits: 7.6004 passes for 7.6, 7.602
        // is reported.
        if (std::abs(restored - knob.value) > 1.0e-3f)
            problems += std::string(knob.id) + " restores " + std::to_string(restored) + ", not " +
                        std::to_string(knob.value) + "; ";
    }
    auto& unreadable = parameter(freshProcessor, unreadableId);
    if (unreadable.getValue() != unreadable.getDefaultValue())
        problems += std::string(unreadableId) + " is not at its default; ";
    return problems;
}
} // namespace knob_settings
