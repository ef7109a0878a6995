/*
 * Saves a processor's state, often edits or damages the saved bytes or the cabinet files they
 * name, and loads the result into a fresh processor or back into the live one. A state has two
 * halves: one PARAM child per parameter, and the root attributes irAPath and irBPath for user
 * files in the two slots. Both halves meet in a slot, because the stock parameter decides what
 * plays when no file can. Checks therefore compare parameter values, each slot's shown name and
 * path, and often the bytes of a second save, which must equal the first.
 */
#include "tests/processor/ProcessorFixture.h"

#include <cstring>
#include <functional>
#include <limits>

using namespace state_test;

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" little-endian

using StatePersistenceTest = ProcessorFixture;

juce::uint32 littleEndianWordAt(const juce::MemoryBlock& block, size_t offset)
{
    // Reads from the raw bytes and converts on big-endian machines, so the header checks give the
    // same result whatever the host's byte order.
    return juce::ByteOrder::littleEndianInt(static_cast<const char*>(block.getData()) + offset);
}

void setLittleEndianWordAt(juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian(value);
    // memcpy lets the word land at any offset without an aligned pointer; the caller must leave
    // four bytes of room after the offset.
    std::memcpy(static_cast<char*>(block.getData()) + offset, &bytes, sizeof bytes);
}

juce::String pathAttribute(const juce::MemoryBlock& state, const char* name)
{
    // The two marker strings keep three outcomes apart: an attribute saved as empty, an attribute
    // never written, and a block that is not readable XML. Without them the empty-path test would
    // also pass when nothing was saved.
    const auto xml = xmlOf(state);
    return xml != nullptr ? xml->getStringAttribute(name, "<absent>") : "<no xml>";
}
} // namespace

TEST_F(StatePersistenceTest, SavedBlockIsJucesXmlWrapperAroundTheParametersInTheirOwnUnits)
{
    setParameter(processor, "input_gain", -6.0f);
    setParameter(processor, "post_hpf", 120.0f);
    setParameter(processor, "ir_b_stock", 0.0f);

    const auto state = stateOf(processor);
    ASSERT_GT(state.getSize(), 9u);
    EXPECT_EQ(littleEndianWordAt(state, 0), stateMagic);
    // Nine bytes are not text: four of magic, four of length and the closing zero. A 1009-byte
    // block thus has 1000 in its length field.
    EXPECT_EQ(littleEndianWordAt(state, 4), state.getSize() - 9);
    EXPECT_EQ(state[state.getSize() - 1], 0);

    const auto xml = xmlOf(state);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("CORVANE_STATE"));
    // One child per parameter and nothing else; the file paths are attributes of the root and
    // don't count here.
    EXPECT_EQ(xml->getNumChildElements(), processor.getParameters().size());

    std::map<juce::String, double> values;
    for (const auto* param : xml->getChildWithTagNameIterator("PARAM"))
        values[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    EXPECT_DOUBLE_EQ(values["input_gain"], -6.0);
    EXPECT_DOUBLE_EQ(values["post_hpf"], 120.0);
    EXPECT_DOUBLE_EQ(values["ir_b_stock"], 0.0);
    // This parameter was not touched above, so 2 is the value the processor started with, and the
    // state holds it although it was never changed.
    EXPECT_DOUBLE_EQ(values["ir_a_stock"], 2.0);
}

TEST_F(StatePersistenceTest, BothSlotsOnStockCabinetsSaveEmptyPaths)
{
    const auto state = stateOf(processor);
    EXPECT_EQ(pathAttribute(state, "irAPath"), "");
    EXPECT_EQ(pathAttribute(state, "irBPath"), "");
}

TEST_F(StatePersistenceTest, UserFileInBComesBackIntoBAndAGetsItsStockChoice)
{
    const auto file = userFile("Greenback 57");
    // A gets a stock choice and B a file, so a restore that mixed up the slots would show in both
    // views below.
    setParameter(processor, "ir_a_stock", 0.0f);
    setParameter(processor, "mn_gain", 9.0f);
    processor.getIRLoader().loadFile(Slot::B, file);

    const auto saved = stateOf(processor);
    EXPECT_EQ(pathAttribute(saved, "irBPath"), file.getFullPathName());

    MonolithAmpProcessor restored;
    restore(restored, saved);
    EXPECT_EQ(viewOf(restored, Slot::A), (SlotView{stockNames[0], ""}));
    EXPECT_EQ(viewOf(restored, Slot::B), (SlotView{"Greenback 57", file.getFullPathName()}));
    EXPECT_EQ(valuesOf(restored), valuesOf(processor));
}

TEST_F(StatePersistenceTest, MissingFilePlaysTheStockChoiceButKeepsItsPathForTheNextSave)
{
    const auto fileA = userFile("Cab A");
    const auto fileB = userFile("Cab B");
    setParameter(processor, "ir_a_stock", 1.0f);
    processor.getIRLoader().loadFile(Slot::A, fileA);
    processor.getIRLoader().loadFile(Slot::B, fileB);
    const auto saved = stateOf(processor);
    // Deleted only after the save, so the state names a file that was there when it was written.
    ASSERT_TRUE(fileA.deleteFile());

    MonolithAmpProcessor restored;
    restore(restored, saved);
    EXPECT_EQ(viewOf(restored, Slot::A),
              (SlotView{juce::String("Cab A missing, plays ") + stockNames[1], fileA.getFullPathName()}));
    EXPECT_EQ(viewOf(restored, Slot::B), (SlotView{"Cab B", fileB.getFullPathName()}));

    // Saved while the file is away and opened again where it is back, the project plays it again.
    const auto savedWithoutTheFile = stateOf(restored);
    // Byte equality means that playing the stock choice in place of the file changed neither the
    // saved path nor a parameter.
    EXPECT_EQ(savedWithoutTheFile, saved);
    writeWav(fileA, 64);
    MonolithAmpProcessor reopened;
    restore(reopened, savedWithoutTheFile);
    EXPECT_EQ(viewOf(reopened, Slot::A), (SlotView{"Cab A", fileA.getFullPathName()}));
}

TEST_F(StatePersistenceTest, MissingFileStopsBeingSavedOnceTheSlotGetsANewChoice)
{
    const auto gone = folder.getChildFile("gone.wav");
    const auto other = userFile("other");
    // Takes the state by value and overwrites that copy, so the caller's block stays as it was.
    // Both slots get the same path, which was never created in the test's folder.
    auto withPaths = [&gone](juce::MemoryBlock state)
    {
        auto xml = xmlOf(state);
        xml->setAttribute("irAPath", gone.getFullPathName());
        xml->setAttribute("irBPath", gone.getFullPathName());
        juce::AudioProcessor::copyXmlToBinary(*xml, state);
        return state;
    };

    restore(processor, withPaths(stateOf(processor)));
    // Asserted first, since the rest would prove nothing if the missing path had not been taken in
    // by the restore.
    ASSERT_EQ(processor.getIRLoader().getFilePath(Slot::A), gone.getFullPathName());
    // The two slots leave the missing file by different routes: A by a new value of its stock
    // parameter, B by loading another file.
    setParameter(processor, "ir_a_stock", 0.0f);
    processor.getIRLoader().loadFile(Slot::B, other);

    EXPECT_EQ(viewOf(processor, Slot::A), (SlotView{stockNames[0], ""}));
    EXPECT_EQ(viewOf(processor, Slot::B), (SlotView{"other", other.getFullPathName()}));
}

// A project saved on the other system names its files by that system's paths, which name no file
// here: each is kept as it is for the next save, and its slot plays the stock choice and shows the
// file, by its own name, as missing.
TEST_F(StatePersistenceTest, PathsOfTheOtherSystemAreKeptAndShownAsMissing)
{
    struct Case
    {
        juce::String path;
        juce::String fileName;
    };
    // The accented names go through CharPointer_UTF8 because a juce::String made from a plain char
    // pointer expects ASCII. The literals are split after \x9f because the following "e" is a hex
    // digit and would be read as part of the escape. The expected name drops only the last
    // extension, so "open.back.wav" gives "open.back", and a name without one stays whole.
    const Case cases[] = {
        {juce::CharPointer_UTF8(
             "C:\\Users\\Gitarrist\\\xd0\x9a\xd0\xb0\xd0\xb1\xd0\xb8\xd0\xbd\xd0\xb5\xd1\x82\xd1\x8b"
             "\\Kabinett-Gr\xc3\xb6\xc3\x9f"
             "e-\xc3\xbc.wav"),
         juce::CharPointer_UTF8("Kabinett-Gr\xc3\xb6\xc3\x9f"
                                "e-\xc3\xbc")},
        {"\\\\nas\\cabinets\\Heavy 4x12.wav", "Heavy 4x12"},
        {"D:/Cabinets/open.back.wav", "open.back"},
        {"/home/gitarrist/Cabinets/Greenback", "Greenback"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto xml = xmlOf(stateOf(processor));
        ASSERT_NE(xml, nullptr);
        xml->setAttribute("irAPath", c.path);
        xml->setAttribute("irBPath", c.path);
        juce::MemoryBlock saved;
        juce::AudioProcessor::copyXmlToBinary(*xml, saved);

        MonolithAmpProcessor restored;
        restore(restored, saved);
        // The stock parameters were left alone, so A falls back to choice 2 and B to choice 1, and
        // a swap of the slots would be noticed.
        EXPECT_EQ(viewOf(restored, Slot::A),
                  (SlotView{c.fileName + " missing, plays " + stockNames[2], c.path}));
        EXPECT_EQ(viewOf(restored, Slot::B),
                  (SlotView{c.fileName + " missing, plays " + stockNames[1], c.path}));
        EXPECT_EQ(stateOf(restored), saved);
    }
}

TEST_F(StatePersistenceTest, SaveRestoreSaveGivesTheSameBytes)
{
    // Since 7 and 10 share no factor, ten parameters in a row get ten different values from 0 to
    // 1: index 0 gives 0, index 1 gives 7/9 and index 7 gives 1.
    for (int i = 0; i < processor.getParameters().size(); ++i)
        processor.getParameters()[i]->setValueNotifyingHost(static_cast<float>((i * 7) % 10) / 9.0f);
    // Loaded after the sweep, because the sweep also sets the stock parameters, and a new stock
    // choice can take the place of a slot's file.
    processor.getIRLoader().loadFile(Slot::B, userFile("B"));
    const auto saved = stateOf(processor);

    MonolithAmpProcessor restored;
    restore(restored, saved);
    EXPECT_EQ(valuesOf(restored), valuesOf(processor));
    EXPECT_EQ(stateOf(restored), saved);
}

// Counts what a host would hear of one parameter: value changes and edit gestures.
class ParameterTraffic : public juce::AudioProcessorListener
{
public:
    explicit ParameterTraffic(int parameterIndex) : index(parameterIndex) {}

    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameter, float) override
    {
        messages += parameter == index ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameter) override
    {
        messages += parameter == index ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameter) override
    {
        messages += parameter == index ? 1 : 0;
    }
    // Pure virtual in the base class, so it needs a body; changes that belong to no single
    // parameter are not counted.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    int messages = 0;

private:
    int index;
};

TEST_F(StatePersistenceTest, RestoreGivesSwitchesAndChoicesExactlyTheirRestoredValueAndTellsTheHostNothing)
{
    // A host may leave a parameter between its steps; each of these rounds to the value the restored
    // state holds, so the restore changes nothing the parameter plays.
    struct Case
    {
        const char* id;
        float hostValue; // normalised
        float restored;  // in the parameter's own units
    };
    const Case cases[] = {
        {"mn_master_bypass", 0.31f, 0.0f}, {"cab_bypass", 0.31f, 0.0f}, {"ir_phase_invert", 0.31f, 0.0f},
        {"cab_bypass", 0.69f, 1.0f},       {"os_factor", 0.6f, 1.0f},   {"ir_b_stock", 0.4f, 1.0f},
    };

    for (const auto& testCase : cases)
    {
        MonolithAmpProcessor plugIn;
        auto* parameter = plugIn.getValueTreeState().getParameter(testCase.id);
        ASSERT_NE(parameter, nullptr) << testCase.id;
        setParameter(plugIn, testCase.id, testCase.restored);
        const auto saved = stateOf(plugIn);
        // Moves the parameter off its step after the save. A switch at 0.31 still plays as 0, and
        // os_factor at 0.6 of its range 0 to 2 is 1.2, which plays as 1.
        parameter->setValueNotifyingHost(testCase.hostValue);

        ParameterTraffic traffic(parameter->getParameterIndex());
        // Attached only now, so the setup's own notifications are not counted, and removed again
        // because the listener is destroyed before the processor.
        plugIn.addListener(&traffic);
        restore(plugIn, saved);
        plugIn.removeListener(&traffic);

        // The raw value must land exactly on the step, for instance 0 and not 0.31, even though
        // the played value was already right.
        EXPECT_EQ(parameter->getValue(), parameter->convertTo0to1(testCase.restored)) << testCase.id;
        EXPECT_EQ(parameterValue(plugIn, testCase.id), testCase.restored) << testCase.id;
        EXPECT_EQ(traffic.messages, 0) << testCase.id;
    }
}

TEST_F(StatePersistenceTest, LengthFieldLargerThanTheDataReadsOnlyTheBytesPresent)
{
    setParameter(processor, "output_level", 6.0f);
    auto saved = stateOf(processor);
    // Claims about 2 GB of text, so a reader that took the field at its word would run past the
    // end of the block.
    setLittleEndianWordAt(saved, 4, 0x7fffffffu);

    MonolithAmpProcessor restored;
    restore(restored, saved);
    EXPECT_FLOAT_EQ(parameterValue(restored, "output_level"), 6.0f);
}

TEST_F(StatePersistenceTest, DamagedOrForeignBlocksChangeNothing)
{
    const auto file = userFile("kept");
    setParameter(processor, "mn_bass", 2.0f);
    setParameter(processor, "ir_a_stock", 0.0f);
    processor.getIRLoader().loadFile(Slot::B, file);
    const auto saved = stateOf(processor);
    const auto values = valuesOf(processor);
    const SlotView slotA{stockNames[0], ""};
    const SlotView slotB{"kept", file.getFullPathName()};

    // Each is built from a state with every parameter and both slots different from the live ones.
    MonolithAmpProcessor other;
    setParameter(other, "mn_bass", 8.0f);
    setParameter(other, "ir_a_stock", 1.0f);
    other.getIRLoader().loadFile(Slot::A, file);
    const auto valid = stateOf(other);

    // Builds a correct wrapper around any text, so such a case can only be turned down for the
    // text itself.
    auto withXmlText = [](const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt(static_cast<int>(stateMagic));
        out.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
        out << text;
        out.writeByte(0);
        return out.getMemoryBlock();
    };
    auto randomBytes = [](bool withMagic)
    {
        // The fixed seed gives the same bytes on each run, and both random cases differ only in
        // their first four.
        juce::Random random(1234);
        juce::MemoryBlock block(512);
        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = static_cast<char>(random.nextInt(256));
        if (withMagic)
            setLittleEndianWordAt(block, 0, stateMagic);
        return block;
    };
    auto edited = [&valid](std::function<void(juce::MemoryBlock&)> edit)
    {
        auto block = valid;
        edit(block);
        return block;
    };

    // Stands for "pass the block's real size". Zero and negative sizes are cases of their own, so
    // neither could serve as the mark.
    constexpr int wholeBlock = std::numeric_limits<int>::min();
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        int size;
    };
    const Case cases[] = {
        {"size zero", valid, 0},
        {"negative size", valid, -12},
        {"eight bytes", valid, 8},
        {"wrong magic", edited([](auto& b) { b[0] = 'X'; }), wholeBlock},
        {"zero length field", edited([](auto& b) { setLittleEndianWordAt(b, 4, 0); }), wholeBlock},
        {"first half only", juce::MemoryBlock(valid.getData(), valid.getSize() / 2), wholeBlock},
        {"not XML", withXmlText("irAPath=\"x\" mn_bass=8"), wholeBlock},
        {"another root tag",
         withXmlText(xmlOf(valid)
                         ->toString(juce::XmlElement::TextFormat().singleLine())
                         .replace("CORVANE_STATE", "OTHER_AMP_STATE")),
         wholeBlock},
        {"random bytes", randomBytes(false), wholeBlock},
        {"random bytes after the magic", randomBytes(true), wholeBlock},
    };

    for (const auto& c : cases)
    {
        // One processor takes the cases in turn and is compared with its first state after each,
        // so the case that changed something is the one named.
        processor.setStateInformation(c.block.getData(),
                                      c.size != wholeBlock ? c.size : static_cast<int>(c.block.getSize()));
        EXPECT_EQ(valuesOf(processor), values) << c.what;
        EXPECT_EQ(viewOf(processor, Slot::A), slotA) << c.what;
        EXPECT_EQ(viewOf(processor, Slot::B), slotB) << c.what;
        EXPECT_EQ(stateOf(processor), saved) << c.what;
    }
    processor.setStateInformation(nullptr, 100);
    EXPECT_EQ(stateOf(processor), saved);
}
