#include "EditorScreen.h"
#include "XDisplayAccess.h"

namespace host_checks::screen
{
namespace
{
juce::ComponentPeer* getPeer(juce::Component& editor, juce::String& error)
{
    auto* peer = editor.getTopLevelComponent()->getPeer();
    if (peer == nullptr)
        error = "the editor has no window";
    return peer;
}
} // namespace

bool isAvailable(juce::String& error)
{
    return x11::displayIsAvailable(error);
}

bool getPluginWindowSize(juce::Component& editor, juce::Rectangle<int>& size, juce::String& error)
{
    auto* peer = getPeer(editor, error);
    int width = 0, height = 0;
    if (peer == nullptr || !x11::getInnermostWindowSize(peer->getNativeHandle(), width, height, error))
        return false;

    size = {width, height};
    return true;
}

bool readEditor(juce::Component& editor, int width, int height, ScreenPixels& pixels, juce::String& error)
{
    auto* peer = getPeer(editor, error);
    if (peer == nullptr)
        return false;
    // Logical and physical pixels differ on a scaled screen, which would move every point.
    if (peer->getPlatformScaleFactor() != 1.0)
    {
        error = "the window is scaled by " + juce::String(peer->getPlatformScaleFactor());
        return false;
    }

    // The plug-in paints into an X window of its own, embedded in the host's, so the host's own
    // snapshot of the editor would be blank: the server's copy is read instead.
    const auto origin = editor.getTopLevelComponent()->getLocalPoint(&editor, juce::Point<int>());
    return x11::readWindowArea(peer->getNativeHandle(), origin.x, origin.y, width, height, pixels, error);
}

juce::String describeAfterChecks()
{
    return juce::String(x11::getNumErrorsSeen()) + " X errors so far, all ignored";
}
} // namespace host_checks::screen
