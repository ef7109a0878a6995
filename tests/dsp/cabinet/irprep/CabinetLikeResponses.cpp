/*
 * Makes impulse responses that resemble real cabinet files by decoding the stock cabinets and
 * adding noise tails, delays or a rate conversion to them. cabinetLikeResponsesAtThePeakBound
 * assembles the set, and its helpers pass responses by value, so one cabinet can serve several
 * variants. Scaling to the peak bound is the last change made to the samples, because a tail or a
 * resampling moves the peak. Fixed seeds make the noise the same on each run.
 */
#include "tests/dsp/cabinet/irprep/CabinetLikeResponses.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"
#include "dsp/cabinet/StockCabinet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace irprep_test
{
namespace
{
constexpr int stockRate = 48000;

// The decoded rate and name are dropped: the code below counts samples at stockRate, and
// TestResponse defaults to the same 48000. Only channel 0 is taken.
std::vector<float> stockCabinet(int index)
{
    amp_dsp::IRLoadRequest request;
    request.stockIndex = index;
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String name;
    amp_dsp::decodeImpulseResponse(request, buffer, rate, name);
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
}

// The cabinet, then a room's tail from predelay on, added to it.
std::vector<float> withTail(std::vector<float> cabinet, int length, int predelay, double rt60, double level,
                            int seed)
{
    // The resize pads the cabinet with silence up to length, or cuts it if it is longer. The noise
    // then fills everything from predelay to the end, so length must not be less than predelay.
    cabinet.resize(static_cast<size_t>(length), 0.0f);
    const auto tail = decayingNoise(length - predelay, stockRate, rt60, 5000.0, level, seed);
    for (size_t n = 0; n < tail.size(); ++n)
        cabinet[static_cast<size_t>(predelay) + n] += tail[n];
    return cabinet;
}

// The result is longer than the input by the delay, so the end of the response is not cut off.
std::vector<float> delayed(const std::vector<float>& x, int samples, float gain)
{
    std::vector<float> out(x.size() + static_cast<size_t>(samples), 0.0f);
    for (size_t n = 0; n < x.size(); ++n)
        out[n + static_cast<size_t>(samples)] = gain * x[n];
    return out;
}

// The first channel's length sizes the whole buffer, so the response needs at least one channel,
// and all its channels must have the same length. assign then gives the channels their new length.
TestResponse atRate(TestResponse response, int rate)
{
    juce::AudioBuffer<float> buffer(static_cast<int>(response.channels.size()),
                                    static_cast<int>(response.channels.front().size()));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom(c, 0, response.channels[static_cast<size_t>(c)].data(), buffer.getNumSamples());
    const auto converted = amp_dsp::resampleImpulseResponse(buffer, response.rate, rate);
    response.rate = rate;
    for (int c = 0; c < converted.getNumChannels(); ++c)
        response.channels[static_cast<size_t>(c)].assign(
            converted.getReadPointer(c), converted.getReadPointer(c) + converted.getNumSamples());
    return response;
}

// The response needs a sample other than zero, as its peak is the divisor.
TestResponse atThePeakBound(TestResponse response)
{
    scale(response, amp_dsp::ImpulseResponseLimits::maxPeak / peakOf(response));
    return response;
}
} // namespace

std::vector<float> decayingNoise(int length, int rate, double rt60, double lowPassHz, double initialLevel,
                                 int seed)
{
    juce::Random random(seed);
    // At 5000 Hz and a rate of 48000 the pole is exp(-0.654), about 0.520, which gives a powerGain
    // of about 0.174 and a gain of about 4.15 times initialLevel.
    const auto pole = std::exp(-juce::MathConstants<double>::twoPi * lowPassHz / rate);
    // Uniform noise has an RMS of 1 / sqrt(3); the two sections, ((1 - p) / (1 - p z^-1))^2, pass
    // (1 - p)^4 (1 + p^2) / (1 - p^2)^3 of white noise's power.
    const auto powerGain = std::pow(1.0 - pole, 4.0) * (1.0 + pole * pole) / std::pow(1.0 - pole * pole, 3.0);
    const auto gain = initialLevel * std::sqrt(3.0 / powerGain);
    // Both filter states start at zero, so the first few samples rise into the level instead of
    // starting on it.
    double first = 0.0, second = 0.0;
    std::vector<float> out(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
    {
        // The exponent reaches -ln(1000), a factor of 1/1000 or -60 dB, at n = rt60 * rate: sample
        // 19200 for 0.4 s at 48000.
        const auto envelope = std::exp(-std::log(1000.0) * n / (rt60 * rate));
        first = (1.0 - pole) * (2.0 * random.nextDouble() - 1.0) + pole * first;
        second = (1.0 - pole) * first + pole * second;
        out[static_cast<size_t>(n)] = static_cast<float>(gain * envelope * second);
    }
    return out;
}

std::vector<TestResponse> cabinetLikeResponsesAtThePeakBound()
{
    std::vector<TestResponse> out;
    for (int index = 0; index < amp_dsp::numStockCabinets; ++index)
        out.push_back(
            atThePeakBound({"stock " + std::string(amp_dsp::stockCabinetNames[static_cast<size_t>(index)]),
                            {stockCabinet(index)}}));

    // A closed back in a small room: reflections from 4 ms on, 26 dB below the peak, gone in 400 ms.
    const TestResponse roomTail{"closed back with a room tail, 500 ms",
                                {withTail(stockCabinet(2), stockRate / 2, 192, 0.4, 0.05 * 0.29, 11)}};
    // roomTail itself stays unscaled, since it is used again below for the 96 kHz variant.
    out.push_back(atThePeakBound(roomTail));
    // An open back in a live room: a tail from 3 ms on, 24 dB below the peak, 800 ms to fall by 60 dB.
    out.push_back(atThePeakBound({"open back with a long tail, 1 s",
                                  {withTail(stockCabinet(1), stockRate, 144, 0.8, 0.063 * 0.30, 12)}}));
    // A close microphone and a second one 17 cm further back, 3 dB down.
    const auto closeMic = stockCabinet(0);
    // 24 samples at 48 kHz are 0.5 ms, the time sound takes for about 17 cm, and a gain of 0.7 is
    // -3.1 dB.
    auto farMic = delayed(stockCabinet(1), 24, 0.7f);
    auto closeMicPadded = closeMic;
    // The delay made the far channel longer, and both channels of a response must have one length.
    closeMicPadded.resize(farMic.size(), 0.0f);
    out.push_back(atThePeakBound({"two microphones, stereo", {closeMicPadded, farMic}}));
    out.push_back(atThePeakBound(atRate(roomTail, 96000)));
    // The resampled copy still carries roomTail's name, which would make the two cases look alike
    // in a failure message.
    out.back().name = "closed back with a room tail at 96 kHz";
    return out;
}

std::vector<double> referredEnergies(const TestResponse& response)
{
    std::vector<double> energies;
    for (const auto& channel : response.channels)
    {
        double sum = 0.0;
        for (const auto x : channel)
            sum += static_cast<double>(x) * x;
        // The same filter sampled at 96 kHz has twice the samples at half the height, hence half
        // the sum of squares; the factor 96000 / 48000 = 2 makes the two figures comparable.
        energies.push_back(std::sqrt(sum * response.rate / 48000.0));
    }
    return energies;
}

float peakOf(const TestResponse& response)
{
    // A response without samples gives 0.
    float peak = 0.0f;
    for (const auto& channel : response.channels)
        for (const auto x : channel)
            peak = std::max(peak, std::abs(x));
    return peak;
}

void scale(TestResponse& response, double gain)
{
    for (auto& channel : response.channels)
        for (auto& x : channel)
            x = static_cast<float>(x * gain);
}
} // namespace irprep_test
