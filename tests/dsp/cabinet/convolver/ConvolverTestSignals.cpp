/*
 * Makes repeatable test signals, runs them through the convolver and measures how far the output
 * is from the exact result. A test makes a response and bursts, cuts the length into calls, passes
 * them to runConvolver, and compares the output with directConvolution at the positions
 * probePositions picks. The random signals and lengths come from a seeded generator, so a failure
 * can be repeated with the same arguments.
 */
#include "tests/dsp/cabinet/convolver/ConvolverTestSignals.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace convolver_test
{
Channels makeResponse(int channels, int length, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Channels response(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
    // The envelope falls by e six times over the length, so the tail ends near 0.5 * e^-6, about
    // 0.0012, whatever the length.
    const auto decay = static_cast<float>(length) / 6.0f;
    for (auto& channel : response)
        for (int n = 0; n < length; ++n)
            channel[static_cast<size_t>(n)] =
                0.5f * uniform(random) * std::exp(-static_cast<float>(n) / decay);
    return response;
}

Channels makeBursts(int channels, int length, const std::vector<int>& starts, int burstLength, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    Channels input(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
    // Starts must not be negative. A burst that would pass the end is cut there, and where two
    // bursts overlap the later one overwrites the earlier.
    for (auto& channel : input)
        for (auto start : starts)
            for (int n = start; n < std::min(length, start + burstLength); ++n)
                channel[static_cast<size_t>(n)] = uniform(random);
    return input;
}

juce::AudioBuffer<float> toBuffer(const Channels& channels)
{
    // There must be at least one channel, and the first one sets the length for the rest.
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()), static_cast<int>(channels[0].size()));
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom(static_cast<int>(c), 0, channels[c].data(), static_cast<int>(channels[c].size()));
    return buffer;
}

double directConvolution(const Channels& input, const Channels& response, int channel, int position)
{
    const auto& x = input[static_cast<size_t>(channel)];
    const auto& h = response[std::min(static_cast<size_t>(channel), response.size() - 1)];
    double sum = 0.0;
    // Only inputs that still meet a tap are summed. With 4 taps and position 10, k runs from 7 to
    // 10 and meets taps 3 down to 0; at position 2 it starts at 0.
    const int first = std::max(0, position - static_cast<int>(h.size()) + 1);
    for (int k = first; k <= position; ++k)
        if (x[static_cast<size_t>(k)] != 0.0f)
            sum += static_cast<double>(x[static_cast<size_t>(k)]) *
                   static_cast<double>(h[static_cast<size_t>(position - k)]);
    return sum;
}

std::vector<int> callLengths(int total, int length, int maxLength, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> uniform(1, maxLength);
    std::vector<int> lengths;
    for (int done = 0; done < total;)
    {
        // The last call is cut so that the lengths add up to the total exactly: 1000 samples in
        // calls of 256 give 256, 256, 256 and 232.
        const auto next = std::min(total - done, length > 0 ? length : uniform(random));
        lengths.push_back(next);
        done += next;
    }
    return lengths;
}

Channels runConvolver(const Channels& input, const Channels& response, int maxCallLength,
                      const std::vector<int>& lengths, int capacity)
{
    const auto channels = static_cast<int>(input.size());
    const auto layout =
        amp_dsp::ConvolverLayout::make(amp_dsp::ConvolverLayout::headSizeFor(maxCallLength), capacity);
    // Input and convolver are set up from the same layout, for one or two channels. The capacity
    // may exceed the response's length, which lets a short response run on a longer layout.
    amp_dsp::ConvolverInput shared;
    shared.prepare(layout, channels);
    amp_dsp::ZeroLatencyConvolver convolver;
    convolver.load(toBuffer(response), layout, channels);

    Channels output(input.size(), std::vector<float>(input[0].size()));
    int position = 0;
    for (auto length : lengths)
        for (int done = 0; done < length;)
        {
            // No piece crosses a head block's end: with 200 samples left in the call and 56 to the
            // boundary, the first piece is 56. Each piece is pushed before the convolver reads it.
            const auto piece = std::min(length - done, shared.samplesToBoundary());
            const float* in[2]{};
            float* out[2]{};
            for (int c = 0; c < channels; ++c)
            {
                in[c] = input[static_cast<size_t>(c)].data() + position;
                out[c] = output[static_cast<size_t>(c)].data() + position;
            }
            shared.push(in, piece);
            convolver.process(shared, out, piece);
            position += piece;
            done += piece;
        }
    return output;
}

std::vector<int> probePositions(const amp_dsp::ConvolverLayout& layout, int length, int count)
{
    // The set drops repeated positions and returns them in ascending order.
    std::set<int> positions;
    // Length 101 and count 5 give 0, 25, 50, 75 and 100. The product needs 64 bits, as 4095 *
    // 600000 no longer fits an int, and a count of 1 must not divide by zero.
    for (int i = 0; i < count; ++i)
        positions.insert(
            static_cast<int>(static_cast<std::int64_t>(i) * (length - 1) / std::max(1, count - 1)));
    for (const auto& level : layout.levels)
        for (int around :
             {level.firstTap() - level.blockSize, level.firstTap(), level.firstTap() + level.blockSize})
            for (int d = -2; d <= 2; ++d)
                if (around + d >= 0 && around + d < length)
                    positions.insert(around + d);
    return {positions.begin(), positions.end()};
}

double relativeErrorDb(const Channels& output, const Channels& input, const Channels& response,
                       const std::vector<int>& positions)
{
    // Both sums run over all channels before the division, so a silent channel does not make the
    // ratio undefined.
    double error = 0.0, signal = 0.0;
    for (size_t c = 0; c < output.size(); ++c)
        for (auto n : positions)
        {
            const auto exact = directConvolution(input, response, static_cast<int>(c), n);
            const auto difference = static_cast<double>(output[c][static_cast<size_t>(n)]) - exact;
            error += difference * difference;
            signal += exact * exact;
        }
    // An exact match would give the logarithm of zero, so a finite floor stands for it. Below, the
    // tiny minimum keeps a silent reference from dividing by zero.
    if (error == 0.0)
        return -400.0;
    return 10.0 * std::log10(error / std::max(signal, 1.0e-300));
}
} // namespace convolver_test
