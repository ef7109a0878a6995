/*
 * Drives an open editor over a real processor to check what happens when a user picks or drops a
 * cabinet file. The tests act through loadChosenFile, filesDropped and the stock box, then read
 * the result back from the processor's IR loader. Loading is asynchronous, so they call settle()
 * before judging what was loaded. Where nothing may change, a Snapshot taken before the action is
 * compared with one taken after it.
 */
#include "EditorTestSupport.h"

#include "editor/StockCabinetBox.h"
#include "processor/ParameterIDs.h"

namespace
{
using namespace editor_test;

// Everything a choice that loads nothing must leave alone: what each slot plays and saves, both stock
// boxes, and the saved state as a whole.
struct Snapshot
{
    juce::StringArray slots;
    int boxA = 0;
    int boxB = 0;
    juce::MemoryBlock state;

    bool operator==(const Snapshot& other) const
    {
        return slots == other.slots && boxA == other.boxA && boxB == other.boxB && state == other.state;
    }
};

Snapshot snapshotOf(MonolithAmpProcessor& processor, amp_ui::AmpEditorBase& editor)
{
    Snapshot snapshot;
    auto& loader = processor.getIRLoader();
    // A slot playing a stock cabinet has an empty path, so the display name is what tells one
    // stock cabinet from another.
    for (const auto slot : {Slot::A, Slot::B})
        snapshot.slots.addArray({loader.getDisplayName(slot), loader.getFilePath(slot)});
    snapshot.boxA = child<juce::ComboBox>(editor, amp_ui::ParameterIDs::irAStock).getSelectedId();
    snapshot.boxB = child<juce::ComboBox>(editor, amp_ui::ParameterIDs::irBStock).getSelectedId();
    processor.getStateInformation(snapshot.state);
    return snapshot;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The state
// block is not printed, so two snapshots that print alike can still differ in it.
void PrintTo(const Snapshot& snapshot, std::ostream* os)
{
    *os << snapshot.slots.joinIntoString(" | ") << ", boxes " << snapshot.boxA << " " << snapshot.boxB;
}

class FileLoadingTest : public ::testing::Test
{
protected:
    FileLoadingTest()
    {
        processor.prepareToPlay(48000.0, 512);
        settle();
    }

    // ASSERT_TRUE returns from the function it stands in, which a constructor does not allow,
    // hence a method. A timeout fails the test but leaves only settle(), so the caller's next
    // lines still run.
    void settle() { ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds)); }
    juce::String pathOf(Slot slot) { return processor.getIRLoader().getFilePath(slot); }

    UserFiles files;
    MonolithAmpProcessor processor;
    // Declared last, because it is built from the processor and must be destroyed before it.
    OpenEditor editor{processor};
};

TEST_F(FileLoadingTest, ChoicesThatNameNoFileChangeNothing)
{
    const auto vanished = files.write("Vanished.wav");
    vanished.deleteFile();
    const auto before = snapshotOf(processor, *editor);

    for (const auto& choice : {juce::File(), files.getFolder(), vanished})
        for (const auto slot : {Slot::A, Slot::B})
        {
            editor->loadChosenFile(slot, choice);
            settle();
            EXPECT_EQ(snapshotOf(processor, *editor), before) << choice.getFullPathName();
        }
}

TEST_F(FileLoadingTest, ChosenFileLoadsIntoItsSlotAndLeavesTheStockBoxes)
{
    const auto boxesBefore = snapshotOf(processor, *editor);
    const auto forA = files.write("Left.wav");
    const auto forB = files.write("Right.wav");

    // Slot B goes first, so a load into the wrong slot shows up as a path in A, which must still
    // be empty.
    editor->loadChosenFile(Slot::B, forB);
    settle();
    EXPECT_EQ(pathOf(Slot::B), forB.getFullPathName());
    EXPECT_EQ(pathOf(Slot::A), "");

    editor->loadChosenFile(Slot::A, forA);
    settle();
    EXPECT_EQ(pathOf(Slot::A), forA.getFullPathName());
    EXPECT_EQ(pathOf(Slot::B), forB.getFullPathName());

    const auto after = snapshotOf(processor, *editor);
    EXPECT_EQ(after.boxA, boxesBefore.boxA);
    EXPECT_EQ(after.boxB, boxesBefore.boxB);
}

TEST_F(FileLoadingTest, OnlyOneAbsoluteWavFileInterestsTheDropTarget)
{
    // None of these files is written, so the answer has to come from the names alone.
    const auto folder = files.getFolder().getFullPathName() + "/";
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    const Case cases[] = {
        {{folder + "cab.wav"}, true},
        {{folder + "CAB.WAV"}, true},
        {{folder + "Cab.Wav"}, true},
        {{folder + "cab.aiff"}, false},
        {{folder + "cab.wav.txt"}, false},
        {{folder + "wav"}, false},
        {{"cab.wav"}, false},
        {{folder + "a.wav", folder + "b.wav"}, false},
        {{}, false},
    };

    for (const auto& dropped : cases)
        EXPECT_EQ(editor->isInterestedInFileDrag(dropped.files), dropped.interested)
            << dropped.files.joinIntoString(", ");
}

TEST_F(FileLoadingTest, DropOnTheCabinetPanelLoadsIntoTheSlotOnThatSide)
{
    struct Case
    {
        int x;
        int y;
        const char* slot; // "A", "B" or nothing
    };
    // The points sit on both sides of the edges: x 15 misses and 16 hits A, 469 is A and 470 is B,
    // 923 is B and 924 misses; y 415 and 546 miss where 416 and 545 hit.
    const Case cases[] = {
        {30, 450, "A"}, {469, 545, "A"}, {16, 416, "A"}, {470, 450, "B"}, {923, 500, "B"},
        {470, 415, ""}, {470, 546, ""},  {15, 450, ""},  {924, 450, ""},  {300, 200, ""},
    };

    for (const auto& drop : cases)
    {
        // Each drop gets its own name, such as Drop 30-450.wav, because earlier drops stay loaded
        // and a shared path would match without a new load.
        const auto file = files.write("Drop " + juce::String(drop.x) + "-" + juce::String(drop.y) + ".wav");
        const auto before = snapshotOf(processor, *editor);

        editor->filesDropped({file.getFullPathName()}, drop.x, drop.y);
        settle();

        const juce::String slot(drop.slot);
        EXPECT_EQ(pathOf(Slot::A) == file.getFullPathName(), slot == "A") << drop.x << ", " << drop.y;
        EXPECT_EQ(pathOf(Slot::B) == file.getFullPathName(), slot == "B") << drop.x << ", " << drop.y;
        if (slot.isEmpty())
        {
            EXPECT_EQ(snapshotOf(processor, *editor), before) << drop.x << ", " << drop.y;
        }
    }
}

TEST_F(FileLoadingTest, DropsOfOtherFilesOrOfSeveralLoadNothing)
{
    const auto wav = files.write("Cab.wav");
    const auto other = files.write("Cab.aif");
    const auto before = snapshotOf(processor, *editor);

    // The points lie over the panel, x 100 on A's side and 700 on B's, so it is the files and not
    // the place that must prevent a load.
    editor->filesDropped({other.getFullPathName()}, 100, 450);
    editor->filesDropped({wav.getFullPathName(), wav.getFullPathName()}, 100, 450);
    editor->filesDropped({wav.getFullPathName(), other.getFullPathName()}, 700, 450);
    settle();

    EXPECT_EQ(snapshotOf(processor, *editor), before);
}
// After a user file the box still shows the last stock choice; choosing that item brings it back, as
// choosing any other item would bring that one.
TEST_F(FileLoadingTest, ChoosingTheShownStockItemAgainReplacesTheUserFile)
{
    auto& boxA = child<amp_ui::StockCabinetBox>(*editor, amp_ui::ParameterIDs::irAStock);
    auto& loader = processor.getIRLoader();
    const auto shown = boxA.getSelectedId();
    const auto shownName = loader.getDisplayName(Slot::A);

    // The file's rate of 44100 differs from the stock cabinet's 48000, so the rate checked below
    // shows which of the two is really loaded.
    editor->loadChosenFile(Slot::A, files.write("Mine.wav", 44100));
    settle();
    ASSERT_EQ(pathOf(Slot::A), files.getFolder().getChildFile("Mine.wav").getFullPathName());

    boxA.chooseItem(shown);
    // Path and name must change within chooseItem itself; only the sample rate waits for the load.
    EXPECT_EQ(pathOf(Slot::A), "");
    EXPECT_EQ(loader.getDisplayName(Slot::A), shownName);
    settle();
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 48000);
    EXPECT_EQ(boxA.getSelectedId(), shown);

    // With the stock cabinet playing, the same choice again is no change and loads nothing.
    const auto before = snapshotOf(processor, *editor);
    boxA.chooseItem(shown);
    EXPECT_EQ(snapshotOf(processor, *editor), before);

    // After a refused file the same choice clears the refusal.
    editor->loadChosenFile(Slot::A, files.writeUndecodable("Broken.wav"));
    settle();
    ASSERT_TRUE(loader.getRefusal(Slot::A).has_value());
    boxA.chooseItem(shown);
    EXPECT_FALSE(loader.getRefusal(Slot::A).has_value());
    settle();
    EXPECT_EQ(loader.getDisplayName(Slot::A), shownName);

    // Another item is an ordinary change of the parameter.
    editor->loadChosenFile(Slot::A, files.write("Mine again.wav", 44100));
    settle();
    // Picks an item other than the shown one: 2 if 1 is shown, otherwise 1. The parameter hears of
    // it through a queued message, so messages are delivered before checking.
    boxA.chooseItem(shown == 1 ? 2 : 1);
    deliverPendingMessages();
    EXPECT_EQ(pathOf(Slot::A), "");
    EXPECT_EQ(loader.getDisplayName(Slot::A), shown == 1 ? "1x12 Open Alnico" : "1x12 Open Ceramic");
}
} // namespace
