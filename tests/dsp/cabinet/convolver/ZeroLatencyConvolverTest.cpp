/*
 * Checks the partitioned convolver: the shape of its layout, its exactness, its use of a shared
 * input, its reset and its fitness for the audio thread. The signals and error measures come from
 * the shared helpers. Where a test drives the convolver itself, forEachPiece cuts the calls, and
 * each piece is pushed into the input once before a convolver processes it. Accuracy is measured
 * in dB against the direct convolution, while sharing and skipping must reproduce the separate
 * runs bit for bit.
 */
#include "tests/dsp/cabinet/convolver/ConvolverTestSignals.h"

#include "tests/support/RealtimeExpectations.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace convolver_test;
using amp_dsp::ConvolverInput;
using amp_dsp::ConvolverLayout;
using amp_dsp::ZeroLatencyConvolver;

namespace
{
// An RMS error of about 3.2 millionths of the signal's RMS.
constexpr double errorBoundDb = -110.0;
// The direct sum is costly for long responses, so the error is measured at about this many
// positions and not at each sample.
constexpr int probes = 4096;

struct Case
{
    const char* name;
    int responseLength;
    // With one response channel and two input channels, both inputs are convolved with the same
    // response.
    int responseChannels;
    int inputChannels;
    int callLength; // 0: random lengths up to maxCall
    // This sets the head size even when callLength is fixed, so calls of 1 sample can run on a
    // layout made for 64.
    int maxCall;
};

// Bursts at the start, just past where every level's partitions begin, and after the response has
// gone round the history rings several times.
Channels burstsFor(int channels, int length, int seed)
{
    // The length must be at least 3000. At 8001 samples the starts are 0, 700, 2667 and 5001; the
    // first two overlap into one stretch, and the last ends 1500 samples before the end.
    return makeBursts(channels, length, {0, 700, length / 3, length - 3000}, 1500, seed);
}

ConvolverLayout layoutFor(int maxCall, int responseLength)
{
    // Built in the same way as the layout inside runConvolver. Given the same two values, the
    // probe positions fall on the level edges that the run really had.
    return ConvolverLayout::make(ConvolverLayout::headSizeFor(maxCall), responseLength);
}

// Cuts calls at the head's block ends as the cabinet stage does, and runs each piece through fn.
template <typename PieceFunction>
void forEachPiece(ConvolverInput& input, const std::vector<int>& lengths, PieceFunction&& fn)
{
    // The function must push its piece into the input before it returns, because the distance to
    // the next boundary is asked for again before each piece. Positions count from 0 over all the
    // calls together.
    int position = 0;
    for (auto length : lengths)
        for (int done = 0; done < length;)
        {
            const auto piece = std::min(length - done, input.samplesToBoundary());
            fn(position, piece);
            position += piece;
            done += piece;
        }
}

// Channel pointers at a position, without allocating (the realtime test runs them under its guard).
std::array<const float*, 2> readPointers(const Channels& channels, int position)
{
    // There is room for two channels; with a mono signal the second pointer stays null.
    std::array<const float*, 2> pointers{};
    for (size_t c = 0; c < channels.size(); ++c)
        pointers[c] = channels[c].data() + position;
    return pointers;
}

std::array<float*, 2> writePointers(Channels& channels, int position)
{
    std::array<float*, 2> pointers{};
    for (size_t c = 0; c < channels.size(); ++c)
        pointers[c] = channels[c].data() + position;
    return pointers;
}

// JUCE's convolution on the same input, as the cabinet stage ran it before: non-uniform, head 256.
Channels runJuceConvolution(const Channels& input, const Channels& response, double rate,
                            const std::vector<int>& lengths, int maxCall)
{
    using Convolution = juce::dsp::Convolution;
    Convolution convolution{Convolution::NonUniform{256}};
    // Trimming and normalising are off, as either would change the response and with it the result
    // being compared. The response is loaded before prepare, which makes sure that it is active
    // from the first block.
    convolution.loadImpulseResponse(toBuffer(response), rate,
                                    response.size() > 1 ? Convolution::Stereo::yes : Convolution::Stereo::no,
                                    Convolution::Trim::no, Convolution::Normalise::no);
    convolution.prepare({rate, static_cast<juce::uint32>(maxCall), static_cast<juce::uint32>(input.size())});
    convolution.reset();

    // The copy only gives the output its shape; processing overwrites it. The calls are passed
    // whole here, without the cuts that the other convolver needs.
    auto output = input;
    int position = 0;
    for (auto length : lengths)
    {
        auto in = readPointers(input, position);
        auto out = writePointers(output, position);
        const juce::dsp::AudioBlock<const float> inBlock(in.data(), input.size(),
                                                         static_cast<size_t>(length));
        juce::dsp::AudioBlock<float> outBlock(out.data(), input.size(), static_cast<size_t>(length));
        convolution.process(juce::dsp::ProcessContextNonReplacing<float>(inBlock, outBlock));
        position += length;
    }
    return output;
}
} // namespace

TEST(ConvolverLayoutTest, LevelsFollowOnWithoutGapsAndLeaveEachABlockToSpreadItsWork)
{
    // The 18 layouts range from a capacity of one tap to 1536000, so both a very short response
    // and a long chain of levels are covered.
    for (int head : {64, 512, 1024})
        for (int capacity : {1, 2048, 4096, 96004, 384004, 1536000})
        {
            SCOPED_TRACE(testing::Message() << "head " << head << ", capacity " << capacity);
            const auto layout = ConvolverLayout::make(head, capacity);
            ASSERT_FALSE(layout.levels.empty());
            EXPECT_EQ(layout.headSize(), head);
            EXPECT_EQ(layout.levels.front().firstTap(), 0);
            EXPECT_GE(layout.capacity(), capacity);
            for (size_t i = 1; i < layout.levels.size(); ++i)
            {
                const auto& before = layout.levels[i - 1];
                const auto& level = layout.levels[i];
                // Each level starts at the tap where the one before ended. A gap would lose taps,
                // and an overlap would count them twice.
                EXPECT_EQ(level.firstTap(), before.endTap());
                // The block completed at t is first heard at t + blockSize.
                EXPECT_GE(level.firstPartition, 2);
                EXPECT_GT(level.blockSize, before.blockSize);
                // Blocks are whole multiples of the head, so a larger block always ends where a
                // head block ends, and that is where calls are cut.
                EXPECT_EQ(level.blockSize % head, 0);
                // Both channels' transforms, and room for the products after them, within a block.
                EXPECT_LT(level.transformDelay + 2, level.blockSize / head);
                // Neighbouring levels must wait a different number of head blocks before they
                // transform, so that their work does not fall together. The comparison starts at
                // the third level, because the head is left out of it.
                if (i > 1)
                {
                    EXPECT_NE(level.transformDelay, before.transformDelay);
                }
            }
            const auto& last = layout.levels.back();
            // The limit on partitions holds only while a larger block could still be chosen. At
            // the largest block size a longer response can only add partitions.
            if (last.blockSize < ConvolverLayout::largestBlock)
            {
                EXPECT_LE(last.numPartitions, ConvolverLayout::mostPartitionsInLastLevel);
            }
            // The last partition must begin before the capacity ends, so the layout exceeds what
            // was asked for by less than one of its last blocks.
            EXPECT_LT(last.endTap() - last.blockSize, capacity) << "no partition beyond the capacity";
        }
}

// Output sample n depends on input samples up to n only, and equals the exact convolution: a mono
// response on every channel, a stereo one channel for channel; lengths from one head partition to the
// longest response at 192 kHz, calls of one sample to more than a head block.
TEST(ZeroLatencyConvolverTest, MatchesTheDirectConvolutionWithoutLatency)
{
    const Case cases[] = {
        {"one tap", 1, 1, 2, 64, 64},
        {"4096, single samples", 4096, 1, 1, 1, 64},
        {"4096 stereo, 17", 4096, 2, 2, 17, 512},
        {"0.5 s at 48 kHz, random", 24000, 1, 2, 0, 512},
        {"2 s at 48 kHz stereo, 512", 96000, 2, 2, 512, 512},
        {"2 s at 192 kHz stereo, 8192", 384000, 2, 2, 8192, 8192},
        {"2 s at 192 kHz on mono, random", 384000, 1, 1, 0, 8192},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The extra 8000 samples keep the burst starts in range even for a response of one tap,
        // and let the output run on past the response's length.
        const auto length = c.responseLength + 8000;
        const auto response = makeResponse(c.responseChannels, c.responseLength, 3);
        const auto input = burstsFor(c.inputChannels, length, 5);
        // The capacity equals the response's length here, so the layout has no room to spare
        // beyond the rounding to whole partitions.
        const auto output = runConvolver(input, response, c.maxCall,
                                         callLengths(length, c.callLength, c.maxCall, 7), c.responseLength);
        const auto positions = probePositions(layoutFor(c.maxCall, c.responseLength), length, probes);
        EXPECT_LT(relativeErrorDb(output, input, response, positions), errorBoundDb);
    }
}

// The engine that replaced JUCE's convolution is no less exact than it was, on the same cases.
TEST(ZeroLatencyConvolverTest, IsWithinThreeDecibelsOfJucesConvolution)
{
    struct Comparison
    {
        const char* name;
        double rate;
        double seconds; // 0: 4096 samples
        int responseChannels;
        int callLength;
        int maxCall;
    };
    const Comparison cases[] = {
        {"4096 at 44.1 kHz, single samples", 44100.0, 0.0, 1, 1, 64},
        {"4096 stereo at 192 kHz, 17", 192000.0, 0.0, 2, 17, 512},
        {"0.5 s at 96 kHz, 256", 96000.0, 0.5, 1, 256, 256},
        {"0.5 s stereo at 48 kHz, random", 48000.0, 0.5, 2, 0, 512},
        {"2 s at 44.1 kHz stereo, 8192", 44100.0, 2.0, 2, 8192, 8192},
        {"2 s at 48 kHz, 512", 48000.0, 2.0, 1, 512, 512},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Half a second at 96 kHz gives 48000 taps; a duration of 0 stands for 4096 taps at any
        // rate.
        const auto responseLength = c.seconds > 0.0 ? static_cast<int>(c.seconds * c.rate) : 4096;
        const auto length = responseLength + 8000;
        const auto response = makeResponse(c.responseChannels, responseLength, 11);
        const auto input = burstsFor(2, length, 13);
        // Both engines get the same signals, the same calls and the same probe positions, so the
        // two errors can be compared directly.
        const auto lengths = callLengths(length, c.callLength, c.maxCall, 17);
        const auto positions = probePositions(layoutFor(c.maxCall, responseLength), length, probes);

        const auto ours = relativeErrorDb(runConvolver(input, response, c.maxCall, lengths, responseLength),
                                          input, response, positions);
        const auto juces = relativeErrorDb(runJuceConvolution(input, response, c.rate, lengths, c.maxCall),
                                           input, response, positions);
        // If JUCE reaches -130 dB, ours must stay below -127 dB. The fixed bound after it still
        // applies when JUCE itself does worse.
        EXPECT_LT(ours, juces + 3.0) << "ours " << ours << " dB, JUCE's " << juces << " dB";
        RecordProperty(c.name, std::to_string(ours) + " dB against JUCE's " + std::to_string(juces) + " dB");
        EXPECT_LT(ours, errorBoundDb);
    }
}

// Responses sharing one input each give what they would on an input of their own; one that starts
// late, or sits out some pieces, gives bit for bit what one that always ran gives, on every piece it
// runs, because it catches up from the shared history.
TEST(ZeroLatencyConvolverTest, SharingSkippingAndStartingLateChangeNoSample)
{
    constexpr int responseLength = 60000; // reaches three levels with 512-sample calls
    constexpr int maxCall = 512;
    const auto length = 4 * responseLength;
    const auto layout = layoutFor(maxCall, responseLength);
    // With fewer levels the test would still pass but would not cover catching up across several
    // block sizes, so it stops here instead.
    ASSERT_GE(layout.levels.size(), 3u);

    const auto responseA = makeResponse(2, responseLength, 21);
    // This response is mono and half as long, yet it is loaded on the same layout, as sharing one
    // input requires.
    const auto responseB = makeResponse(1, responseLength / 2, 22);
    const auto input = makeBursts(2, length, {0, 5000, 70000, 150000, 200000}, 20000, 23);
    const auto lengths = callLengths(length, 0, maxCall, 24);
    const auto aloneA = runConvolver(input, responseA, maxCall, lengths, responseLength);
    // The run on its own gets the full capacity, although the response is shorter. A smaller
    // layout would split the sum differently and round differently, and the exact comparison below
    // would fail.
    const auto aloneB = runConvolver(input, responseB, maxCall, lengths, responseLength);

    ConvolverInput shared;
    shared.prepare(layout, 2);
    ZeroLatencyConvolver a, b, late, skipping;
    a.load(toBuffer(responseA), layout, 2);
    b.load(toBuffer(responseB), layout, 2);
    skipping.load(toBuffer(responseA), layout, 2);

    Channels outA(2, std::vector<float>(static_cast<size_t>(length)));
    auto outB = outA, outLate = outA, outSkipping = outA;
    // One flag per sample serves both channels, since a piece is run for both or for neither.
    std::vector<bool> lateRan(static_cast<size_t>(length)), skippingRan(static_cast<size_t>(length));
    std::mt19937 random(25);
    bool on = true;
    // The third burst ends at 90000 and the response is 60000 long, so its tail still sounds here.
    // A convolver that starts now must take that part from the shared history. The odd number also
    // avoids starting neatly on a block's end.
    const int lateStart = 97001;

    forEachPiece(shared, lengths,
                 [&](int position, int piece)
                 {
                     // The input is pushed once for each piece, before the convolvers read it. A
                     // push for each convolver would advance the shared history too far.
                     shared.push(readPointers(input, position).data(), piece);
                     a.process(shared, writePointers(outA, position).data(), piece);
                     b.process(shared, writePointers(outB, position).data(), piece);
                     if (position >= lateStart)
                     {
                         // Loaded on this thread here only for the test's sake; the worker loads it.
                         if (!late.isLoaded())
                             late.load(toBuffer(responseA), layout, 2);
                         late.process(shared, writePointers(outLate, position).data(), piece);
                         std::fill_n(lateRan.begin() + position, piece, true);
                     }
                     // Off for stretches of up to a few long blocks at a time.
                     if (random() % 40 == 0)
                         on = !on;
                     // A skipped piece makes no call at all. Its output stays zero and its flags
                     // stay false, so it is not compared.
                     if (on)
                     {
                         skipping.process(shared, writePointers(outSkipping, position).data(), piece);
                         std::fill_n(skippingRan.begin() + position, piece, true);
                     }
                 });

    // Exact equality is meant: the same layout and the same pieces must give the same rounding.
    EXPECT_EQ(outA, aloneA);
    EXPECT_EQ(outB, aloneB);
    size_t compared = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 0; n < static_cast<size_t>(length); ++n)
        {
            if (lateRan[n])
            {
                ASSERT_EQ(outLate[c][n], aloneA[c][n]) << "late, channel " << c << " sample " << n;
            }
            if (skippingRan[n])
            {
                ASSERT_EQ(outSkipping[c][n], aloneA[c][n]) << "skipping, channel " << c << " sample " << n;
                ++compared;
            }
        }
    // The count covers both channels, so it could reach 480000. It must lie above 120000 and below
    // that maximum, which proves that the convolver both ran for a good part and sat out some
    // pieces.
    EXPECT_GT(compared, static_cast<size_t>(length / 2));
    EXPECT_LT(compared, static_cast<size_t>(2 * length));
}

TEST(ZeroLatencyConvolverTest, ResetForgetsTheHistoryAndKeepsTheResponse)
{
    constexpr int responseLength = 20000;
    const auto layout = layoutFor(256, responseLength);
    const auto response = makeResponse(1, responseLength, 31);
    ConvolverInput input;
    input.prepare(layout, 1);
    ZeroLatencyConvolver convolver;
    convolver.load(toBuffer(response), layout, 1);

    // Noise fills the history first, so that anything the reset leaves behind would show in the
    // impulse response measured afterwards.
    const auto noise = makeBursts(1, 5000, {0}, 5000, 32);
    std::vector<float> scratch(256);
    // The output of this first run is thrown away, so all pieces write to the same 256 samples.
    // The calls are 100 long at most and fit.
    float* out[1]{scratch.data()};
    forEachPiece(input, callLengths(5000, 100, 256, 0),
                 [&](int position, int piece)
                 {
                     const float* in[1]{noise[0].data() + position};
                     input.push(in, piece);
                     convolver.process(input, out, piece);
                 });

    // Input and convolver are both reset before the next push, but the response is not loaded
    // again.
    input.reset();
    convolver.reset();
    // The signal runs 512 samples past the response, where the output must be back at zero. An
    // impulse of 1 makes the output the response itself.
    Channels impulse(1, std::vector<float>(static_cast<size_t>(responseLength + 512)));
    impulse[0][0] = 1.0f;
    const auto lengths = callLengths(static_cast<int>(impulse[0].size()), 256, 256, 0);
    Channels output = impulse;
    forEachPiece(input, lengths,
                 [&](int position, int piece)
                 {
                     const float* in[1]{impulse[0].data() + position};
                     float* o[1]{output[0].data() + position};
                     input.push(in, piece);
                     convolver.process(input, o, piece);
                 });
    // The tolerance is absolute, so the silent end is held to the same limit as the response.
    for (size_t n = 0; n < output[0].size(); ++n)
        ASSERT_NEAR(output[0][n], n < response[0].size() ? response[0][n] : 0.0f, 1.0e-6f) << n;
}

TEST(ZeroLatencyConvolverTest, PushAndProcessAllocateNothingAndTakeNoLock)
{
    constexpr int responseLength = 200000;
    const auto layout = layoutFor(512, responseLength);
    const auto response = makeResponse(2, responseLength, 41);
    ConvolverInput input;
    input.prepare(layout, 2);
    ZeroLatencyConvolver convolver;
    convolver.load(toBuffer(response), layout, 2);

    // The noise runs through the whole length, so the convolver never works on silence alone.
    const auto signal = makeBursts(2, 70000, {0}, 70000, 42);
    Channels output = signal;
    const auto lengths = callLengths(70000, 0, 512, 43);
    // The guard comes after everything that allocates: the layout, the response, the signals and
    // the list of lengths. Inside the loop the pointer helpers return plain arrays, so an
    // allocation or lock that is reported belongs to push or process.
    RealtimeGuard guard;
    forEachPiece(input, lengths,
                 [&](int position, int piece)
                 {
                     input.push(readPointers(signal, position).data(), piece);
                     convolver.process(input, writePointers(output, position).data(), piece);
                 });
    expectRealtimeSafe(guard);
}
