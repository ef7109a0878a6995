#include "DeepSettings.h"

#include "tests/support/NestedStates.h"
#include "tests/support/ProcessorTestSupport.h"

namespace deep_settings
{
namespace
{
using nested_states::repeated;

std::string chain(int elements, bool closed)
{
    return repeated("<a>", elements) + (closed ? repeated("</a>", elements) : "");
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
        return header + marker + audioSetup + "  <VALUE name=\"nested\">" + chain(depth - 2, closed) +
               (closed ? "</VALUE>\n" + footer : "");
    case Placement::inTheAudioSetup:
        // In a quoted value '<' and '>' are text to JUCE's parser, escaped or not. Escaped, they would
        // take the parser a time that grows with the square of their number: it appends each to the
        // value on its own, reallocating it every time.
        return header + marker + "  <VALUE name=\"audioSetup\" val=\"" + chain(depth, closed) + "\"/>\n" +
               footer;
    case Placement::inThePluginState:
        break;
    }
    const auto state = test_support::blockOf(nested_states::nestedText(save, depth, closed));
    return header + marker + audioSetup + "  <VALUE name=\"filterState\" val=\"" +
           state.toBase64Encoding().toStdString() + "\"/>\n" + footer;
}
} // namespace deep_settings
