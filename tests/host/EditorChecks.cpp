#include "Checks.h"
#include "EditorScreen.h"
#include "MonolithWindowPixels.h"

namespace host_checks
{
namespace
{
constexpr int editorWidth = 940;
constexpr int editorHeight = 560;
// How long the editor may take to reach the screen: the plug-in paints into a window of its own,
// embedded in the host's.
constexpr int paintTimeoutMs = 5000;
// After the first opening, the window is closed and opened again this many times.
constexpr int numReopenings = 5;

using ExpectedPixel = test_support::WindowPixel; // only the RGB part is compared
constexpr const auto& expectedPixels = test_support::monolithAreaPixels;

juce::String hex(juce::uint32 colour)
{
    return "0x" + juce::String::toHexString((juce::int64)(colour & 0xffffff)).paddedLeft('0', 6);
}

juce::String describe(const ExpectedPixel& expected)
{
    return juce::String(expected.area) + " at (" + juce::String(expected.x) + ", " +
           juce::String(expected.y) + ") is " + hex(expected.argb);
}

bool matches(const ScreenPixels& grab, const ExpectedPixel& expected)
{
    return ((grab.getPixel(expected.x, expected.y) ^ expected.argb) & 0xffffff) == 0;
}

const ExpectedPixel* findMismatch(const ScreenPixels& grab)
{
    for (const auto& expected : expectedPixels)
        if (!matches(grab, expected))
            return &expected;

    return nullptr;
}

// Lets the host and the plug-in run until the screen shows every expected colour or the time is up.
// Returns whether any read succeeded; `grab` holds the last one.
bool waitForExpectedPixels(CheckLog& log, juce::Component& editor, ScreenPixels& grab, juce::String& error)
{
    const auto start = juce::Time::getMillisecondCounter();
    bool readAny = false;

    for (;;)
    {
        pumpMessages(20);
        const auto elapsed = juce::Time::getMillisecondCounter() - start;

        if (screen::readEditor(editor, editorWidth, editorHeight, grab, error))
        {
            readAny = true;
            if (findMismatch(grab) == nullptr)
            {
                log.info("the editor's colours reached the screen after " + juce::String(elapsed) + " ms");
                return true;
            }
        }

        if (elapsed >= (juce::uint32)paintTimeoutMs)
            return readAny;
    }
}

// The first opening checks each point on a line of its own; the later ones, all of them on one.
void checkPixels(CheckLog& log, juce::Component& editor, bool eachPoint)
{
    ScreenPixels grab;
    juce::String error;
    if (!waitForExpectedPixels(log, editor, grab, error))
    {
        log.expect(false, "the screen shows the editor within " + juce::String(paintTimeoutMs) + " ms",
                   error);
        return;
    }

    if (!eachPoint)
    {
        const auto* mismatch = findMismatch(grab);
        log.expect(mismatch == nullptr, "every area shows its colour",
                   mismatch == nullptr
                       ? juce::String()
                       : describe(*mismatch) + ", found " + hex(grab.getPixel(mismatch->x, mismatch->y)));
        return;
    }

    for (const auto& expected : expectedPixels)
    {
        const bool ok = matches(grab, expected);
        log.expect(ok, describe(expected),
                   ok ? juce::String() : "found " + hex(grab.getPixel(expected.x, expected.y)));
    }
}

bool checkPluginWindowSize(CheckLog& log, juce::Component& editor, const juce::String& when)
{
    juce::Rectangle<int> size;
    juce::String error;
    if (!log.expect(screen::getPluginWindowSize(editor, size, error), "the plug-in's window " + when, error))
        return false;

    return log.expect(size.getWidth() == editorWidth && size.getHeight() == editorHeight,
                      "the plug-in's window is " + juce::String(editorWidth) + " x " +
                          juce::String(editorHeight) + " " + when,
                      "it is " + juce::String(size.getWidth()) + " x " + juce::String(size.getHeight()));
}

// A host that makes its editor larger asks the plug-in's view to follow; a view that cannot be resized
// keeps its own size, and the plug-in's window with it.
void checkNotResizable(CheckLog& log, juce::AudioProcessorEditor& editor)
{
    editor.setSize(editorWidth + 160, editorHeight + 120);
    pumpMessages();
    checkPluginWindowSize(log, editor, "after the host made its editor larger");
    editor.setSize(editorWidth, editorHeight);
}

void openAndClose(CheckLog& log, juce::AudioPluginInstance& instance, bool firstOpening)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (!log.expect(editor != nullptr, "the plug-in gives an editor"))
        return;

    log.expectEqual(editor->getWidth(), editorWidth, "the editor's width");
    log.expectEqual(editor->getHeight(), editorHeight, "the editor's height");

    editor->addToDesktop(0);
    editor->setVisible(true);
    checkPixels(log, *editor, firstOpening);

    if (firstOpening && checkPluginWindowSize(log, *editor, "once open"))
        checkNotResizable(log, *editor);

    instance.editorBeingDeleted(editor.get());
    editor.reset();
    // Whatever the closing left queued for the message thread runs now, while a crash still shows here.
    pumpMessages();
}
} // namespace

void checkEditor(CheckLog& log, HostedPlugin& plugin)
{
    juce::String noScreen;
    if (!log.expect(screen::isAvailable(noScreen), "a screen to open the editor on", noScreen))
        return;

    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    instance->prepareToPlay(testSampleRate, testBlockSize);

    for (int opening = 0; opening <= numReopenings; ++opening)
    {
        if (opening > 0)
            log.info("opened again, time " + juce::String(opening) + " of " + juce::String(numReopenings));
        openAndClose(log, *instance, opening == 0);
    }

    instance->releaseResources();
    instance.reset();
    pumpMessages();
    log.expect(true, "the editor and the instance close without a crash");

    const auto platformNote = screen::describeAfterChecks();
    if (platformNote.isNotEmpty())
        log.info(platformNote);
}
} // namespace host_checks
