/*
 * Produces fixed renders of the amp engine and of the whole processor, and packs such renders into
 * a small binary format and back. Input signals, block sizes and knob moves are constants here, so
 * changing one changes the stored output it feeds. The engine cases process a generated buffer in
 * place, block by block; the processor cases copy the demo phrase through a block buffer.
 * renderReferenceCases gathers both kinds under names that become file names, and the encoder and
 * decoder must agree on the layout byte for byte.
 */
#include "tools/reference/ReferenceCases.h"
#include "tests/support/VariantProcessor.h"

#include "dsp/MonolithAmpEngine.h"
#include "plugin/MonolithAmpProcessor.h"
#include "tools/render/DemoPhrase.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace amp_reference
{
namespace
{
using amp_dsp::MonolithAmpEngine;

// About 43 ms at engineRate, of which the sine sounds for the first 2048 samples.
constexpr int engineSamples = 4096;
// Must stay a multiple of renderProcessor's block size, since that loop copies whole blocks: 4096
// / 512 = 8.
constexpr int phraseSamples = 4096;
constexpr double engineRate = 96000.0;

// A 110 Hz sine that sounds for the first half and then stops, so that the tail is in the case too.
float sineBurst(int n)
{
    if (n >= engineSamples / 2)
        return 0.0f;
    return (float)(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * n / engineRate));
}

// An E power chord with its octave, each partial at its own level.
float chord(int n)
{
    const double t = n / engineRate;
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    // The three levels add up to 0.45, so the sum stays within full scale.
    return (float)(0.2 * std::sin(twoPi * 82.41 * t) + 0.15 * std::sin(twoPi * 123.47 * t) +
                   0.1 * std::sin(twoPi * 164.81 * t));
}

// Expects one or two channels. Channel 0 is the same in both, and channel 1 gets a different
// signal, so that swapped or mixed channels would show in the samples.
juce::AudioBuffer<float> engineInput(int channels)
{
    juce::AudioBuffer<float> buffer(channels, engineSamples);
    for (int n = 0; n < engineSamples; ++n)
    {
        buffer.setSample(0, n, sineBurst(n));
        if (channels > 1)
            buffer.setSample(1, n, chord(n));
    }
    return buffer;
}

// Gain, treble, hf drive and master moved after prepare, so that they glide over the first blocks.
void moveKnobs(MonolithAmpEngine& engine)
{
    engine.setParameter(MonolithAmpEngine::gain, 1.0f);
    engine.setParameter(MonolithAmpEngine::treble, 0.1f);
    engine.setParameter(MonolithAmpEngine::hfDrive, 0.9f);
    engine.setParameter(MonolithAmpEngine::master, 0.9f);
}

// The block is a view into the buffer, so the engine overwrites its input. With fewer channels
// than the buffer has, the remaining ones are neither read nor changed.
void processRange(MonolithAmpEngine& engine, juce::AudioBuffer<float>& buffer, int channels, int start,
                  int count)
{
    juce::dsp::AudioBlock<float> block(buffer.getArrayOfWritePointers(), (size_t)channels, (size_t)start,
                                       (size_t)count);
    engine.process(block);
}

// The engine over its input in blocks of blockSize, every block with all of the input's channels.
juce::AudioBuffer<float> renderEngine(int channels, bool movedKnobs, int blockSize)
{
    MonolithAmpEngine engine;
    // The 512 is the largest block announced to the engine, so blockSize must not exceed it.
    engine.prepare({engineRate, 512, (juce::uint32)channels});
    if (movedKnobs)
        moveKnobs(engine);

    auto buffer = engineInput(channels);
    // The last block takes what is left: in steps of 500 there are eight full blocks and one of 96
    // samples.
    for (int start = 0; start < engineSamples; start += blockSize)
        processRange(engine, buffer, channels, start, juce::jmin(blockSize, engineSamples - start));
    return buffer;
}

// Stereo blocks, then mono blocks that move the treble knob while channel 1 rests, then stereo again.
juce::AudioBuffer<float> renderEngineWithMonoBlocks()
{
    MonolithAmpEngine engine;
    engine.prepare({engineRate, 512, 2});
    moveKnobs(engine);

    auto buffer = engineInput(2);
    // This gives two stereo blocks of 500, four mono blocks of 300, then three stereo blocks of
    // 512 and one of 360. In the mono stretch channel 1 is not passed to the engine, so the result
    // holds its untouched input for samples 1000 to 2199.
    const int monoStart = 1000, stereoAgain = 2200;
    for (int start = 0; start < monoStart; start += 500)
        processRange(engine, buffer, 2, start, juce::jmin(500, monoStart - start));
    // Set between blocks, so that channel 1 comes back to a treble setting that changed while it
    // was left out.
    engine.setParameter(MonolithAmpEngine::treble, 0.8f);
    for (int start = monoStart; start < stereoAgain; start += 300)
        processRange(engine, buffer, 1, start, juce::jmin(300, stereoAgain - start));
    for (int start = stereoAgain; start < engineSamples; start += 512)
        processRange(engine, buffer, 2, start, juce::jmin(512, engineSamples - start));
    return buffer;
}

// The processor as a host runs it (48 kHz, 512-sample blocks, the stock cabinets loaded) over the
// start of the demo phrase, with one oversampling variant, on one or two channels in and out.
juce::AudioBuffer<float> renderProcessor(int factor, int mode, int channels)
{
    constexpr int blockSize = 512;
    MonolithAmpProcessor processor;
    prepareVariant(processor, channels, factor, mode, amp_render::DemoPhrase::sampleRate, blockSize);

    const auto phrase = amp_render::DemoPhrase::render();
    juce::AudioBuffer<float> output(channels, phraseSamples);
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < phraseSamples; start += blockSize)
    {
        // The phrase has one channel, which is copied to each input channel. The block is refilled
        // on every pass because processBlock leaves its output there.
        for (int c = 0; c < channels; ++c)
            block.copyFrom(c, 0, phrase, 0, start, blockSize);
        processor.processBlock(block, midi);
        for (int c = 0; c < channels; ++c)
            output.copyFrom(c, start, block, c, 0, blockSize);
    }
    processor.releaseResources();
    return output;
}

// Shifting fixes the byte order whatever the machine's own: 0x01020304 is stored as 04 03 02 01.
void putUint32(std::vector<char>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back((char)((value >> (8 * i)) & 0xff));
}

uint32_t getUint32(const std::vector<char>& bytes, size_t offset)
{
    uint32_t value = 0;
    // The cast to uint8_t comes first because char may be signed: a byte of 0x80 would otherwise
    // widen to 0xFFFFFF80 and set the higher bytes too. The caller makes sure that four bytes
    // exist at the offset.
    for (int i = 0; i < 4; ++i)
        value |= (uint32_t)(uint8_t)bytes[offset + (size_t)i] << (8 * i);
    return value;
}

constexpr char magic[4] = {'C', 'P', 'R', 'F'};
// The decoder refuses other versions, so a change of layout needs a new number here and new stored
// files.
constexpr uint32_t version = 1;
// Four bytes of magic and three uint32 fields: version, channels and length.
constexpr size_t headerSize = 16;
} // namespace

// Gives five engine cases and 3 * 2 * 2 = 12 processor cases, 17 in total. The order here is also
// the order of the digest list, and a renamed case gets a new file beside the old one.
std::vector<ReferenceCase> renderReferenceCases()
{
    std::vector<ReferenceCase> cases;
    cases.push_back({"engine-default-mono", renderEngine(1, false, 512)});
    cases.push_back({"engine-default-stereo", renderEngine(2, false, 512)});
    cases.push_back({"engine-moved-mono", renderEngine(1, true, 500)});
    cases.push_back({"engine-moved-stereo", renderEngine(2, true, 500)});
    cases.push_back({"engine-stereo-mono-stereo", renderEngineWithMonoBlocks()});
    for (int factor = 0; factor <= 2; ++factor)
        for (int mode = 0; mode <= 1; ++mode)
            for (int channels = 1; channels <= 2; ++channels)
            {
                const auto name = "phrase-factor" + std::to_string(factor) + "-mode" + std::to_string(mode) +
                                  (channels == 1 ? "-mono" : "-stereo");
                cases.push_back({name, renderProcessor(factor, mode, channels)});
            }
    return cases;
}

// The size is 16 + 4 * channels * samples, so a stereo case of 4096 samples takes 32784 bytes.
std::vector<char> encodeReferenceFile(const juce::AudioBuffer<float>& samples)
{
    std::vector<char> bytes(magic, magic + 4);
    putUint32(bytes, version);
    putUint32(bytes, (uint32_t)samples.getNumChannels());
    putUint32(bytes, (uint32_t)samples.getNumSamples());
    for (int c = 0; c < samples.getNumChannels(); ++c)
        for (int n = 0; n < samples.getNumSamples(); ++n)
        {
            uint32_t bits = 0;
            const float value = samples.getSample(c, n);
            // Copies the bit pattern rather than converting the number, so the round trip is
            // exact, even for a negative zero.
            std::memcpy(&bits, &value, sizeof bits);
            putUint32(bytes, bits);
        }
    return bytes;
}

bool decodeReferenceFile(const std::vector<char>& bytes, juce::AudioBuffer<float>& samples)
{
    // The size test comes first, so the header reads that follow stay inside the bytes.
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, 4) != 0 ||
        getUint32(bytes, 4) != version)
        return false;
    const auto channels = getUint32(bytes, 8), length = getUint32(bytes, 12);
    // Channels and length are bounded before they are multiplied, which keeps the product small.
    // The exact size match refuses both cut-off files and trailing bytes, while a length of 0 is
    // accepted.
    if (channels == 0 || channels > 2 || length > (1u << 20) ||
        bytes.size() != headerSize + 4 * (size_t)channels * (size_t)length)
        return false;

    // Reached only after the checks have passed, so a refused file leaves the caller's buffer as
    // it was.
    samples.setSize((int)channels, (int)length);
    size_t offset = headerSize;
    for (int c = 0; c < (int)channels; ++c)
        for (int n = 0; n < (int)length; ++n, offset += 4)
        {
            const uint32_t bits = getUint32(bytes, offset);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            samples.setSample(c, n, value);
        }
    return true;
}
} // namespace amp_reference
