// The libFuzzer entry point for the plug-in's saved state. It is built two ways: with clang's libFuzzer
// and sanitizers, over a core compiled the same way, by tools/run-fuzz.sh (`make fuzz`), and with the
// normal compiler into StateReplayMain.cpp, which feeds it tests/fuzz/state-corpus in the test suite.
//
// The first byte of an input says what the rest is, by its two low bits:
//
//   x1 ('w', say)  the XML text alone, which this target wraps in the header copyXmlToBinary writes
//                  (magic, text length, the text, a NUL);
//   10 ('r', say)  a state block exactly as a host hands it to setStateInformation;
//   00 ('t', say)  a program of StateTreeGenerator, which writes the text of a tree as deep and as
//                  wide as it asks (tens of thousands of levels, closed or left open, sibling lists,
//                  attributes, markup JUCE's parser reads in ways of its own), wrapped as 'w' text is.
//
// Raw blocks reach the header's checks; wrapped text lets mutations reach the XML parser and the
// restore itself instead of mostly breaking the length field; trees reach depths and widths that
// mutations of a save's bytes never build.
//
// One processor serves every input. Each input starts from the state it saved right after construction
// (restored again unless the processor still saves as that block, and then it must save as that very
// block: S0); the target restores the input and saves (S1). Every parameter must then stand at a finite
// value within its range, and the tree the state's parser makes of the block, if any, lies within its
// depth limit (one deeper would have crashed with a stack overflow long before). When S1 differs
// from S0 the input was taken, and restoring S1 must save S1
// again byte for byte: whatever a restore leaves, a save stores something that restores to itself.
// Audio plays throughout, a quiet tone in blocks of 128 samples at 48 kHz, and every output sample must
// be finite. Any breach is printed and aborts, which both libFuzzer and the replay driver report as a
// failure.

#include "StateTreeGenerator.h"
#include "plugin/MonolithAmpProcessor.h"
#include "processor/StateBlockParser.h"
#include "tests/support/XmlDepth.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
// JUCE's own step of the message loop, which its modal loops use; false when nothing was pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int blocksPerInput = 3;
// Restored paths that name files load on the cabinet loader's thread. A load that takes longer than
// this (a large file the input happens to name) leaves the round trip unchecked for that input.
constexpr int loadTimeoutMilliseconds = 2000;

// A block as text for a failure message: the bytes after the header, non-printable ones escaped.
std::string describe(const juce::MemoryBlock& block)
{
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    for (size_t i = std::min<size_t>(8, block.getSize()); i < block.getSize(); ++i)
    {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7f)
            text += static_cast<char>(bytes[i]);
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", bytes[i]);
            text += escaped;
        }
    }
    return std::to_string(block.getSize()) + " bytes: " + text;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "state fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The processor every input goes through, prepared once, with JUCE's message manager around it.
class Harness
{
public:
    Harness()
    {
        baseline = save();
        processor.prepareToPlay(sampleRate, blockSize);
        buffer.setSize(std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                       blockSize);
        settle();
    }

    void run(const void* data, int size)
    {
        checkParsedDepth(data, size);

        // After an input that was refused the processor already saves as the baseline, and restoring
        // it again would only reload both cabinets.
        auto before = save();
        if (before != baseline)
        {
            restore(baseline.getData(), baseline.getSize());
            if (!settle())
                fail("the baseline's cabinets did not load within the time-out");
            before = save();
            if (before != baseline)
                fail("the baseline saves as something else\n  baseline: " + describe(baseline) +
                     "\n  saved:    " + describe(before));
        }

        processor.setStateInformation(data, size);
        const bool settled = settle();
        checkParametersPlayable();
        const auto restored = save();
        if (restored != before)
        {
            if (!settled)
                std::fprintf(stderr, "cabinet loads still pending after %d ms; round trip not checked\n",
                             loadTimeoutMilliseconds);
            else
                checkRoundTrip(restored);
        }

        play();
    }

    const StateTreeGenerator& treeGenerator() const { return generator; }

private:
    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    }

    void restore(const void* data, size_t size)
    {
        processor.setStateInformation(data, static_cast<int>(size));
    }

    // Waits for the cabinet loads a restore asked for, playing blocks meanwhile as a host does: the
    // loader's worker cannot replace a response while the audio thread crossfades to it. Also delivers
    // the messages a restore posts (latency updates), which would otherwise pile up from input to input.
    // False when the loads took longer than the time-out.
    bool settle()
    {
        const auto end =
            juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(loadTimeoutMilliseconds);
        for (;;)
        {
            for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
            {
            }
            if (processor.getIRLoader().waitUntilLoaded(1))
                return true;
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            playBlock();
        }
    }

    // The deepest element of the tree the state's parser makes of the block.
    static void checkParsedDepth(const void* data, int size)
    {
        const auto xml = amp_ui::StateBlockParser::parse(data, size);
        if (xml == nullptr)
            return;
        const auto deepest = test_support::depthOf(*xml);
        if (deepest > amp_ui::StateBlockParser::maxElementDepth)
            fail("the parser returned a tree " + std::to_string(deepest) + " deep");
    }

    static std::vector<std::string> parameterIdsOf(const juce::AudioProcessor& processor)
    {
        std::vector<std::string> ids;
        for (const auto* parameter : processor.getParameters())
            if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
                ids.push_back(ranged->getParameterID().toStdString());
        return ids;
    }

    // Whatever a block holds, a restore leaves every parameter at a finite value within its range.
    void checkParametersPlayable()
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
            const auto& range = ranged.getNormalisableRange();
            const auto value =
                processor.getValueTreeState().getRawParameterValue(ranged.getParameterID())->load();
            if (!std::isfinite(value) || value < range.start || value > range.end)
                fail("parameter " + ranged.getParameterID().toStdString() + " restored as " +
                     std::to_string(value) + ", outside " + std::to_string(range.start) + " to " +
                     std::to_string(range.end) + "\n  saved: " + describe(save()));
        }
    }

    void checkRoundTrip(const juce::MemoryBlock& saved)
    {
        restore(saved.getData(), saved.getSize());
        if (!settle())
            return;
        const auto again = save();
        if (again != saved)
            fail("a saved state does not restore to itself\n  saved:       " + describe(saved) +
                 "\n  saved again: " + describe(again));
    }

    void play()
    {
        for (int block = 0; block < blocksPerInput; ++block)
            playBlock();
    }

    // One block of a quiet tone, every output sample of which must be finite.
    void playBlock()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto phase =
                2.0 * juce::MathConstants<double>::pi * 220.0 * static_cast<double>(sample++) / sampleRate;
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample(channel, i, static_cast<float>(0.01 * std::sin(phase)));
        }
        sample %= static_cast<long>(sampleRate);

        midi.clear();
        processor.processBlock(buffer, midi);

        for (int channel = 0; channel < processor.getTotalNumOutputChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite(buffer.getSample(channel, i)))
                    fail("non-finite output sample " + std::to_string(i) + " of channel " +
                         std::to_string(channel) + " after restoring\n  " + describe(save()));
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MonolithAmpProcessor processor;
    const StateTreeGenerator generator{MonolithAmpProcessor::stateType, parameterIdsOf(processor)};
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long sample = 0;
};

Harness& harness()
{
    // Built on first use, so that it is destroyed before the JUCE objects it brought into being.
    static Harness instance;
    return instance;
}

// The input's text in the binary wrapper copyXmlToBinary writes around a state's XML.
std::vector<std::uint8_t> wrapXmlText(const std::uint8_t* text, std::size_t size)
{
    const auto length = static_cast<std::uint32_t>(size);
    std::vector<std::uint8_t> block{0x56, 0x43, 0x32, 0x21}; // 0x21324356, little-endian
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back(static_cast<std::uint8_t>(length >> shift));
    block.insert(block.end(), text, text + size);
    block.push_back(0);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Far beyond any state block; keeps the sizes within an int.
    if (size == 0 || size > (1u << 24))
        return 0;

    const auto* rest = data + 1;
    const auto restSize = size - 1;

    if ((data[0] & 1) != 0)
    {
        const auto block = wrapXmlText(rest, restSize);
        harness().run(block.data(), static_cast<int>(block.size()));
    }
    else if ((data[0] & 2) != 0)
    {
        // The input's own bytes, which end where the block ends: AddressSanitizer sees any read beyond.
        harness().run(rest, static_cast<int>(restSize));
    }
    else
    {
        const auto text = harness().treeGenerator().generate(rest, restSize);
        const auto block = wrapXmlText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        harness().run(block.data(), static_cast<int>(block.size()));
    }
    return 0;
}
