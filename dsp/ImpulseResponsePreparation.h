#pragma once

#include "dsp/IRLoadRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace amp_dsp
{
// The worker's preparation of a cabinet response: reading a WAV source (a user file or a built-in
// cabinet) and converting it to the host's sample rate. Nothing here keeps state between calls.

// Limits of a decoded source. Two seconds are the longest response the cabinet stage plays; the
// sample cap keeps a WAV header that claims an absurd rate and length from asking for gigabytes.
struct ImpulseResponseLimits
{
    static constexpr double maxSeconds = 2.0;
    static constexpr int maxChannels = 2;
    static constexpr int maxSamples = 2 * 768000;
};

// The band-limited interpolator's kernel: a Kaiser-windowed sinc over 64 source samples.
struct ResamplerKernel
{
    static constexpr int halfTaps = 32; // taps from n - 31 to n + 32 around the output position
    static constexpr double kaiserBeta = 8.5;
    static constexpr double passBandFraction = 0.96; // of the lower Nyquist frequency on a downward step
};

// Reads the request's source into `buffer` (1 or 2 channels, at most two seconds) and reports the
// source's sample rate and the name to show for it. Returns false, leaving the outputs in an
// unspecified state, when the source is missing or cannot be read as a WAV file.
bool decodeImpulseResponse(const IRLoadRequest& request, juce::AudioBuffer<float>& buffer, double& sourceRate,
                           juce::String& name);

// Converts `input` from `sourceRate` to `targetRate` with the Kaiser-windowed sinc interpolator and
// removes each channel's DC offset from the result.
juce::AudioBuffer<float> resampleImpulseResponse(const juce::AudioBuffer<float>& input, double sourceRate,
                                                 double targetRate);

// The modified Bessel function of the first kind and order zero, by its power series.
double besselI0(double x);
} // namespace amp_dsp
