#pragma once

#include "dsp/cabinet/IRDecodeResult.h"
#include "dsp/cabinet/IRLoadRequest.h"
#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/StopCheck.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace amp_dsp
{
// The worker's preparation of a cabinet response: reading a WAV source (a user file or a built-in
// cabinet) and converting it to the host's sample rate. Nothing here keeps state between calls.

// The band-limited interpolator's kernel: a Kaiser-windowed sinc over 64 source samples.
struct ResamplerKernel
{
    static constexpr int halfTaps = 32; // taps from n - 31 to n + 32 around the output position
    static constexpr double kaiserBeta = 8.5;
    static constexpr double passBandFraction = 0.96; // of the lower Nyquist frequency on a downward step
};

// Reads the request's source into `buffer` (1 or 2 channels, at most two seconds, finite, within
// ImpulseResponseLimits::maxPeak and maxEnergy) and reports the source's sample rate and the name to
// show for it. A user file is read only when it is a regular file of at most
// ImpulseResponseLimits::maxFileBytes. Returns decoded, or why the source was refused (it is missing,
// not a regular file, unreadable or too large, refused by StrictWavReader, or shouldStop asked to give
// up), leaving the buffer and the rate in an unspecified state.
IRDecodeResult decodeImpulseResponse(const IRLoadRequest& request, juce::AudioBuffer<float>& buffer,
                                     double& sourceRate, juce::String& name,
                                     const StopCheck& shouldStop = {});

// Converts `input` from `sourceRate` to `targetRate` with the Kaiser-windowed sinc interpolator and
// removes each channel's DC offset from the result. When shouldStop asks to give up, the result is an
// empty buffer.
juce::AudioBuffer<float> resampleImpulseResponse(const juce::AudioBuffer<float>& input, double sourceRate,
                                                 double targetRate, const StopCheck& shouldStop = {});

// A response the convolution may play: at least one sample, and every sample finite.
bool isPlayableResponse(const juce::AudioBuffer<float>& response) noexcept;

// The modified Bessel function of the first kind and order zero, by its power series.
double besselI0(double x);
} // namespace amp_dsp
