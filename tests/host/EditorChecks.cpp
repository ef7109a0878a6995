#include "Checks.h"
#include "MonolithWindowPixels.h"
#include "XDisplayAccess.h"

namespace host_checks
{
namespace
{
constexpr int editorWidth = 940;
constexpr int editorHeight = 560;
// How long the editor may take to reach the screen: the plug-in paints into an X window of its own,
// embedded in the host's, on its own display connection.
constexpr int paintTimeoutMs = 5000;

using ExpectedPixel = test_support::WindowPixel; // only the RGB part is compared
constexpr const auto& expectedPixels = test_support::monolithAreaPixels;

juce::String hex(juce::uint32 colour)
{
    return "0x" + juce::String::toHexString((juce::int64)(colour & 0xffffff)).paddedLeft('0', 6);
}

bool matches(const x11::WindowPixels& grab, const ExpectedPixel& expected)
{
    return ((grab.getPixel(expected.x, expected.y) ^ expected.argb) & 0xffffff) == 0;
}

bool allMatch(const x11::WindowPixels& grab)
{
    for (const auto& expected : expectedPixels)
        if (!matches(grab, expected))
            return false;

    return true;
}

// Reads the editor's area from the X server; false, with the reason, while that is not possible.
bool readEditor(juce::Component& editor, x11::WindowPixels& grab, juce::String& error)
{
    auto* topLevel = editor.getTopLevelComponent();
    auto* peer = topLevel->getPeer();
    if (peer == nullptr)
    {
        error = "the editor has no window";
        return false;
    }
    // Logical and physical pixels differ on a scaled screen, which would move every point.
    if (peer->getPlatformScaleFactor() != 1.0)
    {
        error = "the window is scaled by " + juce::String(peer->getPlatformScaleFactor());
        return false;
    }

    const auto origin = topLevel->getLocalPoint(&editor, juce::Point<int>());
    return x11::readWindowArea(peer->getNativeHandle(), origin.x, origin.y, editorWidth, editorHeight, grab,
                               error);
}

// Lets the host and the plug-in run until the server shows every expected colour or the time is up.
// Returns whether any read succeeded; `grab` holds the last one.
bool waitForExpectedPixels(CheckLog& log, juce::Component& editor, x11::WindowPixels& grab,
                           juce::String& error)
{
    const auto start = juce::Time::getMillisecondCounter();
    bool readAny = false;

    for (;;)
    {
        pumpMessages(20);
        const auto elapsed = juce::Time::getMillisecondCounter() - start;

        if (readEditor(editor, grab, error))
        {
            readAny = true;
            if (allMatch(grab))
            {
                log.info("the editor's colours reached the screen after " + juce::String(elapsed) + " ms");
                return true;
            }
        }

        if (elapsed >= (juce::uint32)paintTimeoutMs)
            return readAny;
    }
}

void checkPixels(CheckLog& log, juce::Component& editor)
{
    x11::WindowPixels grab;
    juce::String error;
    if (!waitForExpectedPixels(log, editor, grab, error))
    {
        log.expect(false, "the X server shows the editor within " + juce::String(paintTimeoutMs) + " ms",
                   error);
        return;
    }

    for (const auto& expected : expectedPixels)
    {
        const bool ok = matches(grab, expected);
        log.expect(ok,
                   juce::String(expected.area) + " at (" + juce::String(expected.x) + ", " +
                       juce::String(expected.y) + ") is " + hex(expected.argb),
                   ok ? juce::String() : "found " + hex(grab.getPixel(expected.x, expected.y)));
    }
}
} // namespace

void checkEditor(CheckLog& log, HostedPlugin& plugin)
{
    juce::String noDisplay;
    if (!log.expect(x11::displayIsAvailable(noDisplay), "an X display to open the editor on", noDisplay))
        return;

    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    instance->prepareToPlay(testSampleRate, testBlockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    if (log.expect(editor != nullptr, "the plug-in gives an editor"))
    {
        log.expectEqual(editor->getWidth(), editorWidth, "the editor's width");
        log.expectEqual(editor->getHeight(), editorHeight, "the editor's height");

        editor->addToDesktop(0);
        editor->setVisible(true);
        checkPixels(log, *editor);

        instance->editorBeingDeleted(editor.get());
        editor.reset();
    }

    instance->releaseResources();
    instance.reset();
    // Whatever the closing left queued for the message thread runs now, while a crash still shows here.
    pumpMessages();
    log.expect(true, "the editor and the instance close without a crash");
    log.info(juce::String(x11::getNumErrorsSeen()) + " X errors so far, all ignored");
}
} // namespace host_checks
