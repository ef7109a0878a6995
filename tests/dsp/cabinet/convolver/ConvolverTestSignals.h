#pragma once

#include "dsp/cabinet/ConvolverInput.h"
#include "dsp/cabinet/ZeroLatencyConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace convolver_test
{
// Signals as plain channels of samples.
using Channels = std::vector<std::vector<float>>;

// A decaying noise response, different for every seed, like a cabinet with a long room tail.
Channels makeResponse(int channels, int length, int seed);
// Noise bursts of burstLength at each of the starts, silence elsewhere: few enough nonzero samples
// that the direct convolution stays cheap at any output position.
Channels makeBursts(int channels, int length, const std::vector<int>& starts, int burstLength, int seed);
juce::AudioBuffer<float> toBuffer(const Channels& channels);

// The exact convolution, in double precision, at one output position of one channel; the response's
// channel is min(channel, its channels - 1).
double directConvolution(const Channels& input, const Channels& response, int channel, int position);

// Call lengths: the given one over and over, or (0) a random sequence from 1 to maxLength.
std::vector<int> callLengths(int total, int length, int maxLength, int seed);

// Runs the input through one convolver on its own input, in calls of the given lengths, each cut at
// the head's block ends as the cabinet stage cuts them.
Channels runConvolver(const Channels& input, const Channels& response, int maxCallLength,
                      const std::vector<int>& lengths, int capacity);

// Positions spread over the output (at least `count`), plus the first samples of every level's first
// partition and of the blocks around it, where a fault in the hand-over between levels would show.
std::vector<int> probePositions(const amp_dsp::ConvolverLayout& layout, int length, int count);

// Error of output against the direct convolution over the positions, relative to the RMS of the
// direct convolution at the same positions, in dB.
double relativeErrorDb(const Channels& output, const Channels& input, const Channels& response,
                       const std::vector<int>& positions);
} // namespace convolver_test
