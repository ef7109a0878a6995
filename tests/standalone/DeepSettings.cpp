#include "DeepSettings.h"

#include "tests/support/NestedStates.h"
#include "tests/support/ProcessorTestSupport.h"

namespace deep_settings
{
namespace
{
std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A chain of elements, as XML or escaped as text within a value.
std::string chain(int elements, bool closed, bool escaped)
{
    const auto open = escaped ? "&lt;a&gt;" : "<a>";
    const auto close = escaped ? "&lt;/a&gt;" : "</a>";
    return repeated(open, elements) + (closed ? repeated(close, elements) : "");
}

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
const std::string marker =
    std::string("  <VALUE name=\"") + markerName + "\" val=\"" + markerValue + "\"/>\n";
const std::string audioSetup = "  <VALUE name=\"audioSetup\">\n"
                               "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>\n"
                               "  </VALUE>\n";
const std::string footer = "</PROPERTIES>\n";
} // namespace

std::string settingsText(Placement placement, int depth, bool closed, const juce::MemoryBlock& save)
{
    switch (placement)
    {
    case Placement::inTheFile:
        // PROPERTIES at 1 and VALUE at 2: the chain below them.
        return header + marker + audioSetup + "  <VALUE name=\"nested\">" + chain(depth - 2, closed, false) +
               (closed ? "</VALUE>\n" + footer : "");
    case Placement::inTheAudioSetup:
        return header + marker + "  <VALUE name=\"audioSetup\" val=\"" + chain(depth, closed, true) +
               "\"/>\n" + footer;
    case Placement::inThePluginState:
        break;
    }
    const auto state = test_support::blockOf(nested_states::nestedText(save, depth, closed));
    return header + marker + audioSetup + "  <VALUE name=\"filterState\" val=\"" +
           state.toBase64Encoding().toStdString() + "\"/>\n" + footer;
}
} // namespace deep_settings
