/*
 * Supplies the cabinet tests with input signals, response files and reference results, and
 * compares what the loader plays with them. Synthetic responses go through toBuffer and writeWav
 * to disk, where the loader reads them as it would a user's file. processMono then stands in for
 * the host and feeds the loader block by block, while convolve and readStockCabinet work out the
 * expected samples without the loader. The generators depend only on their arguments, so a test
 * can build the same signal again.
 */
#include "tests/dsp/cabinet/CabinetFixtures.h"

#include "tests/support/TestFiles.h"

#include "dsp/cabinet/StockCabinet.h"

#include <cmath>
#include <memory>

namespace cabinet_test
{
std::vector<float> makeResponse(int seed, int length, float peak)
{
    std::vector<float> response(static_cast<size_t>(length));
    // The seed sets decay, pitch and phase together. Seed 1 decays by a factor of e every 120
    // samples, turns 0.081 radians per sample and starts at peak * cos(0.3), about 0.478 for a
    // peak of 0.5.
    const auto decay = 80.0 + 40.0 * seed;
    const auto frequency = 0.05 + 0.031 * seed;
    for (int n = 0; n < length; ++n)
        response[static_cast<size_t>(n)] =
            static_cast<float>(peak * std::exp(-n / decay) * std::cos(frequency * n + 0.3 * seed));
    return response;
}

juce::AudioBuffer<float> toBuffer(const std::vector<std::vector<float>>& channels)
{
    // The first channel sets the length, so there must be at least one channel and the others must
    // be no shorter.
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()), static_cast<int>(channels[0].size()));
    buffer.clear();
    // An empty response gives a buffer of zero samples and skips the copy, as there is no data to
    // point at.
    for (int c = 0; c < buffer.getNumChannels() && buffer.getNumSamples() > 0; ++c)
        buffer.copyFrom(c, 0, channels[static_cast<size_t>(c)].data(), buffer.getNumSamples());
    return buffer;
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    // A failed ASSERT returns from this function only: the test is marked failed, but its caller
    // runs on.
    ASSERT_TRUE(test_support::writeWavFile(file, samples, sampleRate)) << file.getFullPathName();
}

void writeWav(const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    writeWav(file, toBuffer({samples}), sampleRate);
}

std::vector<float> readStockCabinet(int stockIndex)
{
    const auto cabinet = amp_dsp::getStockCabinet(stockIndex);
    juce::WavAudioFormat format;
    // The reader takes ownership of the stream, which reads the embedded bytes in place rather
    // than copying them.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(
        new juce::MemoryInputStream(cabinet.data, static_cast<size_t>(cabinet.size), false), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer(1, static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
}

std::vector<float> convolve(const std::vector<float>& input, const std::vector<float>& response, int length)
{
    std::vector<float> output(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
    {
        double sum = 0.0;
        // Stopping at k <= n keeps n - k from going negative, and input past its end counts as
        // silence: with 4 input samples and 3 taps, output 5 uses only tap 2 with input 3.
        for (int k = 0; k < static_cast<int>(response.size()) && k <= n; ++k)
            if (n - k < static_cast<int>(input.size()))
                sum +=
                    static_cast<double>(response[static_cast<size_t>(k)]) * input[static_cast<size_t>(n - k)];
        output[static_cast<size_t>(n)] = static_cast<float>(sum);
    }
    return output;
}

std::vector<float> impulse(int length)
{
    std::vector<float> signal(static_cast<size_t>(length), 0.0f);
    signal[0] = 1.0f;
    return signal;
}

std::vector<float> noise(int length, int seed)
{
    juce::Random random(seed);
    std::vector<float> signal(static_cast<size_t>(length));
    for (auto& sample : signal)
        sample = random.nextFloat() - 0.5f;
    return signal;
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto sample : samples)
        peak = juce::jmax(peak, std::abs(sample));
    return peak;
}

std::vector<float> processMono(amp_dsp::DualIRLoader& loader, const std::vector<float>& input, int blockSize)
{
    const auto length = static_cast<int>(input.size());
    juce::AudioBuffer<float> buffer(1, blockSize);
    std::vector<float> output;
    output.reserve(input.size());

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488. The
        // loader is not reset, so successive calls continue one stream.
        const auto count = juce::jmin(blockSize, length - start);
        buffer.copyFrom(0, 0, input.data() + start, count);
        loader.process(juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, static_cast<size_t>(count)));
        output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + count);
    }
    return output;
}

// folder is a reference obtained from scratch, so scratch must stay declared before it.
FixtureFolder::FixtureFolder() : scratch("cinderpeak-cabinet"), folder(scratch.getFolder()) {}

juce::File FixtureFolder::wav(const juce::String& name, const std::vector<float>& samples,
                              double sampleRate) const
{
    const auto target = file(name + ".wav");
    writeWav(target, samples, sampleRate);
    return target;
}

::testing::AssertionResult matches(const std::vector<float>& actual, const std::vector<float>& expected,
                                   float tolerance, size_t offset)
{
    // Samples beyond the expected range are ignored; too few fail here, before the loop could
    // index past the end.
    if (actual.size() < offset + expected.size())
        return ::testing::AssertionFailure() << "only " << actual.size() << " samples";

    // The negated comparison also makes a NaN fail, since NaN <= tolerance is false.
    for (size_t i = 0; i < expected.size(); ++i)
        if (!(std::abs(actual[offset + i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "sample " << offset + i << ": " << actual[offset + i] << ", expected " << expected[i]
                   << " (tolerance " << tolerance << ")";
    return ::testing::AssertionSuccess();
}
} // namespace cabinet_test
