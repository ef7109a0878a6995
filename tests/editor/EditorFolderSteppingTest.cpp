/*
 * Checks stepping a slot to the next or previous cabinet, from the folder listing up to the
 * editor's buttons, wheel and keys. The first tests call CabinetFolder directly for order and
 * wrapping; the fixture's tests run whole steps through the editor. For a user file, a step lists
 * the folder in the background, then loads the file it arrives at from the message thread.
 * Messages therefore have to be pumped until stepping ends before waiting for the loader, which is
 * what step() does.
 */
#include "EditorTestSupport.h"

#include "editor/CabinetFileStepper.h"
#include "editor/CabinetFolder.h"
#include "editor/EditorStyle.h"
#include "processor/ParameterIDs.h"

#include <chrono>

namespace
{
using namespace editor_test;
using amp_ui::CabinetFolder;
namespace style = amp_ui::EditorStyle;

juce::StringArray namesOf(const std::vector<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add(file.getFileName());
    return names;
}

// A folder holding exactly the given entries: files, or folders where a name ends in '/'.
juce::File makeFolder(const juce::File& parent, const juce::String& name, const juce::StringArray& entries)
{
    const auto folder = parent.getChildFile(name);
    folder.createDirectory();
    for (const auto& entry : entries)
    {
        // The entries are created empty, so a test using them relies on names and not on audio
        // content.
        if (entry.endsWithChar('/'))
            folder.getChildFile(entry.dropLastCharacters(1)).createDirectory();
        else
            folder.getChildFile(entry).create();
    }
    return folder;
}

TEST(CabinetFolderTest, ListsTheWavFilesOfAnyCaseInNaturalOrderRegardlessOfCase)
{
    test_support::TemporaryFolder scratch("cabinet-folders");
    // Natural order compares runs of digits as numbers, so 9 comes before 9b and both before 10,
    // where plain text order would put 10 first. The text in what also names the case's folder, so
    // it must be unique and valid as a file name.
    const struct
    {
        const char* what;
        juce::StringArray entries;
        juce::StringArray listed;
    } cases[] = {
        {"mixed case and numbers",
         {"ir 10.wav", "IR 9.WAV", "ir 9b.wav", "Air.Wav", "b.wav", "A.wav"},
         {"A.wav", "Air.Wav", "b.wav", "IR 9.WAV", "ir 9b.wav", "ir 10.wav"}},
        {"other files and folders left out",
         {"cab.wav", "notes.txt", "cab.wav.bak", "cab.aiff", "wav", ".hidden.wav", "folder.wav/"},
         {"cab.wav"}},
        {"a single file", {"only.wav"}, {"only.wav"}},
        {"no cabinet file", {"readme.txt"}, {}},
    };

    for (const auto& c : cases)
    {
        const auto folder = makeFolder(scratch.getFolder(), c.what, c.entries);
        EXPECT_EQ(namesOf(CabinetFolder::list(folder)), c.listed) << c.what;
    }
    EXPECT_TRUE(CabinetFolder::list(scratch.getFolder().getChildFile("vanished")).empty());
}

TEST(CabinetFolderTest, StepsWrapAtTheEndsAndCountFromWhereAMissingFileWouldBe)
{
    const juce::File folder("/cabs");
    const std::vector<juce::File> files{folder.getChildFile("a.wav"), folder.getChildFile("c.wav"),
                                        folder.getChildFile("e.wav")};
    // Positions are 0, 1 and 2 and wrap modulo 3: four steps on from a.wav is 4, thus 1, c.wav;
    // four back is -4, thus 2, e.wav. A missing file counts as a gap between its neighbours, so
    // b.wav goes to c.wav or a.wav in one step. D.WAV falls between c.wav and e.wav only if case
    // is ignored; by character code it would sort before a.wav.
    const struct
    {
        const char* from;
        int steps;
        const char* to;
    } cases[] = {
        {"a.wav", 1, "c.wav"},  {"c.wav", 1, "e.wav"}, {"e.wav", 1, "a.wav"},  {"a.wav", -1, "e.wav"},
        {"c.wav", -1, "a.wav"}, {"a.wav", 4, "c.wav"}, {"a.wav", -4, "e.wav"}, {"b.wav", 1, "c.wav"},
        {"b.wav", -1, "a.wav"}, {"f.wav", 1, "a.wav"}, {"f.wav", -1, "e.wav"}, {"0.wav", -1, "e.wav"},
        {"0.wav", 1, "a.wav"},  {"D.WAV", 1, "e.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CabinetFolder::stepFrom(files, folder.getChildFile(c.from), c.steps).getFileName(), c.to)
            << c.from << " " << c.steps;

    const std::vector<juce::File> single{folder.getChildFile("only.wav")};
    EXPECT_EQ(CabinetFolder::stepFrom(single, single[0], 1), single[0]);
    EXPECT_EQ(CabinetFolder::stepFrom(single, single[0], -1), single[0]);
    EXPECT_EQ(CabinetFolder::stepFrom({}, single[0], 1), juce::File());
}

class FolderSteppingTest : public ::testing::Test
{
protected:
    FolderSteppingTest()
    {
        processor.prepareToPlay(48000.0, 512);
        settle();
    }

    void settle() { ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds)); }

    // Steps, and waits until the step has listed its folder, loaded where it arrived and settled.
    void step(Slot slot, int steps)
    {
        // The load starts only once the listing is back, so settling first could return before
        // there was a load to wait for.
        editor->stepCabinet(slot, steps);
        ASSERT_TRUE(test_support::pumpMessagesUntil([this] { return !editor->isSteppingCabinet(); }, 5000));
        settle();
    }

    juce::String fileOf(Slot slot)
    {
        return juce::File(processor.getIRLoader().getFilePath(slot)).getFileName();
    }

    UserFiles files;
    MonolithAmpProcessor processor;
    OpenEditor editor{processor};
};

TEST_F(FolderSteppingTest, UserFileStepsThroughItsFoldersWavFilesAndWraps)
{
    files.write("Cab 10.WAV");
    const auto first = files.write("cab 2.wav");
    files.write("Cab 3.Wav");
    files.write("cab.txt");
    editor->loadChosenFile(Slot::A, first);
    settle();

    // Each move starts where the last one ended. The order is cab 2, Cab 3, Cab 10, so the third
    // step wraps forward to cab 2 and the fourth wraps back to Cab 10.
    const struct
    {
        int steps;
        const char* arrivesAt;
    } path[] = {{1, "Cab 3.Wav"}, {1, "Cab 10.WAV"}, {1, "cab 2.wav"}, {-1, "Cab 10.WAV"}, {-1, "Cab 3.Wav"}};
    for (const auto& move : path)
    {
        step(Slot::A, move.steps);
        EXPECT_EQ(fileOf(Slot::A), move.arrivesAt);
        EXPECT_EQ(processor.getIRLoader().getDisplayName(Slot::A),
                  juce::String(move.arrivesAt).upToLastOccurrenceOf(".", false, false));
    }
    EXPECT_EQ(fileOf(Slot::B), "") << "slot B plays its stock cabinet still";

    // The saved state holds the file stepped to, as for a chosen file.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    MonolithAmpProcessor restored;
    restored.setStateInformation(state.getData(), (int)state.getSize());
    // The path must be known as soon as the state is set, so there is no wait for the restored
    // processor to load.
    EXPECT_EQ(juce::File(restored.getIRLoader().getFilePath(Slot::A)).getFileName(), "Cab 3.Wav");
}

TEST_F(FolderSteppingTest, RefusedFileIsSteppedOnFromAndASingleFileStaysPut)
{
    const auto good = files.write("a.wav");
    files.writeUndecodable("b.wav");
    files.write("c.wav");
    editor->loadChosenFile(Slot::B, good);
    settle();

    step(Slot::B, 1);
    ASSERT_TRUE(processor.getIRLoader().getRefusal(Slot::B).has_value());
    EXPECT_EQ(juce::File(processor.getIRLoader().getRefusal(Slot::B)->path).getFileName(), "b.wav");
    EXPECT_EQ(fileOf(Slot::B), "a.wav") << "the refused file leaves the slot playing";

    // This step has to count from the refused b.wav. Counted from a.wav, which still plays, it
    // would arrive at b.wav again and never get past it.
    step(Slot::B, 1);
    EXPECT_EQ(fileOf(Slot::B), "c.wav");
    EXPECT_FALSE(processor.getIRLoader().getRefusal(Slot::B).has_value());

    UserFiles alone;
    editor->loadChosenFile(Slot::A, alone.write("only.wav"));
    settle();
    step(Slot::A, 1);
    EXPECT_EQ(fileOf(Slot::A), "only.wav");
}

TEST_F(FolderSteppingTest, VanishedFolderLeavesTheSlotAsItIs)
{
    test_support::TemporaryFolder other("vanishing-folder");
    const auto folder = other.getFolder().getChildFile("gone");
    folder.createDirectory();
    const auto file = folder.getChildFile("cab.wav");
    ASSERT_TRUE(files.write("cab.wav").copyFileTo(file));
    editor->loadChosenFile(Slot::A, file);
    settle();
    ASSERT_TRUE(folder.deleteRecursively());

    step(Slot::A, 1);
    EXPECT_EQ(processor.getIRLoader().getFilePath(Slot::A), file.getFullPathName());
    EXPECT_EQ(processor.getIRLoader().getDisplayName(Slot::A), "cab");
}

// The step's listing saw the file; it is gone by the time the message thread loads it. The load is
// the chosen file's: nothing happens, and the next step goes on past the gap.
TEST_F(FolderSteppingTest, FileDeletedBetweenListingAndLoadingIsPassedByTheNextStep)
{
    const auto first = files.write("1.wav");
    files.write("2.wav");
    files.write("3.wav");
    editor->loadChosenFile(Slot::A, first);
    settle();

    // The editor's own stepper, but one that deletes the file it arrived at just before loading it.
    juce::File arrivedAt;
    // This stepper is separate from the editor's, so its own isStepping() has to be awaited; the
    // editor's isSteppingCabinet() would not cover it. arrivedAt is captured by reference and must
    // outlive it.
    amp_ui::CabinetFileStepper stepper(
        [&](Slot slot, const juce::File& file)
        {
            arrivedAt = file;
            file.deleteFile();
            editor->loadChosenFile(slot, file);
        });
    stepper.step(Slot::A, first, 1);
    ASSERT_TRUE(test_support::pumpMessagesUntil([&] { return !stepper.isStepping(); }, 5000));
    settle();
    EXPECT_EQ(arrivedAt.getFileName(), "2.wav") << "the listing was made before the deletion";
    EXPECT_EQ(fileOf(Slot::A), "1.wav");

    // The slot still holds 1.wav and a new listing has just 1.wav and 3.wav, so one step on is
    // 3.wav.
    step(Slot::A, 1);
    EXPECT_EQ(fileOf(Slot::A), "3.wav");
}

TEST_F(FolderSteppingTest, StockCabinetStepsThroughTheStockChoiceAsTheBoxDoes)
{
    auto& loader = processor.getIRLoader();
    // The parameter holds a zero-based index into three stock cabinets. The table below depends on
    // it starting at the last, 2.
    const auto* choice = processor.getValueTreeState().getRawParameterValue(amp_ui::ParameterIDs::irAStock);
    ASSERT_EQ(choice->load(), 2.0f);

    // The buttons, the wheel over the status line and the arrow keys all step.
    auto& next = child<juce::Button>(*editor, style::nextIrAId);
    auto& previous = child<juce::Button>(*editor, style::previousIrAId);
    auto& line = child<juce::Label>(*editor, style::irALabelId);
    // Calls the label's handler directly with an event made by hand, since no real wheel is
    // turned; only deltaY differs between calls.
    const auto wheel = [&line](float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        const auto at = juce::Point<float>(10.0f, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        line.mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f,
                                             0.0f, 0.0f, 0.0f, 0.0f, &line, &line, now, at, now, 0, false),
                            details);
    };

    // The rows depend on one another: the choice runs 2, 0, 1, 0, 2, 0, 2, 0, 2, wrapping at both
    // ends. A negative deltaY steps on like the next button, a positive one steps back.
    const struct
    {
        const char* how;
        std::function<void()> act;
        float choiceAfter;
        const char* plays;
    } steps[] = {
        {"next button", [&] { next.onClick(); }, 0.0f, "1x12 Open Ceramic"},
        {"next button", [&] { next.onClick(); }, 1.0f, "1x12 Open Alnico"},
        {"previous button", [&] { previous.onClick(); }, 0.0f, "1x12 Open Ceramic"},
        {"previous button", [&] { previous.onClick(); }, 2.0f, "4x12 Closed Heavy"},
        {"wheel towards the user", [&] { wheel(-0.2f); }, 0.0f, "1x12 Open Ceramic"},
        {"wheel away", [&] { wheel(0.2f); }, 2.0f, "4x12 Closed Heavy"},
        {"right key", [&] { line.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)); }, 0.0f,
         "1x12 Open Ceramic"},
        {"left key", [&] { line.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)); }, 2.0f,
         "4x12 Closed Heavy"},
    };
    for (const auto& s : steps)
    {
        s.act();
        deliverPendingMessages(); // the box tells its attachment asynchronously, as for a user's choice
        EXPECT_EQ(choice->load(), s.choiceAfter) << s.how;
        EXPECT_EQ(loader.getDisplayName(Slot::A), s.plays) << s.how;
        EXPECT_EQ(loader.getFilePath(Slot::A), "") << s.how;
    }
    // The table calls keyPressed itself, which works without focus. Real key presses need the
    // label to be able to take the focus.
    EXPECT_TRUE(line.getWantsKeyboardFocus());
}

// Listing thousands of files takes a while; the message thread only asks and, later, loads.
TEST_F(FolderSteppingTest, FolderOfFiveThousandFilesIsListedOffTheMessageThread)
{
    constexpr int numFiles = 5000;
    const auto& folder = files.getFolder();
    // The two files that get loaded are left out here and written as real WAV files below; the
    // other 4998 are empty, as the listing needs just their names.
    for (int i = 0; i < numFiles; ++i)
        if (i != 2500 && i != 2501)
            folder.getChildFile("IR " + juce::String(i) + ".wav").create();
    const auto from = files.write("IR 2500.wav");
    files.write("IR 2501.wav");
    editor->loadChosenFile(Slot::A, from);
    settle();

    const auto start = std::chrono::steady_clock::now();
    // Only the call itself is timed. Listing inside it would hold up the message thread and add to
    // the measured time.
    editor->stepCabinet(Slot::A, 1);
    const auto asked = std::chrono::steady_clock::now() - start;
    const auto askedMilliseconds = std::chrono::duration<double, std::milli>(asked).count();
    EXPECT_LT(askedMilliseconds, 20.0);
    EXPECT_EQ(fileOf(Slot::A), "IR 2500.wav") << "nothing arrives before the message loop runs";

    // step() is not used here, because the check above has to run between asking and pumping, and
    // this wait allows twice as long.
    ASSERT_TRUE(test_support::pumpMessagesUntil([this] { return !editor->isSteppingCabinet(); }, 10000));
    settle();
    EXPECT_EQ(fileOf(Slot::A), "IR 2501.wav");
}

TEST_F(FolderSteppingTest, StepButtonsSitOnTheStatusLinesRowAndCoverNoControl)
{
    // Each pair of buttons is treated as one rectangle, so any gap between the two must be free of
    // other controls as well.
    const auto a = boundsOf(*editor, style::previousIrAId).getUnion(boundsOf(*editor, style::nextIrAId));
    const auto b = boundsOf(*editor, style::previousIrBId).getUnion(boundsOf(*editor, style::nextIrBId));
    EXPECT_EQ(a, juce::Rectangle<int>(264, 508, 42, 20));
    EXPECT_EQ(b, juce::Rectangle<int>(634, 508, 42, 20));

    for (auto* other : editor->getChildren())
    {
        const auto id = other->getComponentID();
        // The step buttons are skipped by ID prefix, as they would intersect their own area;
        // hidden controls cover nothing.
        if (!other->isVisible() || id.startsWith("previous") || id.startsWith("next"))
            continue;
        EXPECT_FALSE(other->getBounds().intersects(a)) << id;
        EXPECT_FALSE(other->getBounds().intersects(b)) << id;
    }
}
} // namespace
