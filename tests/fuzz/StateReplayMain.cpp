// Replays inputs through the saved state's fuzz target without libFuzzer, as part of the test suite.
//
//   state_fuzz_replay [FILE or FOLDER]...    replays every file named or inside a named folder
//   state_fuzz_replay --write-corpus FOLDER  writes the generated seeds as files
//
// Each input passes when LLVMFuzzerTestOneInput returns; a breach of its checks aborts, and the abort
// names the input being replayed.
//
// The seed corpus in tests/fuzz/state-corpus is this program's --write-corpus output (the save-*, xml-*,
// block-* and tree-* files) plus any inputs libFuzzer found, minimised with -merge=1 (the files named by
// their SHA-1). A seed's first byte is the target's mode: 'r' for a state block as it is, 'w' for XML
// text the target wraps in the block's header, 't' for a program of StateTreeGenerator. To regenerate
// the first part after changing the state:
//
//   build/test/tests/fuzz/state_fuzz_replay --write-corpus tests/fuzz/state-corpus

#include "ReplayInputs.h"
#include "StateTreeGenerator.h"
#include "plugin/MonolithAmpProcessor.h"
#include "processor/StateBlockParser.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using replay_inputs::Bytes;

constexpr char rawMode = 'r';
constexpr char wrappedMode = 'w';
constexpr char treeMode = 't';

//==============================================================================
// The generated seeds

using Seed = replay_inputs::NamedInput;

Bytes withMode(char mode, const void* data, std::size_t size)
{
    Bytes bytes{static_cast<std::uint8_t>(mode)};
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    return bytes;
}

Seed rawSeed(std::string name, const juce::MemoryBlock& block)
{
    return {std::move(name), withMode(rawMode, block.getData(), block.getSize())};
}

Seed textSeed(std::string name, const std::string& text)
{
    return {std::move(name), withMode(wrappedMode, text.data(), text.size())};
}

Seed treeSeed(std::string name, std::uint8_t ending, const Bytes& operations)
{
    Bytes program{ending};
    program.insert(program.end(), operations.begin(), operations.end());
    return {std::move(name), withMode(treeMode, program.data(), program.size())};
}

// A run's operation and its count, as StateTreeGenerator reads them.
Bytes run(StateTreeGenerator::Op op, int count, int argument = 0)
{
    const auto stored = count - 1;
    return {StateTreeGenerator::byteOf(op, argument), static_cast<std::uint8_t>(stored & 0xff),
            static_cast<std::uint8_t>(stored >> 8)};
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Trees as deep and as wide as the generator builds them: at the parser's limit and beyond, closed
// and left open, wide, and odd markup where a level more or less decides.
std::vector<Seed> treeSeeds()
{
    using Op = StateTreeGenerator::Op;
    using Ending = StateTreeGenerator::Ending;
    constexpr int limit = amp_ui::StateBlockParser::maxElementDepth;
    const auto gain = [](int tenths) {
        return Bytes{StateTreeGenerator::byteOf(Op::parameter, 0), static_cast<std::uint8_t>(tenths)};
    };

    Bytes oddMarkup;
    for (int i = 0; i < 16; ++i)
        oddMarkup.push_back(StateTreeGenerator::byteOf(Op::oddMarkup, i));
    Bytes attributes;
    for (int i = 0; i < 32; ++i)
        attributes.push_back(StateTreeGenerator::byteOf(Op::open, i));

    return {
        // The root lies at 1: a run of limit - 1 reaches the limit.
        treeSeed("tree-at-the-limit", Ending::closeAll, joined({gain(25), run(Op::openRun, limit - 1)})),
        treeSeed("tree-one-beyond-the-limit", Ending::closeAll, joined({gain(25), run(Op::openRun, limit)})),
        treeSeed("tree-30000-closed", Ending::closeAll, run(Op::openRun, 29999)),
        treeSeed("tree-30000-left-open", Ending::leftOpen, run(Op::openRun, 29999)),
        // The root, limit - 2 levels and the cut start tag: the limit.
        treeSeed("tree-cut-in-a-start-tag-at-the-limit", Ending::cutStartTag, run(Op::openRun, limit - 2)),
        treeSeed("tree-wide", Ending::closeAll,
                 joined({run(Op::siblingRun, 20000, 1), run(Op::siblingRun, 20000, 3), gain(40)})),
        treeSeed("tree-odd-markup-near-the-limit", Ending::closeAll,
                 joined({gain(30), run(Op::openRun, limit - 3), oddMarkup})),
        treeSeed("tree-attributes", Ending::closeAll, joined({gain(30), attributes, run(Op::closeRun, 16)})),
    };
}

juce::MemoryBlock saveOf(MonolithAmpProcessor& processor)
{
    processor.getIRLoader().waitUntilLoaded(5000);
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// The XML text of a block copyXmlToBinary wrote: between the 8-byte header and the closing 0.
std::string textOf(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()) + 8, block.getSize() - 9);
}

juce::MemoryBlock blockOf(const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
    {
        std::fprintf(stderr, "no %s in the saved text\n", from.c_str());
        std::exit(1);
    }
    return text.replace(at, from.size(), to);
}

// Every parameter at the start (0) or the end (1) of its range.
juce::MemoryBlock saveWithEveryParameterAt(float normalised)
{
    MonolithAmpProcessor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(normalised);
    return saveOf(processor);
}

juce::MemoryBlock saveWithChangedParameters()
{
    MonolithAmpProcessor processor;
    const std::pair<const char*, float> changes[] = {
        {"mn_gain", 9.0f},    {"mn_treble", 7.25f}, {"input_gain", -6.5f}, {"gate_threshold", -62.0f},
        {"os_factor", 2.0f},  {"os_mode", 1.0f},    {"ir_blend", 0.35f},   {"ir_phase_invert", 1.0f},
        {"ir_a_stock", 0.0f}, {"post_hpf", 120.0f}, {"post_lpf", 6500.0f}, {"output_level", -9.0f}};
    auto& state = processor.getValueTreeState();
    for (const auto& [id, value] : changes)
    {
        auto* parameter = state.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    return saveOf(processor);
}

// A save naming cabinet files that do not exist, which a restore keeps for the next save; the second
// path needs escaping and is not ASCII.
juce::MemoryBlock saveWithMissingFiles(const std::string& defaultText)
{
    auto text = replaced(defaultText, "irAPath=\"\"", "irAPath=\"/nonexistent/cinderpeak/Greenback 57.wav\"");
    text =
        replaced(text, "irBPath=\"\"",
                 "irBPath=\"/nonexistent/cinderpeak/Zw\xc3\xb6lf &amp; &quot;V30&quot; &lt;4x12&gt;.wav\"");
    const auto block = blockOf(text);

    MonolithAmpProcessor processor;
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    return saveOf(processor);
}

std::vector<Seed> generatedSeeds()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    MonolithAmpProcessor fresh;
    const auto defaultSave = saveOf(fresh);
    const auto changedSave = saveWithChangedParameters();
    const auto xml = textOf(defaultSave);
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (xml.compare(0, header.size(), header) != 0)
    {
        std::fprintf(stderr, "the default save does not start with the XML declaration\n");
        std::exit(1);
    }

    // The damaged texts are made from the save with changed parameters, so that whatever of them a
    // restore takes shows as a change from the default state and gets its round trip checked.
    const auto changed = textOf(changedSave);
    const auto body = changed.substr(header.size());
    const std::string gainParameter = "<PARAM id=\"mn_gain\" value=\"9.0\"/>";
    const auto gain = [&](const std::string& value)
    { return replaced(changed, gainParameter, "<PARAM id=\"mn_gain\" value=\"" + value + "\"/>"); };

    std::vector<Seed> seeds{
        rawSeed("save-default", defaultSave),
        rawSeed("save-changed-parameters", changedSave),
        rawSeed("save-every-parameter-at-minimum", saveWithEveryParameterAt(0.0f)),
        rawSeed("save-every-parameter-at-maximum", saveWithEveryParameterAt(1.0f)),
        rawSeed("save-missing-files", saveWithMissingFiles(xml)),

        textSeed("xml-default", xml),
        textSeed("xml-processing-instruction-after-declaration", header + "<?pi?>" + body),
        textSeed("xml-processing-instruction-in-text", header + "<CORVANE_STATE> <?a?>b</CORVANE_STATE>"),
        textSeed("xml-doctype", header + "<!DOCTYPE CORVANE_STATE [<!ENTITY e \"x\">]>" + body),
        textSeed("xml-invalid-utf8-in-attribute",
                 replaced(changed, "irAPath=\"\"", "irAPath=\"\xc3\x28\xff\"")),
        textSeed("xml-cut-entity", header + "<CORVANE_STATE irAPath=\"&#x"),
        textSeed("xml-value-nan", gain("nan")),
        textSeed("xml-value-inf", gain("inf")),
        textSeed("xml-value-empty", gain("")),
        textSeed("xml-value-text-after-number", gain("-80mn_gain")),
        textSeed("xml-value-out-of-range", gain("1e30")),
        textSeed("xml-duplicate-attribute",
                 replaced(changed, gainParameter, "<PARAM id=\"mn_gain\" value=\"2\" value=\"7\"/>")),
        textSeed("xml-duplicate-parameter",
                 replaced(changed, gainParameter,
                          "<PARAM id=\"mn_gain\" value=\"2\"/><PARAM id=\"mn_gain\" value=\"7\"/>")),
        textSeed("xml-unknown-root-tag", replaced(replaced(changed, "<CORVANE_STATE", "<OTHER_STATE"),
                                                  "</CORVANE_STATE>", "</OTHER_STATE>")),
    };

    // Damaged headers around the default save.
    auto wrongMagic = defaultSave;
    static_cast<char*>(wrongMagic.getData())[3] = '"';
    seeds.push_back(rawSeed("block-wrong-magic", wrongMagic));

    auto longLength = defaultSave;
    const auto claimed =
        juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(defaultSave.getSize() + 4096));
    std::memcpy(static_cast<char*>(longLength.getData()) + 4, &claimed, sizeof claimed);
    seeds.push_back(rawSeed("block-length-beyond-data", longLength));

    seeds.push_back(rawSeed("block-cut-in-the-middle",
                            juce::MemoryBlock(defaultSave.getData(), defaultSave.getSize() / 2)));

    // A length that ends on the first byte of a two-byte sequence, and no closing 0.
    auto cutSequence = blockOf(xml + "\xc3");
    cutSequence.setSize(cutSequence.getSize() - 1);
    seeds.push_back(rawSeed("block-cut-utf8-sequence-at-the-end", cutSequence));

    for (auto& seed : treeSeeds())
        seeds.push_back(std::move(seed));
    return seeds;
}

int writeCorpus(const fs::path& folder)
{
    return replay_inputs::writeInputs(folder, generatedSeeds());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0)
        return writeCorpus(argv[2]);

    replay_inputs::nameInputsOnAbort();

    const auto start = std::chrono::steady_clock::now();
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
        if (!replay_inputs::replayPath(argv[i], replayed))
            return 1;

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("replayed %zu inputs through the saved state's fuzz target in %.1f s\n", replayed,
                elapsed.count());
    return replayed > 0 ? 0 : 1;
}
