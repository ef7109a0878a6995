/*
 * Checks the two cabinet status lines and what a status refresh repaints. Most tests prepare a
 * processor, wait for its cabinets to load, open an editor and call refreshStatus() themselves in
 * place of the timer, then compare the label's text. Loads finish on another thread, so a test
 * waits for the loader before it refreshes; otherwise the line could still describe the previous
 * state. The wording of refusals is also tested directly on CabinetStatusText, and repaints are
 * caught by a recorder put in as the editor's cached image.
 */
#include "EditorTestSupport.h"

#include "editor/CabinetStatusText.h"

namespace
{
using namespace editor_test;

juce::String statusOf(amp_ui::AmpEditorBase& editor, Slot slot)
{
    return child<juce::Label>(editor, slot == Slot::A ? "irALabel" : "irBLabel").getText();
}

// Returns void because ASSERT_TRUE needs that; a timeout leaves this helper but not the test that
// called it. The loader is reached through the plugin's base class, so the processor passed must
// derive from it.
void prepareAndWait(juce::AudioProcessor& processor, double sampleRate)
{
    processor.prepareToPlay(sampleRate, 512);
    ASSERT_TRUE(dynamic_cast<amp_ui::AmpPluginProcessorBase&>(processor).getIRLoader().waitUntilLoaded(
        loadTimeoutMilliseconds));
}

TEST(EditorStatusTest, StatusLinesStayEmptyUntilTheFirstTickThenFollowTheSlots)
{
    MonolithAmpProcessor processor;
    prepareAndWait(processor, 48000.0);
    OpenEditor editor(processor);

    // Timer callbacks arrive through the message loop, which this thread has not run since the
    // editor opened, so no tick can have filled the lines yet.
    EXPECT_EQ(statusOf(*editor, Slot::A), "");
    EXPECT_EQ(statusOf(*editor, Slot::B), "");

    const auto end = juce::Time::getMillisecondCounter() + 2000;
    // Runs the message loop in short turns until a tick has written slot B's line, for about two
    // seconds at most; if none comes, the comparisons below fail instead of the test hanging.
    while (statusOf(*editor, Slot::B).isEmpty() && juce::Time::getMillisecondCounter() < end)
        pumpMessages(10);

    EXPECT_EQ(statusOf(*editor, Slot::A), "IR A: 4x12 Closed Heavy (48000 Hz)");
    EXPECT_EQ(statusOf(*editor, Slot::B), "IR B: 1x12 Open Alnico (48000 Hz)");
}

class StockStatusTest : public ::testing::TestWithParam<double>
{
};

// The rate in the line belongs to the response, not to the session: at 44100 or 96000 Hz the stock
// cabinet still reads 48000 Hz.
TEST_P(StockStatusTest, StockCabinetShowsItsOwnRateWhateverTheSessionRate)
{
    MonolithAmpProcessor processor;
    prepareAndWait(processor, GetParam());
    OpenEditor editor(processor);
    editor->refreshStatus();

    EXPECT_EQ(statusOf(*editor, Slot::B), "IR B: 1x12 Open Alnico (48000 Hz)");
}

INSTANTIATE_TEST_SUITE_P(SessionRates, StockStatusTest, ::testing::Values(44100.0, 48000.0, 96000.0));

TEST(EditorStatusTest, UserFileShowsItsNameWithoutExtensionAndItsOwnRate)
{
    UserFiles files;
    MonolithAmpProcessor processor;
    prepareAndWait(processor, 48000.0);
    OpenEditor editor(processor);

    // The file is written at 44100 Hz in a 48000 Hz session, so showing the wrong one of the two
    // rates would be noticed.
    editor->loadChosenFile(Slot::A, files.write("Greenback 57.wav", 44100));
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    editor->refreshStatus();

    EXPECT_EQ(statusOf(*editor, Slot::A), "IR A: Greenback 57 (44100 Hz)");
    EXPECT_EQ(statusOf(*editor, Slot::B), "IR B: 1x12 Open Alnico (48000 Hz)");
}

TEST(EditorStatusTest, FileThatCannotBeUsedIsNamedWithWhyAndWhatPlaysUntilTheNextChoice)
{
    UserFiles files;
    MonolithAmpProcessor processor;
    prepareAndWait(processor, 48000.0);
    OpenEditor editor(processor);
    auto& loader = processor.getIRLoader();

    editor->loadChosenFile(Slot::B, files.write("Room.wav", 44100));
    // Room must have finished loading before the bad file is asked for, since the refusal has to
    // name it as what still plays.
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    // Both files hold the same plain text, so the reason is the same for either extension. Slot A
    // has had no user file, so its stock cabinet plays on.
    editor->loadChosenFile(Slot::B, files.writeUndecodable("x.mp3"));
    editor->loadChosenFile(Slot::A, files.writeUndecodable("Broken.wav"));
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    editor->refreshStatus();

    EXPECT_EQ(statusOf(*editor, Slot::B), "IR B: cannot use 'x.mp3' (not a WAV file), playing Room");
    EXPECT_EQ(statusOf(*editor, Slot::A),
              "IR A: cannot use 'Broken.wav' (not a WAV file), playing 4x12 Closed Heavy");

    // A load that succeeds must clear the refusal, leaving the ordinary line with the new name and
    // rate.
    editor->loadChosenFile(Slot::B, files.write("Hall.wav", 96000));
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    editor->refreshStatus();
    EXPECT_EQ(statusOf(*editor, Slot::B), "IR B: Hall (96000 Hz)");
}

TEST(EditorStatusTest, EveryReasonOfARefusalHasItsWords)
{
    using Reason = amp_dsp::IRDecodeResult;
    const struct
    {
        Reason reason;
        const char* words;
    } cases[] = {
        {Reason::missing, "missing"},
        {Reason::notRegularFile, "not a regular file"},
        {Reason::unreadable, "cannot be read"},
        {Reason::fileTooLarge, "larger than 256 MiB"},
        {Reason::notWav, "not a WAV file"},
        {Reason::damaged, "damaged"},
        {Reason::unsupportedFormat, "unsupported sample format"},
        {Reason::noFrames, "no samples in it"},
        {Reason::peakAboveBound, "too loud, peak above +18 dBFS"},
        {Reason::energyAboveBound, "too much energy"},
    };
    // The refusal carries a full path, of which the line shows just the file name; the rate passed
    // in, 48000, does not appear beside a refusal.
    for (const auto& c : cases)
        EXPECT_EQ(
            amp_ui::CabinetStatusText::make("IR A: ", "1x12 Open Alnico", 48000,
                                            amp_dsp::DualIRLoader::Refusal{c.reason, "/cabs/My Cab.wav"}),
            "IR A: cannot use 'My Cab.wav' (" + juce::String(c.words) + "), playing 1x12 Open Alnico");

    // Nothing to tell for a source that decoded or a load given up.
    EXPECT_EQ(amp_ui::CabinetStatusText::describe(Reason::decoded), "");
    EXPECT_EQ(amp_ui::CabinetStatusText::describe(Reason::stopped), "");
}

// Records what the editor is asked to repaint instead of caching anything.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    // Keeps a reference, so the list must live for as long as the recorder is installed.
    explicit RepaintRecorder(juce::RectangleList<int>& areasToFill) : areas(areasToFill) {}

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // The whole window, in the size MonolithWindowPlacesEveryControlWhereTheLayoutSays
        // expects.
        areas.add({0, 0, 940, 560});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        // A child's repaint is passed up through its parents, so the area arrives here in the
        // editor's coordinates. Returning true lets JUCE go on with the repaint as usual.
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

private:
    juce::RectangleList<int>& areas;
};

// Whether two lists cover the same pixels, as a string for the failure message otherwise.
::testing::AssertionResult coverTheSameArea(const juce::RectangleList<int>& actual,
                                            const juce::RectangleList<int>& expected)
{
    // Subtracts each list from the other; both remainders are empty exactly when the same pixels
    // are covered, however the areas are split, ordered or overlapped.
    auto extra = actual;
    extra.subtract(expected);
    auto missing = expected;
    missing.subtract(actual);
    if (extra.isEmpty() && missing.isEmpty())
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure() << "repainted";
    for (const auto& area : actual)
        failure << " (" << area.toString() << ")";
    return failure;
}

TEST(EditorStatusTest, TickRepaintsTheMeterAndOnlyTheStatusLinesThatChanged)
{
    MonolithAmpProcessor processor;
    prepareAndWait(processor, 48000.0);
    OpenEditor editor(processor);

    juce::RectangleList<int> repainted;
    editor->setCachedComponentImage(new RepaintRecorder(repainted)); // the editor owns it
    // JUCE drops repaints of an invisible component before they reach the cached image, so the
    // recorder would see nothing without this.
    editor->setVisible(true);
    repainted.clear(); // showing the editor repaints all of it

    juce::RectangleList<int> expected;
    // The meter's area, followed by both labels: their lines are empty until the first refresh, so
    // both change in it.
    expected.add({500, 20, 140, 26});
    expected.add(boundsOf(*editor, "irALabel"));
    expected.add(boundsOf(*editor, "irBLabel"));

    editor->refreshStatus();
    EXPECT_TRUE(coverTheSameArea(repainted, expected)) << "first tick";

    repainted.clear();
    editor->refreshStatus();
    EXPECT_TRUE(coverTheSameArea(repainted, juce::Rectangle<int>(500, 20, 140, 26))) << "unchanged status";

    // The recorder must go before the test ends: the list it refers to was declared after the
    // editor and is destroyed first, while closing the editor could still cause repaints.
    editor->setCachedComponentImage(nullptr);
}
} // namespace
