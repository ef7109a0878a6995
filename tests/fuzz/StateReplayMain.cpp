// Replays inputs through the saved state's fuzz target without libFuzzer, as part of the test suite.
//
//   state_fuzz_replay [FILE or FOLDER]...    replays every file named or inside a named folder
//   state_fuzz_replay --write-corpus FOLDER  writes the generated seeds as files
//
// Each input passes when LLVMFuzzerTestOneInput returns; a breach of its checks aborts, and the abort
// names the input being replayed.
//
// The seed corpus in tests/fuzz/state-corpus is this program's --write-corpus output (the save-*, xml-*
// and block-* files) plus any inputs libFuzzer found, minimised with -merge=1 (the files named by their
// SHA-1). A seed's first byte is the target's mode: 'r' for a state block as it is, 'w' for XML text
// the target wraps in the block's header. To regenerate the first part after changing the state:
//
//   build/test/tests/fuzz/state_fuzz_replay --write-corpus tests/fuzz/state-corpus

#include "ReplayInputs.h"
#include "plugin/MonolithAmpProcessor.h"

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
